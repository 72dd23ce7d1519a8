// The searches by count, through the public interfaces: buckle() finds the
// roots a scan passes over and gives the lowest loads of a half-wave number,
// a stalled refinement still ends on a root, the member search looks past a
// rise, and the console keeps its scan's results while the count notes what
// the scan passed over and shortens a far scan.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "buckling/characteristic.hpp"
#include "buckling/search.hpp"
#include "driver/sekcja.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"
#include "../buckling/test_sections.hpp"

namespace sekcja {
namespace {

using test_sections::lipped_channel;
using test_sections::plate;

double characteristic(const Section& s, int half_waves, double X) {
    auto a = make_analysis();
    build_section(*a, s);
    NullSink none;
    Output out(none, none, std::string());
    buckling_phase(*a, out);  // the record's tables (the root found does not matter)
    set_half_waves(*a, half_waves);
    double d;
    FZ(*a, X, d);
    return d;
}

TEST(BuckleByCount, ClosePairOfModesAtFiveMetresBothFound) {
    // The symmetric and antisymmetric modes 0.009 reference strains apart:
    // a scan in steps of 0.2 passes over both and refines a root at 733 MPa.
    const Outcome o = buckle(lipped_channel(5000.0f), 2);
    ASSERT_FALSE(o.stopped) << o.stop;
    ASSERT_EQ(o.buckling->critical_stresses.size(), 2u);
    EXPECT_NEAR(*o.buckling->critical_stress, 58.27, 0.01);
    EXPECT_EQ(o.buckling->critical_stresses[0], *o.buckling->critical_stress);
    EXPECT_EQ(o.buckling->load_parameters[0], o.buckling->load_parameter);
    EXPECT_NEAR(o.buckling->critical_stresses[1], 58.45, 0.01);
    EXPECT_LT(o.buckling->load_parameters[1] - o.buckling->load_parameters[0], 0.01);
}

TEST(BuckleByCount, RefinementThatStallsStillEndsOnARoot) {
    // At 2030.86 mm the roots 15.6962 and 15.8008 share no scan step but the
    // second lies just past the first one's bracket; the scan's refinement
    // stalls there and reported its last trial point, 15.79767.
    const Section s = lipped_channel(2030.86f);
    const Outcome o = buckle(s, 2);
    ASSERT_FALSE(o.stopped) << o.stop;
    const double x1 = o.buckling->load_parameters[0], x2 = o.buckling->load_parameters[1];
    EXPECT_NEAR(x1, 15.6962, 2e-4);
    EXPECT_NEAR(x2, 15.8008, 2e-4);
    // each a root of the count: one more load just above it than just below
    EXPECT_EQ(count_below(s, 1, x1 * (1 - 1e-9)), 0);
    EXPECT_EQ(count_below(s, 1, x1 * (1 + 1e-9)), 1);
    EXPECT_EQ(count_below(s, 1, x2 * (1 - 1e-9)), 1);
    EXPECT_EQ(count_below(s, 1, x2 * (1 + 1e-9)), 2);
}

TEST(BuckleByCount, SameRootAsTheScanToTheMarchsError) {
    // Where the scan passes over nothing it finds the root of the march of
    // the given steps; the certified search, that of the section: they
    // differ by the march's discretisation, 1e-5 with the default steps.
    for (float L : {120.0f, 600.0f, 3000.0f}) {
        Section s = lipped_channel(L);
        const Outcome counted = buckle(s);
        auto a = make_analysis();
        build_section(*a, s);
        NullSink none;
        Output out(none, none, std::string());
        buckling_phase(*a, out, false, RootSearch::scan);
        ASSERT_FALSE(counted.stopped);
        EXPECT_NEAR(counted.buckling->load_parameter, a->PMOD[1], 2e-5 * a->PMOD[1]) << L;
    }
}

TEST(BuckleByCount, ModesOutOfRangeAreRefused) {
    EXPECT_THROW(buckle(lipped_channel(600.0f), 0), SectionError);
    EXPECT_THROW(buckle(lipped_channel(600.0f), 11), SectionError);
}

TEST(CountBelow, SimplySupportedPlateSequenceThroughTheSection) {
    Section s;
    s.length = 100.0f;
    s.plates = {plate(100.0f, 0.5f, 40)};
    s.start = s.end = Edge::simple;
    // k = (1 + n^2)^2 at L = b; two half-waves along: k = (2 + n^2/2)^2 = 6.25, 16, 42.25
    const struct {
        int half_waves;
        double X;
        int below;
    } table[] = {{1, 3.9, 0}, {1, 4.1, 1}, {1, 26.0, 2}, {2, 6.0, 0}, {2, 6.5, 1}, {2, 17.0, 2}, {2, 43.0, 3}};
    for (const auto& row : table)
        EXPECT_EQ(count_below(s, row.half_waves, row.X), row.below) << row.half_waves << " at " << row.X;
    EXPECT_EQ(count_below(s, 1, 1.0E6), -1);  // far beyond the count's reach
    // The same counts at the critical stress k * pi^2 E (t/b)^2 / (12 (1 - nu^2)).
    const double per_k = 2.1E5 * std::pow(std::acos(-1.0) * 0.5 / 100.0, 2) / (12.0 * (1.0 - 0.09));
    for (const auto& row : table)
        EXPECT_EQ(count_below_stress(s, row.half_waves, row.X * per_k), row.below)
            << row.half_waves << " at " << row.X;
    // A trial load below 0 or not finite is refused, not counted, and a
    // stress where a laminate's strain has none.
    Section laminate = s;
    laminate.plates[0].layers[0].E2 = 1.0E4f;
    const struct {
        const Section& section;
        double trial;
        bool stress;
        const char* field;
    } refused[] = {{s, -0.5, false, "load_parameter"}, {s, NAN, false, "load_parameter"},
                   {s, INFINITY, false, "load_parameter"}, {s, -1.0, true, "stress"},
                   {laminate, 10.0, true, "stress"}};
    for (const auto& r : refused) {
        try {
            if (r.stress)
                count_below_stress(r.section, 1, r.trial);
            else
                count_below(r.section, 1, r.trial);
            ADD_FAILURE() << "counted at " << r.trial;
        } catch (const SectionError& e) {
            EXPECT_EQ(e.field(), r.field) << r.trial;
        }
    }
    EXPECT_EQ(count_below(laminate, 1, 0.1), 0);
}

TEST(MemberByCount, LowestModeIsTheRangesOwn) {
    // The channel 3000 mm long: one half-wave buckles flexural-torsionally at
    // 143.5, two to five rise towards the distortional mode, and about twenty
    // buckle locally at 106.6, the member's value.  A search that stopped at
    // the first rise would report one half-wave.  The bundled box 100 x 200 x
    // 1, L = 300: seven half-wave numbers buckle below the first root, three
    // lowest (92.94), four within a step of the scan's grid of it.
    struct Case {
        const char* name;
        Section s;
        float shortest;
        int min_half_waves, max_half_waves;
        double stress;
    };
    const Case cases[] = {
        {"channel 3000", lipped_channel(3000.0f), 2.0f, 11, 50, 106.6},
        {"box 100 x 200", box_section(300.0f, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f), 10.0f, 3, 3, 92.94},
        // Walls 4 thick: the first root lies beyond the count's limit, and the
        // half-wave numbers are scanned, each up to the lowest root so far.
        // Eighteen buckle lowest, at 2257.6.  A scan that stopped at the
        // lowest root so far, not at the end of the grid interval that holds
        // it, passed over the lower roots in that interval and reported
        // fourteen (2388.0).
        {"box 50 x 200 x 4", box_section(2000.0f, 50.0f, 200.0f, 4.0f, 4.0f, 2.1E5f, 0.3f), 5.0f, 18, 18, 2257.6},
    };
    for (const Case& c : cases) {
        Section s = c.s;
        auto a = make_analysis();
        build_section(*a, s);
        NullSink none;
        Output out(none, none, std::string());
        buckling_phase(*a, out);
        const MemberResult m = member_search(*a, c.shortest, true);
        EXPECT_GE(m.half_waves, c.min_half_waves) << c.name;
        EXPECT_LE(m.half_waves, c.max_half_waves) << c.name;
        EXPECT_NEAR(*m.critical_stress, c.stress, 0.005 * c.stress) << c.name;
        // what the range 1..M finds, to the bit
        s.half_waves = {1, m.half_waves, 1};
        auto b = make_analysis();
        build_section(*b, s);
        buckling_phase(*b, out);
        EXPECT_EQ(b->MMOD[1], m.half_waves) << c.name;
        EXPECT_EQ(b->PMOD[1], m.load_parameter) << c.name;
    }
}

TEST(ConsoleSearch, ScanKeepsItsRootAndTheCountNotesTheOneItPassedOver) {
    // The console's search on the channel at 5000 mm: the scan's root stays
    // (733 MPa), and the count names the 58.27 it stepped over.
    Section s = lipped_channel(5000.0f);
    auto a = make_analysis();
    build_section(*a, s);
    NullSink none;
    Output out(none, none, std::string());
    std::vector<PassedOver> passed;
    buckling_phase(*a, out, false, RootSearch::scan, &passed);
    EXPECT_NEAR(a->E1[3][1] * a->EPSX, 733.0, 0.5);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].half_waves, 1);
    EXPECT_NEAR(passed[0].load_parameter * a->EPS0 * 2.1E5, 58.27, 0.01);
}

struct DeckRun {
    Outcome o;
    std::unique_ptr<Analysis> a;
    std::string wysk;
};

DeckRun run(const Deck& d, const HalfWaveRange& hw = {}) {
    DeckRun r;
    r.a = make_analysis();
    std::ostringstream results, console;
    Output out(results, console, std::string());
    r.o = analyse_column(*r.a, out, d, hw, false);
    r.wysk = results.str();
    return r;
}

TEST(ConsoleSearch, FarRootTakesTheScansBracketWithoutScanningToIt) {
    // One half-wave over 1000 flange widths: the root lies thousands of scan
    // points up.  After its first 64 points the count finds no root in the
    // rest of the first thousand, which are skipped, and brackets the same
    // first sign change as the scan, so the root is the scan's own; the walls
    // thinner, the window ends far beyond it.
    const Deck decks[] = {
        {100.0f, 200.0f, 100000.0f, 1.0f, 2.1E5f, 0.3f, 235.0f},
        {300.0f, 600.0f, 300000.0f, 0.5f, 2.1E5f, 0.3f, 235.0f},
    };
    for (const Deck& d : decks) {
        const DeckRun r = run(d);
        ASSERT_TRUE(r.o.buckling.has_value());
        EXPECT_LE(r.a->trace.NFZ, 64 + 60) << d.L;
        // the plain scan over the whole window
        auto b = make_analysis();
        build_section(*b, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
        NullSink none;
        Output out(none, none, std::string());
        buckling_phase(*b, out);  // to fill the tables
        for (int i = 1; i <= b->NR; ++i) b->LAM[i] = ((1.0f * b->PI) * b->BP[i]) / b->L;
        bool found = false;
        double root = 0.0;
        long n = 0;
        FALSI(
            [&b, &n](double x) {
                double det;
                FZ(*b, x, det);
                ++n;
                return det;
            },
            b->XPOCZ, scan_end(*b), b->XKROK, b->DOKL, found, root);
        ASSERT_TRUE(found);
        EXPECT_GT(n, 2000) << d.L;
        EXPECT_EQ(r.a->PMOD[1], root) << d.L;
    }
}

TEST(ConsoleSearch, WindowTheCountFindsEmptyEndsAtOnce) {
    // A wall as thick as the flange is wide: the window ends below the pole
    // of the stretch factor with no buckling load in it.
    const DeckRun r = run({10.0f, 20.0f, 30.0f, 20.0f, 2.1E5f, 0.3f, 235.0f});
    EXPECT_TRUE(r.o.stopped);
    EXPECT_EQ(r.o.stop, stops::kNoCriticalLoad);
    EXPECT_EQ(r.wysk, "");
}

TEST(ConsoleSearch, NoRootDeckBeyondTheMarchsCountEndsWithoutScanning) {
    // A box deck with flanges a kilometre wide: one integration step of the
    // flange buckles on its own at once, so the march's own count covers
    // nothing, and the scan went on over its whole window (half a million
    // evaluations, 12 s) to the same stop.  The certified count finds no
    // root from the scan's last point to the window's end.
    const DeckRun r = run({1.0E6f, 200.0f, 300.0f, 1.0f, 2.1E5f, 0.3f, 235.0f});
    EXPECT_TRUE(r.o.stopped);
    EXPECT_EQ(r.o.stop, stops::kNoCriticalLoad);
    EXPECT_EQ(r.wysk, "");
    EXPECT_LE(r.a->trace.NFZ, 2000);
}

}  // namespace
}  // namespace sekcja
