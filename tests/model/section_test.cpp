// The section description: what the checker rejects (and how it says so),
// and that the typed analysis of a section gives what the box run gives.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/sekcja.hpp"
#include "model/section.hpp"
#include "../buckling/test_sections.hpp"

namespace sekcja {
namespace {

Section steel_box() { return box_section(300.0f, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f); }

// The error check_section raises for s; a failure when it accepts s.
SectionError refusal(const Section& s) {
    try {
        check_section(s);
    } catch (const SectionError& e) {
        return e;
    }
    ADD_FAILURE() << "accepted";
    return SectionError("", "", "accepted");
}

struct BadSection {
    const char* what;
    std::function<void(Section&)> spoil;
    const char* says;  // a part of the message: where, and which field
};

// `good` spoilt as the case says: check_section must refuse it, saying so.
Section refused(Section s, const BadSection& c) {
    c.spoil(s);
    try {
        check_section(s);
        ADD_FAILURE() << "accepted";
    } catch (const SectionError& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    return s;
}

TEST(SectionCheck, NamesThePlateAndTheField) {
    const BadSection cases[] = {
        {"negative width", [](Section& s) { s.plates[1].width = -1.0f; }, "plate 2: width = -1"},
        {"infinite thickness", [](Section& s) { s.plates[2].thickness = INFINITY; }, "plate 3: thickness = inf"},
        {"zero modulus", [](Section& s) { s.plates[0].layers[0].E2 = 0.0f; }, "plate 1, layer 1: E2 = 0"},
        {"NaN shear modulus", [](Section& s) { s.plates[0].layers[0].G = NAN; }, "plate 1, layer 1: G"},
        {"Poisson's ratio beyond the stiffness limit", [](Section& s) { s.plates[1].layers[0].NI12 = 1.2f; },
         "plate 2, layer 1: NI12 = 1.2"},
        {"odd steps", [](Section& s) { s.plates[1].steps = 21; }, "plate 2: steps = 21 must be even"},
        {"too many steps", [](Section& s) { s.plates[0].steps = 42; }, "plate 1: steps = 42"},
        {"no steps", [](Section& s) { s.plates[0].steps = 0; }, "plate 1: steps = 0"},
        {"layers short of the thickness",
         [](Section& s) { s.plates[1].layers[0].thickness = 0.98f; }, "plate 2: layer thicknesses add up to 0.98"},
        {"eleven layers",
         [](Section& s) {
             Plate& p = s.plates[0];
             p.layers.assign(11, isotropic_layer(p.thickness / 11.0f, 2.1E5f, 0.3f));
         },
         "plate 1: has 11 layers"},
        {"no layer", [](Section& s) { s.plates[2].layers.clear(); }, "plate 3: has 0 layers"},
        {"angles do not match the junctions", [](Section& s) { s.angles.push_back(90.0f); }, "angles has 3 values"},
        {"twenty-one plates",
         [](Section& s) {
             while (s.plates.size() < 21) s.plates.push_back(s.plates[0]);
             s.angles.assign(20, 0.0f);
         },
         "21 plates"},
        {"too many points in all",
         [](Section& s) {
             while (s.plates.size() < 15) s.plates.push_back(s.plates[1]);
             s.angles.assign(14, 0.0f);
         },
         "575 integration points"},
        {"no compressed fibre",
         [](Section& s) {
             for (Plate& p : s.plates) p.sig1 = p.sig2 = -1.0f;
         },
         "nothing can buckle"},
        {"modelled part reversed", [](Section& s) { s.plates[0].eta1 = 0.6f; }, "plate 1: modelled part"},
        {"half-wave range", [](Section& s) { s.half_waves = {2, 51, 1}; }, "half_waves = (2, 51, 1)"},
        {"window step", [](Section& s) { s.window.step = 0.0f; }, "window: step = 0"},
        {"reference plate", [](Section& s) { s.reference = 4; }, "reference plate 4"},
        {"length", [](Section& s) { s.length = NAN; }, "length = nan"},
    };
    for (const BadSection& c : cases) {
        SCOPED_TRACE(c.what);
        const Section s = refused(steel_box(), c);
        // The analysis refuses it the same way, before it starts.
        EXPECT_THROW(buckle(s), SectionError);
    }
    EXPECT_NO_THROW(check_section(steel_box()));
}

// An I section 200 x 100 given by nodes: flanges split at the web.
//   4 --- 5 --- 6
//         |
//   1 --- 2 --- 3
Section i_by_nodes() {
    Section s;
    s.length = 1000.0f;
    s.nodes = {{-50.0f, 0.0f}, {0.0f, 0.0f}, {50.0f, 0.0f}, {-50.0f, 200.0f}, {0.0f, 200.0f}, {50.0f, 200.0f}};
    s.plate_nodes = {{1, 2}, {2, 3}, {2, 5}, {4, 5}, {5, 6}};
    for (float w : {50.0f, 50.0f, 200.0f, 50.0f, 50.0f}) {
        Plate p;
        p.width = w;
        p.thickness = 2.0f;
        p.layers.push_back(isotropic_layer(2.0f, 2.1E5f, 0.3f));
        s.plates.push_back(p);
    }
    s.angles.clear();
    return s;
}

TEST(SectionCheck, NamesTheNodeOrPlateOfABadTopology) {
    const BadSection cases[] = {
        {"node out of range", [](Section& s) { s.plate_nodes[2][1] = 7; }, "plate 3: second node = 7 must be 1 to 6"},
        {"node zero", [](Section& s) { s.plate_nodes[0][0] = 0; }, "plate 1: first node = 0"},
        {"zero length", [](Section& s) { s.nodes[2] = s.nodes[1]; }, "plate 2: has zero length: node 2 and node 3 are at the same point (0, 0)"},
        {"a plate from a node to itself", [](Section& s) { s.plate_nodes[1] = {2, 2}; }, "plate 2: has zero length"},
        {"two plates on the same nodes", [](Section& s) { s.plate_nodes[1] = {2, 1}; },
         "plate 2: joins node 2 and node 1, as plate 1 does"},
        {"in two pieces",
         [](Section& s) {
             s.plate_nodes[2] = {3, 2};
             s.plate_nodes[1] = {1, 3};
             s.plates[1].width = 100.0f;
         },
         "plate 4: is not joined to plate 1: the section is in more than one piece"},
        {"a node on no plate", [](Section& s) { s.nodes.push_back({9.0f, 9.0f}); }, "node 7: is on no plate"},
        {"an edge condition at a junction", [](Section& s) { s.node_edges = {{5, Edge::simple}}; },
         "node 5: is shared by 3 plates"},
        {"an edge condition given twice", [](Section& s) { s.node_edges = {{1, Edge::simple}, {1, Edge::free}}; },
         "node 1: has two edge conditions"},
        {"an edge condition at no node", [](Section& s) { s.node_edges = {{8, Edge::simple}}; },
         "edge condition at node 8"},
        {"a width that disagrees", [](Section& s) { s.plates[2].width = 201.0f; },
         "plate 3: width = 201 disagrees with its nodes: they are 200 apart"},
        {"a radius too small", [](Section& s) { s.plates[2].radius = 90.0f; }, "plate 3: radius = 90"},
        {"a curved plate's width", [](Section& s) { s.plates[0].radius = 25.0f; },
         "plate 1: width = 50 disagrees with its nodes: the arc between them is 78.5398"},
        {"a node not finite", [](Section& s) { s.nodes[3].y = NAN; }, "node 4: y = nan"},
        {"pairs of nodes short", [](Section& s) { s.plate_nodes.pop_back(); }, "plate_nodes has 4 pairs"},
        {"angles beside nodes", [](Section& s) { s.angles = {90.0f}; }, "a section given by nodes takes none"},
        {"part of a plate", [](Section& s) { s.plates[1].eta2 = 0.5f; }, "plate 2: modelled part (0, 0.5) must be (0, 1)"},
        {"twenty-one plates",
         [](Section& s) {
             while (s.plates.size() < 21) s.plates.push_back(s.plates[0]);
         },
         "21 plates"},
    };
    for (const BadSection& c : cases) {
        SCOPED_TRACE(c.what);
        refused(i_by_nodes(), c);
    }
    EXPECT_NO_THROW(check_section(i_by_nodes()));
    // A closed cell is one piece; a curved plate whose width is its arc passes.
    Section box = i_by_nodes();
    box.plate_nodes = {{1, 2}, {2, 3}, {2, 5}, {4, 5}, {5, 6}};
    box.plates.push_back(box.plates[2]);
    box.plate_nodes.push_back({3, 6});
    box.node_edges = {{1, Edge::simple}, {4, Edge::clamped}};
    EXPECT_NO_THROW(check_section(box));
    Section arc = i_by_nodes();
    arc.plates[0].radius = -25.0f;
    arc.plates[0].width = static_cast<float>(25.0 * M_PI);
    EXPECT_NO_THROW(check_section(arc));
}

// The place of a fault is data too, not only words: a binding names it in its
// own terms from these fields.
TEST(SectionCheck, KeepsThePlaceAsData) {
    const struct {
        const char* what;
        std::function<void(Section&)> spoil;
        int plate, layer, junction;
        const char* field;
    } cases[] = {
        {"plate", [](Section& s) { s.plates[1].width = -1.0f; }, 2, 0, 0, "width"},
        {"layer", [](Section& s) { s.plates[2].layers[0].E2 = 0.0f; }, 3, 1, 0, "E2"},
        {"junction", [](Section& s) { s.angles[1] = NAN; }, 0, 0, 2, "angle"},
        {"section", [](Section& s) { s.half_waves = {1, 51, 1}; }, 0, 0, 0, "half_waves"},
        {"window", [](Section& s) { s.window.step = 1.0E-6f; }, 0, 0, 0, "window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Section s = steel_box();
        c.spoil(s);
        const SectionError e = refusal(s);
        EXPECT_EQ(e.plate(), c.plate);
        EXPECT_EQ(e.layer(), c.layer);
        EXPECT_EQ(e.junction(), c.junction);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_NE(std::string(e.what()).find(e.detail()), std::string::npos);
    }
}

// The reference plate out of range keeps its index and the number of plates
// as data: a binding counting from 0 says both in its own terms.
TEST(SectionCheck, KeepsAReferenceOutOfRangeAsData) {
    for (int reference : {0, 4, -7}) {
        SCOPED_TRACE(reference);
        Section s = steel_box();
        s.reference = reference;
        const SectionError e = refusal(s);
        EXPECT_EQ(e.field(), "reference");
        EXPECT_EQ(e.index(), reference);
        EXPECT_EQ(e.count(), 3);
        EXPECT_EQ(e.plate(), 0);
    }
    Section s = steel_box();
    s.plates[1].width = -1.0f;
    EXPECT_EQ(refusal(s).count(), 0);  // no index at fault
}

// A fault of the node graph keeps its plate or node, and every plate or node
// its message names, as data: a binding says them counted from 0 without
// reading the text.
TEST(SectionCheck, KeepsTheNodeGraphsPlacesAsData) {
    const auto from_zero = [](SectionError::Named n, int k) {
        return std::string(n == SectionError::Named::node ? "nodes[" : "plates[") + std::to_string(k - 1) + "]";
    };
    const struct {
        const char* what;
        std::function<void(Section&)> spoil;
        int plate, node;
        const char* field;
        const char* said;  // detail(from_zero), whole
    } cases[] = {
        {"zero length", [](Section& s) { s.nodes[2] = s.nodes[1]; }, 2, 0, "plate_nodes",
         "has zero length: nodes[1] and nodes[2] are at the same point (0, 0)"},
        {"two plates on the same nodes", [](Section& s) { s.plate_nodes[1] = {2, 1}; }, 2, 0, "plate_nodes",
         "joins nodes[1] and nodes[0], as plates[0] does; two plates cannot join the same two nodes"},
        {"in two pieces",
         [](Section& s) {
             s.plate_nodes[2] = {3, 2};
             s.plate_nodes[1] = {1, 3};
             s.plates[1].width = 100.0f;
         },
         4, 0, "plate_nodes", "is not joined to plates[0]: the section is in more than one piece"},
        {"a radius too small", [](Section& s) { s.plates[2].radius = 90.0f; }, 3, 0, "radius",
         "radius = 90 cannot bend it between its nodes, 200 apart (at least half that distance)"},
        {"a width that disagrees", [](Section& s) { s.plates[2].width = 200.03f; }, 3, 0, "width",
         "width = 200.03 disagrees with its nodes: they are 200 apart"},
        {"a node on no plate", [](Section& s) { s.nodes.push_back({9.0f, 9.0f}); }, 0, 7, "nodes",
         "is on no plate: the section would be in more than one piece"},
        {"an edge condition at a junction", [](Section& s) { s.node_edges = {{5, Edge::simple}}; }, 0, 5,
         "node_edges", "is shared by 3 plates, a rigid junction: only a node that ends one plate takes an edge condition"},
        {"a node not finite", [](Section& s) { s.nodes[3].x = INFINITY; }, 0, 4, "nodes",
         "x = inf must be a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Section s = i_by_nodes();
        c.spoil(s);
        const SectionError e = refusal(s);
        EXPECT_EQ(e.plate(), c.plate);
        EXPECT_EQ(e.node(), c.node);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_EQ(e.detail(from_zero), c.said);
        EXPECT_EQ(e.count(), 0);
    }
    // A node index out of range: the index and the number of nodes.
    Section s = i_by_nodes();
    s.plate_nodes[2][1] = 0;
    SectionError e = refusal(s);
    EXPECT_EQ(std::make_tuple(e.plate(), e.field(), e.name(), e.index(), e.count()),
              std::make_tuple(3, std::string("plate_nodes"), std::string("second node"), 0, 6));
    EXPECT_EQ(e.counts(), SectionError::Named::node);
    s = i_by_nodes();
    s.node_edges = {{-3, Edge::free}};
    e = refusal(s);
    EXPECT_EQ(std::make_tuple(e.plate(), e.field(), e.index(), e.count()),
              std::make_tuple(0, std::string("node_edges"), -3, 6));
}

// The node graph alone, before a section is formed from it: a width to be
// taken from the nodes is not compared, a width given is, within 1e-4.
TEST(SectionCheck, NodeGraphBeforeTheSection) {
    Section s = i_by_nodes();
    for (Plate& p : s.plates) p.width = 0.0f;
    EXPECT_NO_THROW(check_node_graph(s, std::vector<bool>(5, false)));
    s.plates[2].width = 200.019f;  // within 1e-4 of 200
    EXPECT_NO_THROW(check_node_graph(s, {false, false, true, false, false}));
    s.plates[2].width = 200.021f;
    EXPECT_THROW(check_node_graph(s, {false, false, true, false, false}), SectionError);
    s.plates[3].thickness = 0.0f;
    try {
        check_node_graph(s, std::vector<bool>(5, false));
        ADD_FAILURE() << "accepted";
    } catch (const SectionError& e) {
        EXPECT_EQ(std::make_pair(e.plate(), e.field()), std::make_pair(4, std::string("thickness")));
    }
}

// An isotropic plate's E and nu, as a user gives them: the fault names the
// plate and E or nu, not the E1 or NI12 of the layer formed from them.
TEST(SectionCheck, IsotropicModulusAndPoissonsRatio) {
    const struct {
        float E, nu;
        const char* field;  // nullptr: accepted
        const char* says;
    } cases[] = {
        {2.1E5f, 0.3f, nullptr, ""},
        {2.1E5f, 0.5f, nullptr, ""},          // incompressible, the upper end
        {2.1E5f, -0.99f, nullptr, ""},        // auxetic, near the lower end
        {1.0E-30f, 0.0f, nullptr, ""},        // tiny but positive
        {0.0f, 0.3f, "E", "plate 2: E = 0 must be a positive finite number"},
        {-2.1E5f, 0.3f, "E", "plate 2: E = -210000 must be"},
        {INFINITY, 0.3f, "E", "plate 2: E = inf"},
        {NAN, 0.3f, "E", "plate 2: E = nan"},
        {2.1E5f, 0.5000001f, "nu", "plate 2: nu = 0.5000001 must satisfy -1 < nu <= 0.5"},
        {2.1E5f, -1.0f, "nu", "plate 2: nu = -1 must satisfy"},
        {2.1E5f, NAN, "nu", "plate 2: nu = nan"},
        {0.0f, 0.7f, "E", "E = 0"},  // E first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.E) + ", " + std::to_string(c.nu));
        try {
            check_isotropic(2, c.E, c.nu);
            EXPECT_EQ(c.field, nullptr) << "accepted";
        } catch (const SectionError& e) {
            ASSERT_NE(c.field, nullptr) << e.what();
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.plate(), 2);
            EXPECT_EQ(e.layer(), 0);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A plate that needs more steps than a plate takes is cut into the fewest
// pieces of at most 40 even steps; the cut is checked against the section's
// limits before it is made, the fault naming the plate cut.
TEST(SectionCheck, PlateCutsAndTheirLimits) {
    const struct {
        double needed;
        long long pieces;
        int steps;
    } cuts[] = {{41, 2, 22}, {80, 2, 40}, {81, 3, 28}, {96, 3, 32}, {56, 2, 28}, {1.0E17, 2500000000000000LL, 40}};
    for (const auto& c : cuts) {
        const PlateCut p = plate_cut(c.needed);
        EXPECT_EQ(p.pieces, c.pieces) << c.needed;
        EXPECT_EQ(p.steps, c.steps) << c.needed;
        EXPECT_LE(p.steps, kSectionMaxSteps);
        EXPECT_GE(static_cast<double>(p.pieces) * p.steps, c.needed);
    }
    // The box has 83 points in 3 plates: a web of 96 steps in 3 pieces fits;
    // once the flanges take 40 steps each, a web of 11 pieces passes 501
    // points, and so do two cut plates together.
    Section s = steel_box();
    EXPECT_NO_THROW(check_cuts(s, {{2, 96.0}}));
    EXPECT_NO_THROW(check_cuts(s, {}));
    s.plates[0].steps = s.plates[2].steps = 40;
    const struct {
        std::vector<std::pair<int, double>> needed;
        const char* says;
    } refused[] = {
        {{{2, 440.0}}, "plate 2: a curved plate needing 440 steps, more than 40, is cut into 11 plates of 40 steps; "
                       "the section then has 13 plates and 533 integration points"},
        {{{2, 400.0}, {1, 81.0}}, "plate 2: a curved plate needing 400 steps"},
        {{{3, 1.0E17}}, "plate 3: a curved plate needing 1e+17 steps"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.says);
        try {
            check_cuts(s, r.needed);
            ADD_FAILURE() << "accepted";
        } catch (const SectionError& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
            EXPECT_EQ(e.plate(), r.needed.front().first);
            EXPECT_EQ(e.field(), "steps");
        }
    }
}

// A step near INT_MAX: the range holds its first number alone.  The pass
// count (last - first + step) / step overflowed, and no root was searched.
TEST(SectionCheck, HalfWaveCountDoesNotOverflow) {
    EXPECT_EQ(half_wave_count({1, 2, INT_MAX}), 1);
    EXPECT_EQ(half_wave_count({1, 50, 1}), 50);
    EXPECT_EQ(half_wave_count({3, 50, 7}), 7);  // 3, 10, ..., 45
    Section s = steel_box();
    s.half_waves = {1, 2, INT_MAX};
    const Outcome o = buckle(s);
    ASSERT_FALSE(o.stopped) << o.stop;
    EXPECT_EQ(o.buckling->load_parameter, buckle(steel_box()).buckling->load_parameter);
    ASSERT_EQ(o.buckling->searched.size(), 1u);
}

TEST(SectionAnalysis, TheBoxSectionGivesTheBoxRunToTheMarchsError) {
    const Deck d = test_sections::steel_box_deck(300.0f);
    auto a = make_analysis();
    std::ostringstream results, console;
    Output out(results, console, "unused-warning-file");
    const Outcome column = analyse_column(*a, out, d);
    const Outcome section = buckle(steel_box());
    ASSERT_TRUE(column.buckling && section.buckling && column.coefficients && section.coefficients);
    EXPECT_FALSE(section.stopped);
    const BucklingResult &p = *column.buckling, &q = *section.buckling;
    // The run refines on its march of the deck's steps, buckle on the
    // certified stiffness: they differ by the march's error.
    EXPECT_NEAR(q.load_parameter, p.load_parameter, 1e-5 * p.load_parameter);
    EXPECT_NEAR(q.strain, p.strain, 1e-5f * p.strain);
    EXPECT_NEAR(*q.critical_stress, *p.critical_stress, 1e-5f * *p.critical_stress);
    ASSERT_EQ(p.mode.size(), q.mode.size());
    for (std::size_t i = 0; i < p.mode.size(); ++i) {
        ASSERT_EQ(p.mode[i].states.size(), q.mode[i].states.size());
        for (std::size_t k = 0; k < p.mode[i].states.size(); ++k)
            EXPECT_NEAR(q.mode[i].states[k], p.mode[i].states[k], 1e-3) << "plate " << i << ", value " << k;
    }
    // The coefficients: the box's own formulas there, those for any mode
    // here (tests/postbuckling), within 2 % for this local mode.
    EXPECT_NEAR(section.coefficients->ETA, column.coefficients->ETA, 0.02f * column.coefficients->ETA);
    // The first record of the results file is the run's critical stress.
    EXPECT_EQ(results.str().substr(0, 19), format_record({*p.critical_stress}).substr(0, 19));
}

// Plate theory through the typed section: one simply supported steel plate
// in uniform compression, b/t = 200, k = 4 at L = b and 6.25 at L = b/2;
// the load parameter is k itself (the unit is the plate's strain at k = 1).
TEST(SectionAnalysis, SimplySupportedPlateCoefficients) {
    const struct {
        const char* what;
        float L;
        double k;
    } cases[] = {{"L = b", 100.0f, 4.0}, {"L = b/2", 50.0f, 6.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Section s;
        s.length = c.L;
        Plate p;
        p.width = 100.0f;
        p.thickness = 0.5f;
        p.layers.push_back(isotropic_layer(0.5f, 2.1E5f, 0.3f));
        p.steps = 40;
        s.plates.push_back(p);
        s.start = s.end = Edge::simple;
        const Outcome o = buckle(s);
        ASSERT_FALSE(o.stopped) << o.stop;
        EXPECT_NEAR(o.buckling->load_parameter, c.k, 2e-3 * c.k);
        // sigma = k pi^2 E (t/b)^2 / (12 (1 - nu^2)).
        const double sigma = c.k * M_PI * M_PI * 2.1E5 * 0.005 * 0.005 / (12.0 * (1.0 - 0.09));
        EXPECT_NEAR(*o.buckling->critical_stress, sigma, 2e-3 * sigma);
    }
}

TEST(SectionAnalysis, AStopIsAResult) {
    // A window that ends below the first root: no critical load, said plainly.
    Section s = steel_box();
    s.window.end = 1.0f;
    const Outcome o = buckle(s);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.stop, "BRAK OBCIAZENIA KRYTYCZNEGO");
    EXPECT_FALSE(o.buckling.has_value());
}

}  // namespace
}  // namespace sekcja
