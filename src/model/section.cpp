/*
 * Checks a Section before analysis and derives plate geometry from it; every check throws
 * SectionError with the place (plate, layer, junction or node) and the input field at fault.
 * check_section works from section-wide values down to each plate and its layers, then the
 * half-wave range and search window. For a section given by nodes, check_node_graph first proves
 * the node indices, plate pairs and connectivity sound, and only then compares widths with
 * plate_line. plate_cut and check_cuts work out how curved plates needing too many steps split
 * into several plates, and check the totals after the split. box_section builds a three-plate
 * isotropic box by angles, not nodes.
 */
#include "model/section.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace sekcja {

namespace {

// Formats v with up to seven significant digits for the messages; 32 bytes hold any %.7g result.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Where a fault lies: the place as the message names it, and as data.
struct Place {
    // Message prefix; plate, layer and junction are 1-based, 0 where the fault is not at one.
    std::string where;
    int plate = 0, layer = 0, junction = 0;
};

// Place of section-wide faults: empty prefix and every index 0.
const Place kSection{};

Place plate_place(int i) { return Place{"plate " + std::to_string(i), i, 0, 0}; }

[[noreturn]] void fail(const Place& at, const std::string& field, const std::string& what) {
    throw SectionError(at.where, field, what, at.plate, at.layer, at.junction);
}

// The negated form also rejects NaN, since every comparison with NaN is false; isfinite then
// rejects +infinity.
void positive(const Place& at, const char* field, float v) {
    if (!(v > 0.0f) || !std::isfinite(v))
        fail(at, field, std::string(field) + " = " + num(v) + " must be a positive finite number");
}

// field is the input field named in the error, name the words in the message, e.g. field "stress"
// with "stress at the start edge".
void finite(const Place& at, const char* field, const char* name, float v) {
    if (!std::isfinite(v)) fail(at, field, std::string(name) + " = " + num(v) + " must be a finite number");
}

// Relative stress at fraction t of the width, as the pre-buckling state forms it.
float stress_at(const Plate& p, float t) {
    // Linear from sig1 at t = 0 to sig2 at t = 1, worked in double then rounded to float; e.g.
    // sig1 = -1, sig2 = 1, t = 0.5 gives 0.
    return static_cast<float>((static_cast<double>(p.sig2) - static_cast<double>(p.sig1)) * t +
                              static_cast<double>(p.sig1));
}

using Named = SectionError::Named;

// Node faults leave plate, layer and junction at 0 and pass the node number after them.
[[noreturn]] void fail_at_node(int k, const std::string& field, const std::string& what) {
    throw SectionError("node " + std::to_string(k), field, what, 0, 0, 0, k);
}

// The root of k's piece, with the path halved on the way.
int piece(std::vector<int>& parent, int k) {
    // Each pass points k at its grandparent and moves there; for parents 3→2→1→1, starting at 3
    // sets parent[3] = 1, then stops at root 1.
    while (parent[static_cast<std::size_t>(k)] != k)
        k = parent[static_cast<std::size_t>(k)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
    return k;
}

// Plate p's width against its nodes (see kSectionWidthTolerance).
void check_width_on_nodes(const Section& s, int p) {
    const Plate& pl = s.plates[static_cast<std::size_t>(p - 1)];
    const double w = plate_line(s, p).width;
    // Relative tolerance on the width from the nodes; the negated form makes a NaN width fail. The
    // message speaks of an arc for a curved plate, of a distance for a flat one.
    if (!(std::fabs(pl.width - w) <= kSectionWidthTolerance * w))
        fail(plate_place(p), "width",
             "width = " + num(pl.width) + " disagrees with its nodes: " +
                 (pl.radius != 0.0f ? "the arc between them is " : "they are ") + num(w) +
                 (pl.radius != 0.0f ? " long" : " apart"));
}

}  // namespace

// The order matters: node indices are checked before the nodes are read, and the width check runs
// last, once plate_line's inputs (valid nodes, nonzero chord, a radius that spans it) are proven.
// A plate past the end of width_given is width-checked; a false entry skips it.
void check_node_graph(const Section& s, const std::vector<bool>& width_given) {
    const int n = static_cast<int>(s.plates.size());
    const int nn = static_cast<int>(s.nodes.size());
    for (int k = 1; k <= nn; ++k) {
        const Node& q = s.nodes[static_cast<std::size_t>(k - 1)];
        if (!std::isfinite(q.x)) fail_at_node(k, "nodes", "x = " + num(q.x) + " must be a finite number");
        if (!std::isfinite(q.y)) fail_at_node(k, "nodes", "y = " + num(q.y) + " must be a finite number");
    }
    if (static_cast<int>(s.plate_nodes.size()) != n)
        fail(kSection, "plate_nodes",
             "plate_nodes has " + std::to_string(s.plate_nodes.size()) + " pairs of nodes; the section has " +
                 std::to_string(n) + " plates");
    // Both arrays are indexed by node number, slot 0 unused; parent starts as the identity, so
    // each node is its own piece.
    std::vector<int> degree(static_cast<std::size_t>(nn) + 1, 0);
    std::vector<int> parent(static_cast<std::size_t>(nn) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    for (int p = 1; p <= n; ++p) {
        const std::array<int, 2>& ends = s.plate_nodes[static_cast<std::size_t>(p - 1)];
        const Plate& pl = s.plates[static_cast<std::size_t>(p - 1)];
        const Place where = plate_place(p);
        for (int e = 0; e < 2; ++e) {
            const int k = ends[static_cast<std::size_t>(e)];
            const std::string name = e == 0 ? "first node" : "second node";
            // Checked before the nodes are indexed, so an index outside 1..nn never reads past the
            // node list.
            if (k < 1 || k > nn)
                throw SectionError::out_of_range(
                    "plate_nodes", name, name + " = " + std::to_string(k) + " must be 1 to " + std::to_string(nn), k,
                    nn, Named::node, p);
        }
        const Node& a = s.nodes[static_cast<std::size_t>(ends[0] - 1)];
        const Node& b = s.nodes[static_cast<std::size_t>(ends[1] - 1)];
        const double chord = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        // Catches one node used twice and two distinct nodes at the same coordinates.
        if (ends[0] == ends[1] || !(chord > 0.0))
            throw SectionError(where.where, "plate_nodes",
                               {{"has zero length: ", Named::node, ends[0]},
                                {" and ", Named::node, ends[1]},
                                {" are at the same point (" + num(a.x) + ", " + num(a.y) + ")"}},
                               p);
        for (int q = 1; q < p; ++q) {
            const std::array<int, 2>& o = s.plate_nodes[static_cast<std::size_t>(q - 1)];
            // minmax compares the pairs unordered, so nodes (2, 5) and (5, 2) count as the same
            // pair.
            if (std::minmax(o[0], o[1]) == std::minmax(ends[0], ends[1]))
                throw SectionError(where.where, "plate_nodes",
                                   {{"joins ", Named::node, ends[0]},
                                    {" and ", Named::node, ends[1]},
                                    {", as ", Named::plate, q},
                                    {" does; two plates cannot join the same two nodes"}},
                                   p);
        }
        // the arc, and the properties of the centre line, are formed from these
        finite(where, "radius", "radius", pl.radius);
        positive(where, "thickness", pl.thickness);
        // No circle of radius |R| spans a chord longer than its diameter; nodes 10 apart need |R|
        // >= 5.
        if (pl.radius != 0.0f && !(chord <= 2.0 * std::fabs(pl.radius)))
            fail(where, "radius", "radius = " + num(pl.radius) + " cannot bend it between its nodes, " + num(chord) +
                            " apart (at least half that distance)");
        // Exact comparison: a plate built from nodes must keep the full (0, 1) part.
        if (pl.eta1 != 0.0f || pl.eta2 != 1.0f)
            fail(where, "part", "modelled part (" + num(pl.eta1) + ", " + num(pl.eta2) +
                            ") must be (0, 1): a plate between nodes is modelled across its whole width");
        ++degree[static_cast<std::size_t>(ends[0])];
        ++degree[static_cast<std::size_t>(ends[1])];
        // Merges the pieces of the plate's two end nodes.
        parent[static_cast<std::size_t>(piece(parent, ends[0]))] = piece(parent, ends[1]);
    }
    // Isolated nodes are reported here, before the piece check, which only sees nodes on plates.
    for (int k = 1; k <= nn; ++k)
        if (degree[static_cast<std::size_t>(k)] == 0)
            fail_at_node(k, "nodes", "is on no plate: the section would be in more than one piece");
    // Each plate's two ends share a piece, so comparing each plate's first node with plate 1's
    // first node covers every node on a plate.
    for (int p = 2; p <= n; ++p)
        if (piece(parent, s.plate_nodes[static_cast<std::size_t>(p - 1)][0]) != piece(parent, s.plate_nodes[0][0]))
            throw SectionError(plate_place(p).where, "plate_nodes",
                               {{"is not joined to ", Named::plate, 1},
                                {": the section is in more than one piece"}},
                               p);
    // given marks nodes that already have an edge condition, to reject a second one.
    std::vector<bool> given(static_cast<std::size_t>(nn) + 1, false);
    for (const std::pair<int, Edge>& ne : s.node_edges) {
        const int k = ne.first;
        if (k < 1 || k > nn)
            throw SectionError::out_of_range(
                "node_edges", "node",
                "edge condition at node " + std::to_string(k) + ": the node must be 1 to " + std::to_string(nn), k, nn,
                Named::node);
        const int code = static_cast<int>(ne.second);
        if (code < 1 || code > 8)
            fail_at_node(k, "node_edges", "edge code " + std::to_string(code) + " must be 1 to 8");
        if (given[static_cast<std::size_t>(k)]) fail_at_node(k, "node_edges", "has two edge conditions");
        given[static_cast<std::size_t>(k)] = true;
        // A node on more than one plate is a junction; only a free plate end takes an edge
        // condition.
        if (degree[static_cast<std::size_t>(k)] > 1)
            fail_at_node(k, "node_edges",
                         "is shared by " + std::to_string(degree[static_cast<std::size_t>(k)]) +
                             " plates, a rigid junction: only a node that ends one plate takes an edge condition");
    }
    for (int p = 1; p <= n; ++p)
        if (static_cast<std::size_t>(p - 1) >= width_given.size() || width_given[static_cast<std::size_t>(p - 1)])
            check_width_on_nodes(s, p);
}

namespace {

// The thickness sum is compared relative to the plate thickness, which check_section proves
// positive before calling this.
void check_layers(const Plate& p, int i) {
    const Place at = plate_place(i);
    const int nl = static_cast<int>(p.layers.size());
    if (nl < 1 || nl > kSectionMaxLayers)
        fail(at, "layers",
             "has " + std::to_string(nl) + " layers; it must have 1 to " + std::to_string(kSectionMaxLayers));
    float sum = 0.0f;
    for (int k = 0; k < nl; ++k) {
        const Layer& l = p.layers[static_cast<std::size_t>(k)];
        const Place lw{at.where + ", layer " + std::to_string(k + 1), i, k + 1, 0};
        positive(lw, "thickness", l.thickness);
        positive(lw, "E1", l.E1);
        positive(lw, "E2", l.E2);
        positive(lw, "G", l.G);
        finite(lw, "angle", "angle", l.angle);
        // The in-plane stiffness is positive definite only for nu12*nu21 < 1.
        const double nu21 = static_cast<double>(l.E2) * l.NI12 / l.E1;
        if (!std::isfinite(l.NI12) || !(static_cast<double>(l.NI12) * nu21 < 1.0))
            fail(lw, "NI12", "NI12 = " + num(l.NI12) + " must satisfy NI12^2 * E2/E1 < 1");
        sum = sum + l.thickness;
    }
    // E.g. thickness 2 and layers 1 and 1.015: sum 2.015, off by 0.0075, within 1 %.
    if (!(std::fabs(p.thickness - sum) / p.thickness <= 0.01f))
        fail(at, "layers", "layer thicknesses add up to " + num(sum) + ", not to the thickness " +
                               num(p.thickness) + " (within 1 %)");
}

// The scan of the window ends at its end or, before it, at the load where the
// most compressed fibre would be shortened by its whole length (the analysis
// ends it there, see scan_end): the points it would take.
double scan_points(const Section& s) {
    // eps0 uses the reference plate's first layer only.
    const Plate& ref = s.plates[static_cast<std::size_t>(s.reference - 1)];
    const Layer& l = ref.layers[0];
    const double r = std::acos(-1.0) * static_cast<double>(ref.thickness) / ref.width;
    // eps0 = (pi*t/b)^2 / (12*(1 - NI12^2*E2/E1)), formed as in the analysis.
    const double eps0 = r * r / (12.0 * (1.0 - static_cast<double>(l.NI12) * l.NI12 * l.E2 / l.E1));
    double smax = 0.0;
    // Largest relative edge stress over all plates, not limited to the modelled part, and never
    // below 0.
    for (const Plate& p : s.plates) smax = std::max({smax, static_cast<double>(p.sig1), static_cast<double>(p.sig2)});
    double end = s.window.end;
    // Load where eps0*X*smax = 1; eps0 = 0.001 and smax = 1 end the scan at X = 1000 unless the
    // window ends sooner.
    if (eps0 > 0.0 && smax > 0.0) end = std::min(end, 1.0 / (eps0 * smax));
    // Steps between start and end, not counting the start point; may be fractional.
    return (end - s.window.start) / s.window.step;
}

}  // namespace

// Assumes the plate's nodes are valid and distinct, as check_node_graph proves first.
PlateLine plate_line(const Section& s, int p) {
    const std::array<int, 2>& ends = s.plate_nodes[static_cast<std::size_t>(p - 1)];
    const Node& a = s.nodes[static_cast<std::size_t>(ends[0] - 1)];
    const Node& b = s.nodes[static_cast<std::size_t>(ends[1] - 1)];
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double chord = std::hypot(dx, dy);
    const double theta = std::atan2(dy, dx);
    const double R = s.plates[static_cast<std::size_t>(p - 1)].radius;
    PlateLine l;
    if (R == 0.0) {
        l.start_angle = l.end_angle = theta;
        l.width = chord;
        return l;
    }
    // The shorter arc of radius |R| through both nodes; it turns
    // counter-clockwise (its centre to the left) for a positive radius.
    const double alpha = 2.0 * std::asin(std::min(1.0, chord / (2.0 * std::fabs(R))));
    const double turn = R > 0.0 ? alpha : -alpha;
    // The tangents at the ends lie half the turn either side of the chord direction.
    l.start_angle = theta - turn / 2.0;
    l.end_angle = theta + turn / 2.0;
    l.width = std::fabs(R) * alpha;
    return l;
}

void check_half_waves(const HalfWaveRange& h, const std::string& where) {
    // where becomes the message prefix, so the caller names which range failed.
    if (!(1 <= h.first && h.first <= h.last && h.last <= kSectionMaxHalfWaves && h.step >= 1))
        fail(Place{where, 0, 0, 0}, "half_waves",
             "half_waves = (" + std::to_string(h.first) + ", " + std::to_string(h.last) + ", " +
                 std::to_string(h.step) + ") must satisfy 1 <= first <= last <= " +
                 std::to_string(kSectionMaxHalfWaves) + " and step >= 1");
}

// Were the limit 100, needed 250 gives 3 pieces of ceil(83.3) = 84 steps, already even.
PlateCut plate_cut(double needed) {
    PlateCut c;
    const double pieces = std::ceil(needed / kSectionMaxSteps);
    // One piece or fewer, or NaN: steps is needed truncated, or 0 for a non-positive or NaN need;
    // it is not made even here.
    if (!(pieces > 1.0)) {  // no cut (NaN too)
        c.steps = needed > 0.0 ? static_cast<int>(needed) : 0;
        return c;
    }
    // The clamps keep the casts in range: 1.0E18 is below the long long maximum and 1.0E9 below
    // the int maximum.
    c.pieces = static_cast<long long>(std::min(pieces, 1.0E18));
    const double each = std::ceil(needed / static_cast<double>(c.pieces));
    c.steps = static_cast<int>(std::min(each, 1.0E9));
    // Adds 1 to an odd count, so every piece has an even number of steps.
    c.steps += c.steps % 2;
    return c;
}

// Totals start from the current plates and points, then each cut adds pieces - 1 plates and
// replaces the plate's steps + 1 points with pieces*(steps + 1); doubles keep huge cuts from
// overflowing.
void check_cuts(const Section& s, const std::vector<std::pair<int, double>>& needed) {
    const int n = static_cast<int>(s.plates.size());
    double plates = n, points = 0.0;
    for (const Plate& p : s.plates) points += p.steps + 1.0;
    for (const std::pair<int, double>& pn : needed) {
        if (pn.first < 1 || pn.first > n)
            fail(kSection, "plates", "a cut of plate " + std::to_string(pn.first) + ": the plate must be 1 to " +
                                         std::to_string(n));
        const PlateCut c = plate_cut(pn.second);
        plates += static_cast<double>(c.pieces) - 1.0;
        points += static_cast<double>(c.pieces) * (c.steps + 1.0) -
                  (s.plates[static_cast<std::size_t>(pn.first - 1)].steps + 1.0);
    }
    // With no cuts nothing changes; only the first cut is named when the totals exceed the limits.
    if (needed.empty() || (plates <= kSectionMaxPlates && points <= kSectionMaxPoints)) return;
    const PlateCut c = plate_cut(needed.front().second);
    fail(plate_place(needed.front().first), "steps",
         "a curved plate needing " + num(needed.front().second) + " steps, more than " +
             std::to_string(kSectionMaxSteps) + ", is cut into " + num(static_cast<double>(c.pieces)) +
             " plates of " + std::to_string(c.steps) + " steps; the section then has " + num(plates) +
             " plates and " + num(points) + " integration points, more than the analysis takes (" +
             std::to_string(kSectionMaxPlates) + " plates, " + std::to_string(kSectionMaxPoints) +
             " points): give its steps, or fewer plates");
}

// E.g. first 1, last 9, step 2 gives 5; an empty or stepless range gives 0.
int half_wave_count(const HalfWaveRange& h) {
    // (last - first + step) / step would overflow for a step near INT_MAX.
    return h.last < h.first || h.step < 1 ? 0 : (h.last - h.first) / h.step + 1;
}

// Section-wide values come first, then the node or angle layout, each plate and its layers, and
// the half-wave range; the window comes last because the scan bound needs the reference plate, its
// layers and a positive step.
void check_section(const Section& s) {
    positive(kSection, "length", s.length);
    const int n = static_cast<int>(s.plates.size());
    if (n < 1 || n > kSectionMaxPlates)
        fail(kSection, "plates",
             "the section has " + std::to_string(n) + " plates; it must have 1 to " +
                 std::to_string(kSectionMaxPlates));
    if (has_nodes(s)) {
        if (!s.angles.empty())
            fail(kSection, "angles", "angles has " + std::to_string(s.angles.size()) +
                         " values; a section given by nodes takes none (its nodes fix the junctions)");
        check_node_graph(s);
    } else {
        if (!s.plate_nodes.empty() || !s.node_edges.empty())
            fail(kSection, "nodes", "plate_nodes and node_edges need the nodes");
        if (static_cast<int>(s.angles.size()) != n - 1)
            fail(kSection, "angles",
                 "angles has " + std::to_string(s.angles.size()) + " values; a chain of " + std::to_string(n) +
                     " plates has " + std::to_string(n - 1) + " junctions");
    }
    // Only the angle chain has junction angles; for a section given by nodes the list is already
    // proven empty.
    for (std::size_t j = 0; j < s.angles.size(); ++j) {
        const int junction = static_cast<int>(j) + 1;
        finite(Place{"junction " + std::to_string(junction), 0, 0, junction}, "angle", "angle", s.angles[j]);
    }
    const char* side[2] = {"start", "end"};
    for (int e = 0; e < 2; ++e) {
        const int code = static_cast<int>(e == 0 ? s.start : s.end);
        if (code < 1 || code > 8) fail(kSection, side[e], "edge code " + std::to_string(code) + " must be 1 to 8");
    }
    if (s.reference < 1 || s.reference > n)
        throw SectionError::out_of_range(
            "reference", "reference",
            "reference plate " + std::to_string(s.reference) + " must be 1 to " + std::to_string(n), s.reference, n);

    int points = 0;
    bool compressed = false;
    for (int i = 1; i <= n; ++i) {
        const Plate& p = s.plates[static_cast<std::size_t>(i - 1)];
        const Place at = plate_place(i);
        positive(at, "width", p.width);
        positive(at, "thickness", p.thickness);
        finite(at, "radius", "radius", p.radius);
        finite(at, "stress", "stress at the start edge", p.sig1);
        finite(at, "stress", "stress at the end edge", p.sig2);
        // Steps must be even and within the limit; points are summed for the section-wide bound
        // below.
        if (p.steps < 2 || p.steps > kSectionMaxSteps || p.steps % 2 != 0)
            fail(at, "steps",
                 "steps = " + std::to_string(p.steps) + " must be even, 2 to " + std::to_string(kSectionMaxSteps));
        points += p.steps + 1;
        if (!(p.eta1 >= 0.0f && p.eta1 < p.eta2 && p.eta2 <= 1.0f))
            fail(at, "part",
                 "modelled part (" + num(p.eta1) + ", " + num(p.eta2) + ") must satisfy 0 <= start < end <= 1");
        check_layers(p, i);
        // Positive relative stress is compression; stress is linear across the part, so if neither
        // end is positive no fibre between them is.
        if (stress_at(p, p.eta1) > 0.0f || stress_at(p, p.eta2) > 0.0f) compressed = true;
    }
    if (points > kSectionMaxPoints)
        fail(kSection, "steps",
             "the plates have " + std::to_string(points) + " integration points in all; at most " +
                 std::to_string(kSectionMaxPoints) + " are allowed");
    if (!compressed)
        fail(kSection, "stress",
             "no fibre of the modelled plates is compressed (every relative stress is <= 0): nothing can buckle");

    check_half_waves(s.half_waves);
    const SearchWindow& w = s.window;
    const Place window{"window", 0, 0, 0};
    // Negated so NaN fails; the start may be 0 but must lie below the end.
    if (!(std::isfinite(w.start) && std::isfinite(w.end) && w.start >= 0.0f && w.start < w.end))
        fail(kSection, "window",
             "window (" + num(w.start) + ", " + num(w.end) + ") must satisfy 0 <= start < end, finite");
    positive(window, "step", w.step);
    positive(window, "tolerance", w.tolerance);
    const double scan = scan_points(s);
    if (scan > kSectionMaxScanPoints)
        fail(window, "window",
             "the scan would take " + num(scan) + " points, more than " + num(kSectionMaxScanPoints) +
                 ": take a larger step or an earlier end");
}

// Shear modulus from E and nu as G = E/(2*(1 + nu)), the relation is_isotropic tests.
Layer isotropic_layer(float h, float E, float nu) {
    Layer l;
    l.thickness = h;
    l.E1 = E;
    l.E2 = E;
    l.NI12 = nu;
    l.G = (E / 2.0f) / (nu + 1.0f);
    l.angle = 0.0f;
    return l;
}

void check_isotropic(int plate, float E, float nu) {
    const Place at = plate_place(plate);
    positive(at, "E", E);
    // Accepts -1 < nu <= 0.5; nu = -1 would make G infinite in isotropic_layer.
    if (!(nu > -1.0f && nu <= 0.5f)) fail(at, "nu", "nu = " + num(nu) + " must satisfy -1 < nu <= 0.5");
}

bool is_isotropic(const Section& s) {
    // Relative tolerance: a layer counts as isotropic when E2 is near E1 and G near E1/(2*(1 +
    // NI12)); the fibre angle is not looked at.
    const auto near = [](float v, float to) { return std::fabs(v - to) <= kIsotropyTolerance * std::fabs(to); };
    for (const Plate& p : s.plates)
        for (const Layer& l : p.layers)
            if (!(near(l.E2, l.E1) && near(l.G, (l.E1 / 2.0f) / (l.NI12 + 1.0f)))) return false;
    return true;
}

// Plates 1 and 3 have width A and thickness HA and model half their width (eta2 = 0.5); plate 2 is
// B by HB, modelled whole. Under bending plate 1 is in tension (-1), plate 2 goes from -1 to 1
// across its width and plate 3 is compressed (1); any other load compresses every plate uniformly.
// Junction angles are 90 degrees, both ends are symmetry edges and plate 1 is the reference.
Section box_section(float L, float A, float B, float HA, float HB, float E, float NI, BoxLoad load) {
    Section s;
    s.length = L;
    const float width[3] = {A, B, A};
    const float thick[3] = {HA, HB, HA};
    const float eta2[3] = {0.5f, 1.0f, 0.5f};
    const float sig1[3] = {-1.0f, -1.0f, 1.0f};
    const float sig2[3] = {-1.0f, 1.0f, 1.0f};
    const int steps[3] = {20, 40, 20};
    for (int i = 0; i < 3; ++i) {
        Plate p;
        p.width = width[i];
        p.thickness = thick[i];
        p.layers.push_back(isotropic_layer(thick[i], E, NI));
        p.steps = steps[i];
        p.eta1 = 0.0f;
        p.eta2 = eta2[i];
        p.sig1 = load == BoxLoad::bending ? sig1[i] : 1.0f;
        p.sig2 = load == BoxLoad::bending ? sig2[i] : 1.0f;
        s.plates.push_back(p);
    }
    s.angles = {90.0f, 90.0f};
    s.start = Edge::symmetry;
    s.end = Edge::symmetry;
    s.reference = 1;
    return s;
}

}  // namespace sekcja
