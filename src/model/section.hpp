// The description of a thin-walled section: plates, each a laminate of
// orthotropic layers, with its length, its pre-buckling stress pattern, the
// edge conditions and the settings of the critical-load search.  The plates
// form either an open chain (plate after plate, joined at given angles, with
// an edge condition at each end of the chain) or any cross-section given by
// nodes: each plate spans two nodes of the centre line, a node shared by
// several plates is a rigid junction, and a node at the end of one plate
// carries an edge condition.
//
// It is a value: build it, check it once with check_section, and hand it to
// the analysis, which builds its working record from it.  All quantities are
// single precision, as the method keeps its section data.
#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sekcja {

// Edge conditions at the two free ends of the chain, in the order of their
// codes 1..8.
enum class Edge : int {
    antisymmetry = 1,   // u, n_y, w, m_y vanish
    symmetry = 2,       // v, n_xy, slope, Kirchhoff shear vanish
    free = 3,           // every force vanishes
    simple = 4,         // simply supported, free to move in plane
    simple_held = 5,    // simply supported, transverse in-plane displacement held
    clamped = 6,        // clamped, free to move in plane
    clamped_held = 7,   // clamped, transverse in-plane displacement held
    clamped_fixed = 8,  // clamped, both in-plane displacements held
};

// One orthotropic layer; its fibre angle in degrees from the column axis.
struct Layer {
    float thickness = 0.0f;
    float E1 = 0.0f, E2 = 0.0f;  // moduli along and across the fibres
    float NI12 = 0.0f;           // major Poisson's ratio
    float G = 0.0f;              // in-plane shear modulus
    float angle = 0.0f;          // degrees
};

// One plate of the chain.  Its relative pre-buckling stress varies linearly
// across the whole width from sig1 (fraction 0) to sig2 (fraction 1), positive
// in compression; the part from eta1 to eta2 of the width is modelled (a half
// flange cut at its centre line is eta1 = 0, eta2 = 0.5) in `steps` equal
// integration steps.
struct Plate {
    float width = 0.0f;
    float thickness = 0.0f;
    std::vector<Layer> layers;  // from one face to the other, at least one
    float radius = 0.0f;        // 0: flat
    int steps = 20;             // even, 2..40
    float eta1 = 0.0f, eta2 = 1.0f;
    float sig1 = 1.0f, sig2 = 1.0f;
};

// Half-wave numbers searched for the lowest critical load: first, first+step,
// ... up to last (1 <= first <= last <= 50, step >= 1).
struct HalfWaveRange {
    int first = 1, last = 1, step = 1;
};

// Window of the critical-load scan, in units of the reference strain (the
// buckling strain of the reference plate with a buckling coefficient of 1):
// the scan steps from `start` by `step` up to `end`, and refines the first
// sign change to `tolerance`.
struct SearchWindow {
    float start = 0.0f, end = 1.0E5f, step = 0.2f, tolerance = 1.0E-12f;
};

// A point of the cross-section's centre line, y upwards.
struct Node {
    float x = 0.0f, y = 0.0f;
};

struct Section {
    float length = 0.0f;
    std::vector<Plate> plates;
    std::vector<float> angles;  // turn from plate p to plate p+1, degrees, counter-clockwise positive
    Edge start = Edge::symmetry, end = Edge::symmetry;
    // Any cross-section: with nodes, plate p (from 1) runs from node
    // plate_nodes[p-1][0] to node plate_nodes[p-1][1] (nodes counted from 1,
    // like plates), its width coordinate from the first to the second; the
    // plate's own width is that distance (the arc, for a curved plate).  A
    // node at the end of one plate only takes the edge condition given for it
    // in node_edges, free when none is given.  angles, start and end then
    // take no part.  Without nodes the plates are the open chain above.
    std::vector<Node> nodes;
    std::vector<std::array<int, 2>> plate_nodes;
    std::vector<std::pair<int, Edge>> node_edges;
    int reference = 1;  // plate (from 1) whose buckling strain is the unit of the load parameter
    HalfWaveRange half_waves;
    SearchWindow window;
};

// True when the section is given by nodes (see Section).
inline bool has_nodes(const Section& s) { return !s.nodes.empty(); }

// Capacities of the method's tables: they hold for a section given by nodes
// too (20 plates, 501 integration points in all).
constexpr int kSectionMaxPlates = 20;
constexpr int kSectionMaxLayers = 10;
constexpr int kSectionMaxPoints = 501;
constexpr int kSectionMaxSteps = 40;
constexpr int kSectionMaxHalfWaves = 50;
// A window whose scan would take more points than this (each a march across
// the whole section) is refused: the default window has 5e5 at most.
constexpr double kSectionMaxScanPoints = 1.0E6;

// A section that the analysis cannot take.  The message names the plate (from
// 1) or the layer and the field, and says what was expected; the same facts
// are kept as data, so a caller can name the place in its own terms (a
// binding counting from 0, say) without reading the text.  A message that
// names further plates or nodes ("joins node 2 and node 1, as plate 1 does")
// keeps them as data too: its words between them, and each of them, so a
// caller can say it in its own terms (detail with a namer).
class SectionError : public std::invalid_argument {
public:
    // What a message names, counted from 1.
    enum class Named { none, plate, node };
    // A piece of a message: its words, then the plate or node it names (none
    // for the last words).
    struct Piece {
        std::string words;
        Named named = Named::none;
        int index = 0;
    };
    // Says a plate or node counted from 1 in a caller's terms.
    using Namer = std::function<std::string(Named, int)>;

    // `where` is the place as the message names it ("plate 2, layer 1",
    // "junction 3", "node 4", "window", or empty), `detail` the rest of the
    // message; plate, layer, junction and node count from 1, 0 where the
    // fault is not one's.
    SectionError(const std::string& where, const std::string& field, const std::string& detail, int plate = 0,
                 int layer = 0, int junction = 0, int node = 0)
        : SectionError(where, field, std::vector<Piece>{{detail, Named::none, 0}}, plate, layer, junction, node) {}
    SectionError(const std::string& where, const std::string& field, const std::vector<Piece>& pieces,
                 int plate = 0, int layer = 0, int junction = 0, int node = 0)
        : std::invalid_argument(where.empty() ? said(pieces, one_based) : where + ": " + said(pieces, one_based)),
          field_(field), pieces_(pieces), plate_(plate), layer_(layer), junction_(junction), node_(node) {}
    // A field that is an index out of its range (the reference plate, a node
    // of a plate or of an edge condition): the index given and the number of
    // plates or nodes (`counts`), both as the section counts (from 1), so a
    // binding can say them in its own terms; `name` is the value's name
    // ("reference", "first node").  The place is a plate's, or none.
    static SectionError out_of_range(const std::string& field, const std::string& name, const std::string& detail,
                                     int index, int count, Named counts = Named::plate, int plate = 0) {
        SectionError e(plate > 0 ? "plate " + std::to_string(plate) : "", field, detail, plate);
        e.name_ = name;
        e.index_ = index;
        e.count_ = count;
        e.counts_ = counts;
        return e;
    }
    const std::string& field() const { return field_; }  // "width", "E1", "half_waves", "window", ...
    // The message without its place, plates and nodes named from 1 ("plate 2",
    // "node 3") or by `name`.
    std::string detail() const { return said(pieces_, one_based); }
    std::string detail(const Namer& name) const { return said(pieces_, name); }
    int plate() const { return plate_; }
    int layer() const { return layer_; }
    int junction() const { return junction_; }
    int node() const { return node_; }
    // See out_of_range; index and count 0 for any other fault.
    const std::string& name() const { return name_; }
    int index() const { return index_; }
    int count() const { return count_; }
    Named counts() const { return counts_; }

private:
    static std::string one_based(Named n, int k) { return (n == Named::node ? "node " : "plate ") + std::to_string(k); }
    static std::string said(const std::vector<Piece>& pieces, const Namer& name) {
        std::string s;
        for (const Piece& p : pieces) s += p.named == Named::none ? p.words : p.words + name(p.named, p.index);
        return s;
    }
    std::string field_;
    std::vector<Piece> pieces_;
    int plate_, layer_, junction_, node_;
    std::string name_;
    int index_ = 0, count_ = 0;
    Named counts_ = Named::plate;
};

// Checks every field against the limits of the method and of the physics
// (positive finite widths, thicknesses and moduli, a positive definite layer
// stiffness, layers that make up the plate thickness within 1 %, even step
// counts of at most 40 and at most 501 points in all, one angle per junction,
// a compressed fibre somewhere, a meaningful half-wave range and search
// window, a scan of at most kSectionMaxScanPoints points).  For a section
// given by nodes: check_node_graph, and no angles.  The one place these
// rules live: the analysis and the Python module call it once per section.
// Throws SectionError.
void check_section(const Section& s);

// A plate's width agrees with the distance between its nodes (the arc, for a
// curved plate) within this fraction of it.  The nodes are kept in single
// precision, as every length of the analysis: their distance is known to a
// few units in the seventh figure of the coordinates, which may be larger
// than the plate.  1e-4 takes a width written to five figures, or computed
// from the nodes in double precision, and refuses a width of another plate.
constexpr double kSectionWidthTolerance = 1.0E-4;

// The node graph of a section given by nodes, as check_section checks it, and
// before anything is formed from it (the chain through it, the properties of
// its centre line): finite node coordinates, one pair of nodes per plate,
// each in range and apart, no two plates joining the same two nodes, a
// finite radius that can bend a plate between its nodes, a positive finite
// thickness, the whole width of every plate modelled, every node on a plate,
// all in one piece, edge conditions (codes 1..8) only at nodes that end one
// plate, each given once, and each plate's width that of its nodes within
// kSectionWidthTolerance.  A plate p (from 1) with width_given[p-1] false
// takes its width from the nodes and is not compared; a plate beyond
// width_given (every plate, when it is empty) is compared.  Throws
// SectionError naming the plate or node (data plate(), node(); an index out
// of range as out_of_range).
void check_node_graph(const Section& s, const std::vector<bool>& width_given = {});

// The half-wave range alone (1 <= first <= last <= kSectionMaxHalfWaves,
// step >= 1), as check_section checks it; `where` names it in the message.
void check_half_waves(const HalfWaveRange& h, const std::string& where = "");

// A plate that needs more integration steps than kSectionMaxSteps (a curved
// plate takes one step per 0.9 sqrt(R t) of its width) is analysed as
// several plates, each the same plate with an equal share of its modelled
// part, joined at 0 degrees: the fewest pieces of at most kSectionMaxSteps
// steps, each taking the same even number of steps, at least needed/pieces.
struct PlateCut {
    long long pieces = 1;
    int steps = 0;  // of each piece
};
PlateCut plate_cut(double needed);

// Checks that the chain s stays within kSectionMaxPlates plates and
// kSectionMaxPoints integration points in all when each plate needed[k].first
// (from 1) is cut, by plate_cut, for the needed[k].second steps it needs in
// place of the steps it has.  Throws SectionError naming the first of them
// (field "steps") and what the cut makes, otherwise.
void check_cuts(const Section& s, const std::vector<std::pair<int, double>>& needed);

// Number of half-wave numbers of the range: first, first+step, ... <= last.
// Exact for any range check_half_waves accepts, whatever the step.
int half_wave_count(const HalfWaveRange& h);

// Where a plate of a section given by nodes lies: the direction of its width
// coordinate (radians, counter-clockwise from x) at its first and at its
// second node, which differ by the angle its arc subtends when it is curved,
// and its width from the nodes (the distance, or the arc).  A positive radius
// turns the plate counter-clockwise, as in the chain.  p counts from 1.
struct PlateLine {
    double start_angle = 0.0, end_angle = 0.0, width = 0.0;
};
PlateLine plate_line(const Section& s, int p);

// One isotropic layer of thickness h: E1 = E2 = E, NI12 = nu and
// G = (E/2)/(nu + 1), single precision.  It checks nothing: check_isotropic
// does, where E and nu come from a user.
Layer isotropic_layer(float h, float E, float nu);

// The rule of an isotropic material given by its modulus and Poisson's
// ratio: E positive and finite, -1 < nu <= 0.5.  Throws SectionError naming
// plate `plate` (from 1) and the field "E" or "nu", so a fault names what
// was given rather than the E1 or NI12 of the layer formed from it.
void check_isotropic(int plate, float E, float nu);

// True when every layer is isotropic in the sense of isotropic_layer, so that
// a strain has one stress in each plate: E2 equal to E1 and G to
// (E1/2)/(NI12 + 1) within kIsotropyTolerance of their size, so a layer formed
// elsewhere (E/(2(1+nu)) in double precision, rounded) counts as isotropic.
constexpr float kIsotropyTolerance = 1.0E-6f;
bool is_isotropic(const Section& s);

// Half of a rectangular hollow section cut along the centre lines of its
// flanges: half tension flange (width A, thickness HA, modelled from its
// centre line to the corner), web (B, HB), half compression flange, at right
// angles, symmetric at both cuts, one isotropic layer each, the reference
// plate the tension flange.  In bending the relative stress is -1 on the
// tension flange, -1 to +1 across the web and +1 on the compression flange; in
// compression it is +1 everywhere.
enum class BoxLoad { bending, compression };
Section box_section(float L, float A, float B, float HA, float HB, float E, float NI,
                    BoxLoad load = BoxLoad::bending);

}  // namespace sekcja
