// The buckling mode recovered at every integration point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "buckling/characteristic.hpp"
#include "driver/sekcja.hpp"
#include "output/stop.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"
#include "buckling/mode.hpp"
#include "test_sections.hpp"

namespace sekcja {
namespace {

struct Sink {
    std::ostringstream results, console;
    std::string warning = (std::filesystem::temp_directory_path() /
                           ("sekcja-mode-fort.2-" + std::to_string(::getpid())))
                              .string();
    Output out{results, console, warning};
};

TEST(Mode, ScaledSoThatTheLargestDeflectionIsThePlateThickness) {
    // The raw modes of these sections have AMAX = -0.0689 and +0.0173.
    struct Deck {
        float L, B, H;
    };
    for (const Deck d : {Deck{300.0f, 200.0f, 1.0f}, Deck{100.0f, 100.0f, 2.0f}}) {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        build_section(a, d.L, 100.0f, d.B, d.H, d.H, 2.1E5f, 0.3f, 235.0f);
        buckling_phase(a, s.out);
        double largest = 0.0, signed_largest = 0.0;
        for (int i = 1; i <= a.NR; ++i)
            for (int p = 1; p <= a.KR[i] + 1; ++p)
                if (std::fabs(a.mode(i, 5, p)) > largest) {
                    largest = std::fabs(a.mode(i, 5, p));
                    signed_largest = a.mode(i, 5, p);
                }
        EXPECT_LT(a.trace.AMAX_raw * (d.B == 200.0f ? 1.0f : -1.0f), 0.0f);
        EXPECT_NEAR(signed_largest, a.HP[1], 1e-6) << d.B;
        // The symmetry line at the start of the chain: u-free components only.
        for (int m : {2, 4, 6, 8}) EXPECT_EQ(a.mode(1, m, 1), 0.0) << m;
        // The mode passed through single precision before it was reloaded.
        for (int p = 1; p <= a.KR[2] + 1; ++p)
            EXPECT_EQ(a.mode(2, 5, p), static_cast<double>(static_cast<float>(a.mode(2, 5, p))));
    }
}

TEST(Mode, WebOfAUniformlyCompressedSquareBoxBucklesAsAHalfSine) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    Sink s;
    build_section(a, 100.0f, 100.0f, 100.0f, 0.5f, 0.5f, 2.1E5f, 0.3f, 235.0f);
    for (int i = 1; i <= a.NR; ++i) a.SIG1[i] = a.SIG2[i] = 1.0f;
    buckling_phase(a, s.out);
    double wmax = 0.0;
    for (int p = 1; p <= a.KR[2] + 1; ++p) wmax = std::max(wmax, std::fabs(a.mode(2, 5, p)));
    const double sign = a.mode(2, 5, 21) > 0 ? 1.0 : -1.0;
    for (int p = 1; p <= a.KR[2] + 1; ++p) {
        const double eta = (p - 1) / 40.0;
        EXPECT_NEAR(sign * a.mode(2, 5, p) / wmax, std::sin(M_PI * eta), 0.01) << "eta " << eta;
    }
}

// A section model with the given steps per plate, ready for the march.
void prepared(Analysis& a, int kr1, int kr2, int kr3) {
    build_section(a, 300.0f, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f, 235.0f);
    a.KR[1] = kr1;
    a.KR[2] = kr2;
    a.KR[3] = kr3;
    SZTYWNOSC(a);
    DOKRYTYCZ(a, a.EPS0);
    for (int j = 1; j < a.NR; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;
    a.M = 1;
    for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
}

TEST(Mode, IntegrationPointCapacity) {
    {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        prepared(a, 166, 166, 166);  // 501 points: the capacity
        EXPECT_NO_THROW(FZZ(a, s.out, 10.0));
        EXPECT_EQ(s.console.str(), "");
    }
    {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        prepared(a, 166, 167, 166);  // 502 points
        try {
            FZZ(a, s.out, 10.0);
            FAIL() << "no stop";
        } catch (const Stop& stop) {
            EXPECT_EQ(stop.text(), "4444");
        }
        const std::string warning =
            "\n     UWAGA!\n     LICZBA PUNKTOW CALKOWANIA WYNOSI    502\n"
            "     NALEZY PRZYJAC CO NAJWYZEJ ROWNA 500\n\n";
        EXPECT_EQ(s.console.str(), warning);
        std::ifstream in(s.warning, std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        std::string crlf;
        for (char c : warning) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(file.str(), crlf);
        std::filesystem::remove(s.warning);
    }
}

TEST(Norma, UnitColumnsAndZeroColumnsStayZero) {
    Mat4 ZR = {{3, 0, 1, 0}, {4, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    Mat4 ZI = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    NORMA(4, ZR, ZI);
    EXPECT_DOUBLE_EQ(ZR[0][0], 0.6);
    EXPECT_DOUBLE_EQ(ZR[1][0], 0.8);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(ZR[r][1], 0.0);
        EXPECT_EQ(ZI[r][1], 0.0);
        EXPECT_DOUBLE_EQ(ZR[r][2], 1.0 / std::sqrt(8.0));
    }
}

// ---- the mode of any section, from either end of the chain -------------------------

Plate plate_of(float width, float thickness, float sig1, float sig2, int steps, float radius = 0.0f) {
    return test_sections::plate(width, thickness, steps, radius, sig1, sig2);
}

// The mode of the governing root of `s`, recovered as FZZ does it and once
// more on the chain walked from its other end, each divided by its AMAX.
void both_ends(const Section& s, std::vector<double>& forward, std::vector<double>& other, int& points) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    Sink sink;
    // The march's own root (the scan), where its characteristic matrix is singular.
    check_section(s);
    build_section(a, s);
    buckling_phase(a, sink.out, true, RootSearch::scan);
    a.M = a.MMOD[1];
    for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
    FZZ(a, sink.out, a.PMOD[1]);
    ASSERT_FALSE(a.trace.IMIN_by_least_modulus);
    points = 0;
    const auto take = [&a, &points](std::vector<double>& v) {
        v.clear();
        for (int i = 1; i <= a.NR; ++i)
            for (int p = 1; p <= a.KR[i] + 1; ++p)
                for (int m = 1; m <= kStates; ++m) v.push_back(a.mode(i, m, p) / a.AMAX);
    };
    take(forward);
    ASSERT_TRUE(mode_from_the_other_end(a, sink.out, a.PMOD[1]));
    take(other);
    points = static_cast<int>(forward.size()) / kStates;
}

TEST(Mode, FromTheOtherEndIsTheSameMode) {
    // Chains whose mode the march from either end resolves: every component
    // at every point, with the signs of the turned plates, agrees.
    Section channel;
    channel.length = 150.0f;
    for (float w : {20.0f, 70.0f, 200.0f, 70.0f, 20.0f}) channel.plates.push_back(plate_of(w, 2.0f, 1.0f, 1.0f, 10));
    channel.angles = {90.0f, 90.0f, 90.0f, 90.0f};
    channel.start = channel.end = Edge::free;
    channel.reference = 3;
    // Curved and kinked, in bending, with an unsymmetric angle-ply wall and
    // different edge codes at the two ends.
    Section mixed;
    mixed.length = 120.0f;
    mixed.plates = {plate_of(60.0f, 1.0f, -0.5f, 0.2f, 24), plate_of(80.0f, 1.0f, 0.2f, 1.0f, 32, 150.0f),
                    plate_of(50.0f, 1.0f, 1.0f, 1.0f, 20)};
    mixed.plates[2].layers = {{0.5f, 140.0E3f, 10.0E3f, 0.3f, 5.0E3f, 30.0f},
                              {0.5f, 140.0E3f, 10.0E3f, 0.3f, 5.0E3f, -60.0f}};
    mixed.angles = {60.0f, -45.0f};
    mixed.start = Edge::clamped;
    mixed.end = Edge::simple;
    mixed.reference = 2;
    for (const Section* s : {&channel, &mixed}) {
        std::vector<double> forward, other;
        int points = 0;
        both_ends(*s, forward, other, points);
        ASSERT_EQ(forward.size(), other.size());
        for (int m = 0; m < kStates; ++m) {
            double largest = 0.0;
            for (int q = 0; q < points; ++q) largest = std::max(largest, std::fabs(forward[q * kStates + m]));
            // The two marches differ by their discretisation (3e-4 of each
            // component with these steps), and on a curved plate, whose
            // position terms start at the plate's start edge, by a rotation
            // of the whole plate (6e-3 of u); a component of the wrong sign
            // would be off by twice its size.
            for (int q = 0; q < points; ++q)
                EXPECT_NEAR(other[q * kStates + m], forward[q * kStates + m], 2e-2 * largest)
                    << "component " << m + 1 << ", point " << q << " of " << s->plates.size() << " plates";
        }
    }
}

Section plate_in_bending(float sig1, float sig2) {
    Section s;
    s.length = 30.0f;
    s.plates.push_back(plate_of(200.0f, 1.0f, sig1, sig2, 20));
    s.start = s.end = Edge::symmetry;
    return s;
}

TEST(Mode, PlateInBendingWithSymmetryEdgesHasItsMode) {
    // Its buckles sit at the compressed edge and die away across the tension
    // side faster than the march from the compressed edge can follow: the
    // end-condition matrix has no eigenvalue at zero there, and the least
    // modulus took an in-plane direction without deflection ("BLAD W
    // POSTACI WYBOCZENIA").  The reversed chain marches into its buckles.
    const Outcome given = buckle(plate_in_bending(1.0f, -1.0f));
    const Outcome reversed = buckle(plate_in_bending(-1.0f, 1.0f));
    ASSERT_FALSE(given.stopped) << given.stop;
    ASSERT_FALSE(reversed.stopped) << reversed.stop;
    EXPECT_NEAR(given.buckling->load_parameter, reversed.buckling->load_parameter,
                1e-7 * reversed.buckling->load_parameter);
    const std::vector<double>& w = given.buckling->mode[0].states;
    const std::vector<double>& wr = reversed.buckling->mode[0].states;
    const int n = static_cast<int>(given.buckling->mode[0].eta.size());
    // Scaled to +1 (the thickness) at its largest deflection, at the
    // compressed edge, and turned end for end the same.
    EXPECT_NEAR(w[4 * n], 1.0, 1e-6);
    for (int p = 0; p < n; ++p) EXPECT_NEAR(w[4 * n + p], wr[4 * n + (n - 1 - p)], 1e-5) << p;
    EXPECT_NEAR(given.coefficients->ETA, reversed.coefficients->ETA, 1e-5f);
}

TEST(Mode, ACriticalLoadWithoutAModeIsKept) {
    // A strip 10 x 1, simple edges free in plane: at L = 500 it buckles in
    // its own plane, an Euler column, sigma = pi^2 E (b^2/12) / L^2 = 69.09.
    // Its mode has no deflection to scale by; the critical load stands, the
    // mode and the coefficients are absent.
    Section strip;
    strip.length = 500.0f;
    strip.plates.push_back(plate_of(10.0f, 1.0f, 1.0f, 1.0f, 20));
    strip.start = strip.end = Edge::simple;
    const Outcome o = buckle(strip);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.stop, stops::kZeroMode);
    ASSERT_TRUE(o.buckling.has_value());
    EXPECT_NEAR(*o.buckling->critical_stress, 69.09, 0.2);
    EXPECT_TRUE(o.buckling->mode.empty());
    EXPECT_FALSE(o.coefficients.has_value());
}

}  // namespace
}  // namespace sekcja
