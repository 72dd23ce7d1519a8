// The exact strip stiffness and the count of buckling loads below a trial
// load, against known eigenvalue sequences and the sign changes of the
// characteristic function.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "buckling/characteristic.hpp"
#include "buckling/count.hpp"
#include "buckling/plate_strip.hpp"
#include "buckling/strip_stiffness.hpp"
#include "driver/sekcja.hpp"
#include "model/section.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"
#include "test_sections.hpp"

namespace sekcja {
namespace {

using test_sections::lipped_channel;
using test_sections::plate;

// The record through the stiffness and pre-buckling stages, half-wave number 1.
std::unique_ptr<Analysis> prepared(const Section& s) {
    auto a = make_analysis();
    build_section(*a, s);
    prepare_march(*a);
    set_half_waves(*a, 1);
    return a;
}

Section simply_supported_plate(float length) {
    Section s;
    s.length = length;
    s.plates = {plate(100.0f, 0.5f, 40)};
    s.start = s.end = Edge::simple;
    return s;
}

TEST(Count, SimplySupportedPlateAtLEqualsBCountsKEqualsOnePlusNSquaredSquared) {
    // One half-wave along, n across: k = (1 + n^2)^2 = 4, 25, 100, 289.
    auto a = prepared(simply_supported_plate(100.0f));
    const struct {
        double X;
        int below;
    } table[] = {{0.5, 0}, {3.95, 0}, {4.05, 1}, {24.8, 1}, {25.2, 2}, {99.5, 2}, {100.5, 3}, {288, 3}, {290, 4}};
    for (const auto& row : table) {
        const CountResult c = count_roots(*a, row.X);
        ASSERT_TRUE(c.guaranteed) << row.X;
        EXPECT_EQ(c.below, row.below) << "X = " << row.X;
    }
}

// The state in the conjugate variables (u, v, w, theta; h z4, h z3, h z8,
// -h^2 z7) obeys a Hamiltonian system: with y' = H y, the blocks satisfy
// Hqf = Hqf^T, Hfq = Hfq^T, Hff = -Hqq^T.  Checked on the derivatives
// themselves, flat and curved, unloaded and loaded, under a stress gradient.
TEST(StripStiffness, ConjugateVariablesMakeTheSystemHamiltonianToRounding) {
    const struct {
        float radius;
        double X;
    } table[] = {{0.0f, 0.0}, {0.0f, 40.0}, {300.0f, 40.0}, {-150.0f, 400.0}, {3.0f, 0.0}, {-12.0f, 900.0}};
    for (const auto& row : table) {
        Section s;
        s.length = 150.0f;
        s.plates = {plate(80.0f, 1.5f, 20, row.radius, 1.0f, -0.4f)};
        auto a = prepared(s);
        StripCoefficients c;
        plate_coefficients(*a, 1, row.X, c);
        step_coefficients(*a, 1, 0.35f, c);
        double Z[kStates + 2][8] = {}, DZ[kStates + 2][8];
        for (int v = 0; v < 8; ++v) Z[v + 2][v] = 1.0;
        strip_derivatives<8>(c, Z, DZ);
        const int order[8] = {0, 1, 4, 5, 3, 2, 7, 6};
        const double b = a->BP[1], h = a->HP[1];
        const double scale[8] = {1, 1, 1, 1 / b, h, h, h, -h * h};
        double H[8][8], big = 0.0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                H[i][j] = scale[i] * DZ[order[i] + 2][order[j]] / scale[j];
                big = std::max(big, std::fabs(H[i][j]));
            }
        double defect = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                defect = std::max(defect, std::fabs(H[i][4 + j] - H[j][4 + i]));
                defect = std::max(defect, std::fabs(H[4 + i][j] - H[4 + j][i]));
                defect = std::max(defect, std::fabs(H[4 + i][4 + j] + H[j][i]));
            }
        EXPECT_LT(defect, 1e-14 * big) << "radius " << row.radius << ", X " << row.X;
    }
}

// The integrator's transfer matrix is symplectic only to its truncation
// error: the stiffness of a sub-strip is symmetric to that error, which falls
// with the fifth power of the step (twice the steps: 1/32).  A curved plate's
// step is the exact exponential of its Hamiltonian system: symmetric to
// rounding at any step (the rounding grown with the solutions across a
// strip 17 decay lengths wide at R = -35).
TEST(StripStiffness, CurvedStepsAreExactSoTheirStiffnessIsSymmetricToRounding) {
    for (float radius : {200.0f, -35.0f}) {
        for (int steps : {2, 10}) {
            Section s;
            s.length = 120.0f;
            s.plates = {plate(100.0f, 1.0f, steps, radius, 1.0f, 0.2f)};
            auto a = prepared(s);
            EXPECT_LT(strip_asymmetry(*a, 1, 5.0, 0, steps), 1e-9) << radius << ", " << steps << " steps";
        }
    }
}

TEST(StripStiffness, AsymmetryIsTheIntegratorsTruncationErrorAndFallsWithTheStep) {
    for (float radius : {0.0f}) {
        Section coarse;
        coarse.length = 120.0f;
        coarse.plates = {plate(100.0f, 1.0f, 10, radius, 1.0f, 0.2f)};
        Section fine = coarse;
        fine.plates[0].steps = 20;
        auto ac = prepared(coarse);
        auto af = prepared(fine);
        const double rc = strip_asymmetry(*ac, 1, 5.0, 0, 10);
        const double rf = strip_asymmetry(*af, 1, 5.0, 0, 20);
        EXPECT_LT(rc, 1e-3) << radius;
        EXPECT_LT(rf, rc / 20.0) << radius << ": " << rc << " then " << rf;
    }
}

TEST(StripStiffness, SymmetricAndPositiveDefiniteUnloaded) {
    auto a = prepared(lipped_channel(600.0f));
    Matrix8 K;
    ASSERT_TRUE(strip_stiffness(*a, 3, 0.0, 0, 5, K));
    std::vector<double> M(64);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(K[i][j], K[j][i]);
            M[static_cast<std::size_t>(i * 8 + j)] = K[i][j];
        }
    const Inertia in = ldlt_eliminate(M.data(), 8, 8);
    EXPECT_EQ(in.negative, 0);
    EXPECT_EQ(in.det_sign, 1);
}

TEST(Inertia, BunchKaufmanCountsNegativeEigenvaluesOfIndefiniteMatrices) {
    // Zero diagonal (2 x 2 pivots needed), a permuted diagonal, and a matrix
    // with eigenvalues -3, -1, 1, 3 (the path graph times 1 and 2).
    std::vector<double> A = {0, 1, 0, 0, 1, 0, 2, 0, 0, 2, 0, 1, 0, 0, 1, 0};
    Inertia in = ldlt_eliminate(A.data(), 4, 4);
    EXPECT_EQ(in.negative, 2);
    EXPECT_EQ(in.det_sign, 1);  // det = 1
    std::vector<double> B = {-2, 0, 0, 0, 5, 0, 0, 0, -1e-9};
    in = ldlt_eliminate(B.data(), 3, 3);
    EXPECT_EQ(in.negative, 2);
    EXPECT_EQ(in.det_sign, 1);
    std::vector<double> C = {1, 2, 2, 1};  // eigenvalues 3, -1
    in = ldlt_eliminate(C.data(), 2, 2);
    EXPECT_EQ(in.negative, 1);
    EXPECT_EQ(in.det_sign, -1);
    std::vector<double> S = {0, 0, 0, 0};
    in = ldlt_eliminate(S.data(), 2, 2);
    EXPECT_EQ(in.zero, 2);
    EXPECT_EQ(in.det_sign, 0);
}

// Each sign change of the characteristic function on a fine scan holds an odd
// number of roots, so the count rises across it, and the count at the end of
// the scan is at least the number of sign changes; with no double roots and a
// scan fine enough it is exactly that.
struct ScanCase {
    const char* what;
    Section section;
    int half_waves;
    double end, step;
};

class CountAgainstScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CountAgainstScan, CountRisesByOneAtEverySignChange) {
    const ScanCase& c = GetParam();
    auto a = prepared(c.section);
    set_half_waves(*a, c.half_waves);
    const auto fz = [&a](double x) {
        double d;
        FZ(*a, x, d);
        return d;
    };
    int changes = 0;
    int last = count_roots(*a, 1e-3).below;
    EXPECT_EQ(last, 0);
    double prev = fz(1e-3);
    for (double x0 = 1e-3, x1 = x0 + c.step; x1 <= c.end; x0 = x1, x1 += c.step) {
        const double f = fz(x1);
        if ((static_cast<float>(f) < 0.0f) != (static_cast<float>(prev) < 0.0f)) {
            ++changes;
            const CountResult lo = count_roots(*a, x0), hi = count_roots(*a, x1);
            ASSERT_TRUE(lo.guaranteed && hi.guaranteed);
            EXPECT_EQ(lo.below, last) << c.what << ": a root below " << x0 << " the scan did not see";
            EXPECT_EQ(hi.below, lo.below + 1) << c.what << " in [" << x0 << ", " << x1 << "]";
            last = hi.below;
        }
        prev = f;
    }
    const CountResult end = count_roots(*a, c.end);
    ASSERT_TRUE(end.guaranteed);
    EXPECT_GE(changes, 2) << c.what;
    EXPECT_EQ(end.below, changes) << c.what;
}

Section hat(float length) {
    Section s;
    s.length = length;
    s.plates = {plate(30, 1.5f, 6), plate(80, 1.5f, 16), plate(100, 1.5f, 20), plate(80, 1.5f, 16),
                plate(30, 1.5f, 6)};
    s.angles = {90, -90, -90, 90};
    s.start = s.end = Edge::free;
    s.reference = 3;
    return s;
}

Section laminate(float length) {
    Section s;
    s.length = length;
    Plate p = plate(100.0f, 1.0f, 20);
    const auto ply = [](float angle) {
        Layer l;
        l.thickness = 0.25f;
        l.E1 = 140E3f;
        l.E2 = 10E3f;
        l.NI12 = 0.3f;
        l.G = 5E3f;
        l.angle = angle;
        return l;
    };
    p.layers = {ply(45), ply(-45), ply(0), ply(90)};  // unsymmetric: bending-stretching coupling
    s.plates = {p};
    s.start = Edge::simple;
    s.end = Edge::clamped;
    return s;
}

Section curved_panel(float length) {
    // A quarter of a cylinder of radius 300 in two curved panels and a flat
    // strip, symmetric at one end, simply supported at the other.
    Section s;
    s.length = length;
    s.plates = {plate(235.6f, 1.0f, 24, 300.0f), plate(40.0f, 1.0f, 6), plate(235.6f, 1.0f, 24, 300.0f)};
    s.angles = {5.0f, 5.0f};
    s.start = Edge::symmetry;
    s.end = Edge::simple;
    return s;
}

// The README's lipped channel with its corners arcs of inside radius 3
// (centre-line radius 4) tangent to the flats.
Section rounded_channel(float length) {
    Section s;
    s.length = length;
    const float arc = 4.0f * static_cast<float>(M_PI) / 2.0f;
    s.plates = {plate(16, 2, 4),  plate(arc, 2, 4, 4.0f), plate(62, 2, 8),  plate(arc, 2, 4, 4.0f),
                plate(192, 2, 20), plate(arc, 2, 4, 4.0f), plate(62, 2, 8), plate(arc, 2, 4, 4.0f),
                plate(16, 2, 4)};
    s.angles.assign(8, 0.0f);
    s.start = s.end = Edge::free;
    s.reference = 5;
    return s;
}

// A square tube 150 x 150 x 1.5 with corners of centre-line radius 15, a
// quarter of it between the symmetry lines at the middles of two walls.
Section rounded_tube_quarter(float length) {
    Section s;
    s.length = length;
    const float flat = 150.0f - 2.0f * 15.0f, arc = 15.0f * static_cast<float>(M_PI) / 2.0f;
    Plate half = plate(flat, 1.5f, 16);
    half.eta2 = 0.5f;
    s.plates = {half, plate(arc, 1.5f, 8, 15.0f), half};
    s.angles = {0.0f, 0.0f};
    s.start = s.end = Edge::symmetry;
    s.reference = 1;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CountAgainstScan,
    ::testing::Values(ScanCase{"lipped channel, L = 5000", lipped_channel(5000.0f), 1, 12.0, 0.0005},
                      ScanCase{"lipped channel, L = 2030.86", lipped_channel(2030.86f), 1, 17.0, 0.001},
                      ScanCase{"lipped channel, L = 600", lipped_channel(600.0f), 1, 30.0, 0.004},
                      ScanCase{"lipped channel, L = 120, three half-waves", lipped_channel(360.0f), 3, 22.0,
                               0.003},
                      ScanCase{"hat", hat(120.0f), 1, 12.0, 0.002},
                      ScanCase{"unsymmetric laminate", laminate(80.0f), 1, 40.0, 0.005},
                      ScanCase{"curved panel", curved_panel(200.0f), 1, 180.0, 0.02},
                      ScanCase{"rounded lipped channel, L = 600", rounded_channel(600.0f), 1, 30.0, 0.004},
                      ScanCase{"rounded lipped channel, L = 5000", rounded_channel(5000.0f), 1, 12.0, 0.0005},
                      ScanCase{"rounded tube, a quarter, L = 150", rounded_tube_quarter(150.0f), 1, 12.0, 0.002}));

TEST(Count, ChainConnectivityJoinsConsecutivePlatesAndTurnsByTheJunctionAngles) {
    auto a = prepared(curved_panel(200.0f));
    const Connectivity c = chain_connectivity(*a);
    ASSERT_EQ(c.nodes, 4);
    ASSERT_EQ(c.plates.size(), 3u);
    EXPECT_EQ(c.plates[1].from, 1);
    EXPECT_EQ(c.plates[1].to, 2);
    // the panel turns by its width over its radius, the junction by 5 degrees
    EXPECT_NEAR(c.plates[0].angle2 - c.plates[0].angle1, 235.6 / 300.0, 1e-6);
    EXPECT_NEAR(c.plates[1].angle1 - c.plates[0].angle2, 5.0 * M_PI / 180.0, 1e-6);
    ASSERT_EQ(c.edges.size(), 2u);
    EXPECT_EQ(c.edges[1].node, 3);
    EXPECT_EQ(c.edges[1].code, static_cast<int>(Edge::simple));
}

// The lowest buckling load of the half-wave number set in `a`, by the count
// (to a relative 1e-9), or 0 where the count reaches none.
double lowest_by_count(const Analysis& a) {
    double lo = 0.0, hi = 0.05;
    for (;; lo = hi, hi *= 1.25) {
        const CountResult c = count_roots(a, hi);
        if (!c.guaranteed) return 0.0;
        if (c.below > 0) break;
    }
    while (hi - lo > 1e-9 * hi) {
        const double m = 0.5 * (lo + hi);
        (count_roots(a, m).below > 0 ? hi : lo) = m;
    }
    return hi;
}

TEST(FreePlateBound, NeverHoldsAtTheLowestRootAndHoldsAtHalfOfAWideFreePlates) {
    // Where the bound holds, the member search counts nothing and takes the
    // half-wave number to have no buckling load below: holding at a root
    // would pass that mode over.  Every section and half-wave number: it must
    // fail at the lowest root the count finds.  The floors are worked out
    // once, at one half-wave, and serve every number.
    Section free_plate;
    free_plate.length = 300.0f;
    free_plate.plates = {plate(100.0f, 2.0f, 40)};
    free_plate.start = free_plate.end = Edge::free;
    const struct {
        const char* name;
        Section s;
    } sections[] = {
        {"simply supported plate", simply_supported_plate(100.0f)},
        {"plate with free edges", free_plate},
        {"box 100 x 200 in bending", box_section(300.0f, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f)},
        {"lipped channel", lipped_channel(1000.0f)},
        {"hat", hat(120.0f)},
        {"unsymmetric laminate", laminate(80.0f)},
    };
    for (const auto& c : sections) {
        auto a = prepared(c.s);
        const FreePlateBound bound(*a);
        for (int M : {1, 2, 4, 8, 16, 32}) {
            set_half_waves(*a, M);
            const double x1 = lowest_by_count(*a);
            if (x1 > 0.0) EXPECT_FALSE(bound.holds(*a, x1)) << c.name << ", " << M << " half-waves";
        }
    }
    // Not an empty promise: a plate 100 wide with free edges, in half-waves of
    // 18.75, buckles close to D a^2 / h (a cylindrical bend, edge waves a
    // little lower); the bound, (1 - nu) D a^2 / h over 1.25, holds at half.
    auto a = prepared(free_plate);
    const FreePlateBound bound(*a);
    set_half_waves(*a, 16);
    const double x1 = lowest_by_count(*a);
    const double D_a2_h = 2.1E5 * 4.0 / (12.0 * 0.91) * std::pow(16.0 * M_PI / 300.0, 2);
    EXPECT_NEAR(x1 * a->EPS0 * 2.1E5, D_a2_h, 0.05 * D_a2_h);
    EXPECT_TRUE(bound.holds(*a, 0.5 * x1));
}

}  // namespace
}  // namespace sekcja
