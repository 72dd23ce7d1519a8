// Simpson integration and the post-buckling coefficients of a mode whose
// integrals are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/sekcja.hpp"
#include "output/stop.hpp"
#include "postbuckling/coefficients.hpp"
#include "../buckling/test_sections.hpp"

namespace sekcja {
namespace {

constexpr double kPi = 3.14159265358979323846;

float simpson(float lo, float hi, int n, const std::function<double(double)>& f) {
    std::vector<float> v(n + 1, 0.0f);
    for (int p = 1; p <= n; ++p) v[p] = static_cast<float>(f(lo + (hi - lo) * (p - 1) / (n - 1)));
    float res = -1.0f;
    CALKA(lo, hi, n, v.data(), res);
    return res;
}

struct CalkaCase {
    float lo, hi;
    int n;
    double (*f)(double);
    double exact;
};

TEST(Calka, ExactForCubicsOnAnyInterval) {
    const CalkaCase cases[] = {
        {0.0f, 1.0f, 3, [](double x) { return x * x * x; }, 0.25},
        {-1.0f, 2.0f, 41, [](double x) { return x * x * x - 2.0 * x + 1.0; }, 3.75 - 3.0 + 3.0},
        {0.5f, 2.5f, 11, [](double x) { return 3.0 * x * x; }, 2.5 * 2.5 * 2.5 - 0.125},
        {0.0f, 0.5f, 21, [](double) { return 1.0; }, 0.5},
        {-3.0f, -1.0f, 5, [](double x) { return 4.0 * x * x * x + x; }, (1.0 - 81.0) + (0.5 - 4.5)},
    };
    for (const CalkaCase& c : cases)
        EXPECT_NEAR(c.exact, simpson(c.lo, c.hi, c.n, c.f), 2.0e-6 * std::fabs(c.exact) + 1.0e-6)
            << "[" << c.lo << ", " << c.hi << "] n=" << c.n;
}

TEST(Calka, ThreePointsWeighOneFourOne) {
    const float f[] = {0.0f, 1.0f, 2.0f, 7.0f};  // slot 0 unused
    float res = 0.0f;
    CALKA(0.0f, 2.0f, 3, f, res);
    EXPECT_FLOAT_EQ(16.0f / 3.0f, res);
}

TEST(Calka, AllOnesGiveTheIntervalLength) {
    std::vector<float> ones(42, 1.0f);
    for (int n : {3, 5, 21, 41}) {
        float res = 0.0f;
        CALKA(0.25f, 1.75f, n, ones.data(), res);
        EXPECT_FLOAT_EQ(1.5f, res) << n;
    }
}

// One plate of width 100, thickness 1, length 300, stiffness with
// rho = 0.3, so S = (1 - 0.3*0.3)*1 = 0.91; lambda = 2, critical load 10,
// unit strain 1e-4.  The mode is w = sin(pi*eta), u = 0.5 cos(pi*eta),
// v = 0.2, tabulated at the KR+1 points of ETA1..ETA2.
struct Coefficients : ::testing::Test {
    std::unique_ptr<Analysis> a = make_analysis();
    static constexpr double BP = 100.0, L = 300.0, S = 0.91, LAM = 2.0, P = 10.0, EPS0 = 1.0e-4;

    void SetUp() override { plate(1, 20, 0.0f, 1.0f); }

    void plate(int i, int kr, float eta1, float eta2) {
        a->NR = i;
        a->KR[i] = kr;
        a->ETA1[i] = eta1;
        a->ETA2[i] = eta2;
        a->SIG1[i] = 1.0f;
        a->SIG2[i] = 1.0f;
        a->BP[i] = static_cast<float>(BP);
        a->HP[i] = 1.0f;
        a->ABD[i][1][1] = 1.0;
        a->ABD[i][1][2] = 0.3;
        a->ABD[i][2][2] = 1.0;
        a->LAMMOD[i][1] = static_cast<float>(LAM);
        a->L = static_cast<float>(L);
        a->EPS0 = static_cast<float>(EPS0);
        a->PMOD[1] = P;
        for (int p = 1; p <= kr + 1 && p <= kMaxPlatePoints; ++p) {
            const double eta = eta1 + (eta2 - eta1) * (p - 1) / kr;
            a->W1[i][p][1] = static_cast<float>(std::sin(kPi * eta));
            a->U1[i][p][1] = static_cast<float>(0.5 * std::cos(kPi * eta));
            a->V1[i][p][1] = 0.2f;
        }
    }

    std::string stop_text(void (*coefficients)(Analysis&) = WSPOL) {
        try {
            coefficients(*a);
        } catch (const Stop& s) {
            return s.text();
        }
        return "(no stop)";
    }
};

TEST_F(Coefficients, SineModeOverTheWholeAndHalfThePlate) {
    struct Case {
        float eta2;
        double w4, uvw2;  // integrals of w^4 and of u^2 + v^2 + w^2 over 0..eta2
    };
    const Case cases[] = {{1.0f, 3.0 / 8.0, 0.5 + 0.125 + 0.04}, {0.5f, 3.0 / 16.0, 0.25 + 0.0625 + 0.02}};
    for (const Case& c : cases) {
        SetUp();
        plate(1, 20, 0.0f, c.eta2);
        WSPOL(*a);
        const double A0 = P * P * EPS0 * EPS0 * S * L * BP * c.eta2;
        const double A1 = LAM * LAM * S * P * EPS0 * L / 2.0 * c.uvw2 / BP;
        const double A1111 = std::pow(LAM, 4) * S * L / (8.0 * BP * BP * BP) * c.w4;
        const double B1111 = A1111 - A1 * A1 / (2.0 * A0);
        const double rel = 2.0e-5;  // Simpson error of sin^4 with 20 steps, and single rounding
        EXPECT_NEAR(A0, a->A0, rel * A0) << c.eta2;
        EXPECT_NEAR(A1, a->A1, rel * A1) << c.eta2;
        EXPECT_NEAR(A1111, a->A1111, rel * A1111) << c.eta2;
        EXPECT_NEAR(B1111, a->B1111, 1.0e-4 * std::fabs(B1111)) << c.eta2;
        EXPECT_NEAR(A1 / A0, a->A1A0, 1.0e-4 * A1 / A0) << c.eta2;
        EXPECT_NEAR(A1 / A1111, a->A1A1111, 1.0e-4 * A1 / A1111) << c.eta2;
        EXPECT_NEAR(1.0 / (1.0 + A1 * A1 / (2.0 * A0 * B1111)), a->ETA, 1.0e-4) << c.eta2;
    }
}

TEST_F(Coefficients, PrebucklingStressIsTakenAtTheMiddleOfEachStep) {
    // s at point p is the linear stress at (p - 1/2)/KR of the 0..1 coordinate,
    // so over the points of ETA1..ETA2 it is c - 2*eta/(ETA2 - ETA1) with
    // c = 1 - 1/KR for SIG1 = 1, SIG2 = -1.  Simpson is exact for s^2.
    const double c = 1.0 - 1.0 / 20.0;
    struct Case {
        float eta2, sig2;
        double s2;  // integral of s^2 over 0..eta2
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0},
        {0.5f, 1.0f, 0.5},
        {1.0f, -1.0f, c * c - 2.0 * c + 4.0 / 3.0},
        {0.5f, -1.0f, (c * c * c - (c - 2.0) * (c - 2.0) * (c - 2.0)) / 12.0},
    };
    for (const Case& k : cases) {
        SetUp();
        plate(1, 20, 0.0f, k.eta2);
        a->SIG2[1] = k.sig2;
        WSPOL(*a);
        const double A0 = P * P * EPS0 * EPS0 * S * L * BP * k.s2;
        EXPECT_NEAR(A0, a->A0, 2.0e-6 * A0) << k.eta2 << " " << k.sig2;
    }
}

TEST_F(Coefficients, PlatesAddUp) {
    plate(1, 20, 0.0f, 1.0f);
    WSPOL(*a);
    const float A0 = a->A0, A1 = a->A1, A1111 = a->A1111;
    plate(2, 40, 0.0f, 1.0f);
    WSPOL(*a);
    EXPECT_NEAR(2.0 * A0, a->A0, 1.0e-5 * A0);
    EXPECT_NEAR(2.0 * A1, a->A1, 1.0e-5 * A1);
    EXPECT_NEAR(2.0 * A1111, a->A1111, 1.0e-5 * A1111);
    EXPECT_NEAR(a->A1 / a->A0, A1 / A0, 1.0e-5 * A1 / A0);
}

struct StopCase {
    const char* name;
    void (*change)(Analysis&);
    const char* text;
};

class CoefficientStops : public Coefficients, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CoefficientStops, LeaveTheResultsUntouched) {
    plate(2, 20, 0.0f, 1.0f);
    a->A0 = a->A1A0 = a->A1A1111 = a->ETA = -7.0f;
    GetParam().change(*a);
    EXPECT_EQ(GetParam().text, stop_text());
    EXPECT_EQ(-7.0f, a->A0);
    EXPECT_EQ(-7.0f, a->A1A0);
    EXPECT_EQ(-7.0f, a->A1A1111);
    EXPECT_EQ(-7.0f, a->ETA);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoefficientStops,
    ::testing::Values(
        StopCase{"EvenPointCountOnTheSecondPlate", [](Analysis& a) { a.KR[2] = 21; }, stops::kOddPoints},
        StopCase{"EvenPointCountBeyondTheTables", [](Analysis& a) { a.KR[2] = 41; }, stops::kOddPoints},
        StopCase{"MorePointsThanTheTablesHold", [](Analysis& a) { a.KR[2] = 42; }, stops::kCoefficients},
        StopCase{"ZeroCriticalLoad", [](Analysis& a) { a.PMOD[1] = 0.0; }, stops::kCoefficients},
        StopCase{"NoDeflection",
                 [](Analysis& a) {
                     for (int i = 1; i <= 2; ++i)
                         for (int p = 1; p <= kMaxPlatePoints; ++p) a.W1[i][p][1] = 0.0f;
                 },
                 stops::kCoefficients}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the coefficients for any section -------------------------------------------

TEST_F(Coefficients, AnySectionUniformStressGivesTheClosedForm) {
    // Uniform stress: A1^2/(2 A0 A1111) = (integral of q^2)^2 / (integral of q^4)
    // with q^2 = u^2 + v^2 + w^2 = 0.29 + 0.75 sin^2(pi eta), whatever the
    // modelled part of the half-wave.  The mode is scaled so that its mean
    // square displacement is the square of the wall thickness (1 here):
    // q^2 times eta2 / (integral of q^2).
    struct Case {
        float eta2;
        double q2, q4;  // integrals of q^2 and q^4 over 0..eta2
    };
    const Case cases[] = {{1.0f, 0.665, 0.0841 + 0.2175 + 0.5625 * 0.375},
                          {0.5f, 0.3325, (0.0841 + 0.2175 + 0.5625 * 0.375) / 2.0}};
    for (const Case& c : cases) {
        SetUp();
        plate(1, 20, 0.0f, c.eta2);
        section_coefficients(*a);
        const double k2 = LAM * LAM / (BP * BP);
        const double scale = c.eta2 / c.q2;
        const double A0 = P * P * EPS0 * EPS0 * S * L * BP * c.eta2;
        const double A1 = P * EPS0 * S * L * BP * k2 / 2.0 * c.q2 * scale;
        const double A1111 = S * L * BP * k2 * k2 / 8.0 * c.q4 * scale * scale;
        const double rel = 2.0e-5;
        EXPECT_NEAR(A0, a->A0, rel * A0) << c.eta2;
        EXPECT_NEAR(A1, a->A1, rel * A1) << c.eta2;
        EXPECT_NEAR(A1111, a->A1111, rel * A1111) << c.eta2;
        EXPECT_NEAR(A1111 - A1 * A1 / (2.0 * A0), a->B1111, 1.0e-4 * A1111) << c.eta2;
        EXPECT_NEAR(1.0 - c.q2 * c.q2 / (c.eta2 * c.q4), a->ETA, 1.0e-5) << c.eta2;
    }
}

TEST_F(Coefficients, AnySectionTakesTheStressAtThePointsOfThePart) {
    // SIG1 = 1, SIG2 = -1 over the part 0..0.5: s = 1 - 2 eta there, and the
    // integral of s^2 is 1/6 (the box's own formula, half a step off over the
    // 0..1 coordinate, gives (c^3 - (c-2)^3)/12 with c = 1 - 1/20 instead).
    plate(1, 20, 0.0f, 0.5f);
    a->SIG2[1] = -1.0f;
    section_coefficients(*a);
    const double A0 = P * P * EPS0 * EPS0 * S * L * BP / 6.0;
    EXPECT_NEAR(A0, a->A0, 1.0e-6 * A0);
}

TEST_F(Coefficients, AnySectionEtaIsZeroWhenTheModeShortensLikeTheLoad) {
    // An Euler column: the mode shortens every fibre alike (u^2 + v^2 + w^2
    // the same everywhere), as the uniform pre-buckling strain does, so the
    // column carries no more load after buckling.  The box's own formula,
    // with w alone in the quartic term, gives a negative ratio for it.
    for (int p = 1; p <= 21; ++p) {
        const double eta = (p - 1) / 20.0;
        a->W1[1][p][1] = static_cast<float>(std::sin(kPi * eta));
        a->V1[1][p][1] = static_cast<float>(std::cos(kPi * eta));
        a->U1[1][p][1] = 0.0f;
    }
    section_coefficients(*a);
    EXPECT_GE(a->ETA, 0.0f);
    EXPECT_LT(a->ETA, 1.0e-6f);
    WSPOL(*a);
    EXPECT_LT(a->ETA, 0.0f);
}

TEST_F(Coefficients, AnySectionEtaStaysWithinZeroAndOne) {
    // Modes of every shape on two plates in bending: B1111 >= 0 and
    // 0 <= ETA <= 1 by construction (Cauchy-Schwarz on the Simpson sums).
    plate(1, 20, 0.0f, 1.0f);
    plate(2, 8, 0.25f, 0.75f);
    a->SIG1[1] = 1.0f;
    a->SIG2[1] = -0.5f;
    a->SIG1[2] = -2.0f;
    a->SIG2[2] = 3.0f;
    for (int shape = 0; shape < 50; ++shape) {
        for (int i = 1; i <= 2; ++i)
            for (int p = 1; p <= a->KR[i] + 1; ++p) {
                const double t = shape * 0.37 + i * 1.3 + p * 0.21;
                a->U1[i][p][1] = static_cast<float>(std::sin(3.0 * t) * (shape % 3));
                a->V1[i][p][1] = static_cast<float>(std::cos(5.0 * t) * (shape % 5));
                a->W1[i][p][1] = static_cast<float>(std::sin(7.0 * t + shape));
            }
        section_coefficients(*a);
        EXPECT_GE(a->B1111, 0.0f) << shape;
        EXPECT_GE(a->ETA, 0.0f) << shape;
        EXPECT_LE(a->ETA, 1.0f) << shape;
        EXPECT_NEAR(a->ETA, a->B1111 / a->A1111, 1.0e-5) << shape;
    }
}

TEST_F(Coefficients, AnySectionAmplitudeDoesNotDependOnTheTablesScale) {
    // The tables carry the mode at whatever scale the buckling stage left
    // (its largest deflection at the first plate's thickness); the
    // coefficients measure the amplitude by the section's own mean
    // thickness, so three times the tables, or the plates in the other
    // order, give the same values.
    plate(2, 8, 0.0f, 1.0f);
    a->HP[2] = 3.0f;
    section_coefficients(*a);
    const float A0 = a->A0, A1 = a->A1, A1111 = a->A1111, B1111 = a->B1111;
    for (int i = 1; i <= 2; ++i)
        for (int p = 1; p <= a->KR[i] + 1; ++p) {
            a->U1[i][p][1] *= 3.0f;
            a->V1[i][p][1] *= 3.0f;
            a->W1[i][p][1] *= 3.0f;
        }
    section_coefficients(*a);
    EXPECT_NEAR(A0, a->A0, 1.0e-6 * A0);
    EXPECT_NEAR(A1, a->A1, 1.0e-6 * A1);
    EXPECT_NEAR(A1111, a->A1111, 1.0e-6 * A1111);
    EXPECT_NEAR(B1111, a->B1111, 1.0e-5 * A1111);
}

class AnySectionStops : public Coefficients, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AnySectionStops, LeaveTheResultsUntouched) {
    plate(2, 20, 0.0f, 1.0f);
    a->A0 = a->A1A0 = a->A1A1111 = a->ETA = -7.0f;
    GetParam().change(*a);
    EXPECT_EQ(GetParam().text, stop_text(section_coefficients));
    EXPECT_EQ(-7.0f, a->A0);
    EXPECT_EQ(-7.0f, a->ETA);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnySectionStops,
    ::testing::Values(
        StopCase{"EvenPointCount", [](Analysis& a) { a.KR[2] = 21; }, stops::kOddPoints},
        StopCase{"ZeroCriticalLoad", [](Analysis& a) { a.PMOD[1] = 0.0; }, stops::kCoefficients},
        StopCase{"NoDisplacement",
                 [](Analysis& a) {
                     for (int i = 1; i <= 2; ++i)
                         for (int p = 1; p <= kMaxPlatePoints; ++p)
                             a.U1[i][p][1] = a.V1[i][p][1] = a.W1[i][p][1] = 0.0f;
                 },
                 stops::kCoefficients},
        StopCase{"NotANumberInTheMode", [](Analysis& a) { a.V1[2][7][1] = NAN; }, stops::kCoefficients},
        StopCase{"InfiniteMode", [](Analysis& a) { a.W1[1][3][1] = INFINITY; }, stops::kCoefficients}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- through buckle(): physics and invariance ---------------------------------------

Plate steel_plate(float width, float thickness, float sig1, float sig2, int steps, float eta1 = 0.0f,
                  float eta2 = 1.0f) {
    Plate p = test_sections::plate(width, thickness, steps, 0.0f, sig1, sig2);
    p.eta1 = eta1;
    p.eta2 = eta2;
    return p;
}

Section lipped_channel(float L) {
    Section s;
    s.length = L;
    const float widths[] = {20.0f, 70.0f, 200.0f, 70.0f, 20.0f};
    const int steps[] = {4, 8, 20, 8, 4};
    for (int i = 0; i < 5; ++i) s.plates.push_back(steel_plate(widths[i], 2.0f, 1.0f, 1.0f, steps[i]));
    s.angles = {90.0f, 90.0f, 90.0f, 90.0f};
    s.start = s.end = Edge::free;
    s.reference = 3;
    return s;
}

float eta_of(const Section& s) {
    const Outcome o = buckle(s);
    EXPECT_FALSE(o.stopped) << o.stop;
    return o.coefficients ? o.coefficients->ETA : NAN;
}

TEST(AnySectionCoefficients, ModesThatMoveTheFoldLines) {
    // A lipped channel 200 x 70 x 20 x 2 in compression.  With w alone in the
    // quartic term its ETA was -0.055 at 900 mm (distortional), -2.27 at
    // 3000 and -0.58 at 10 000 (global), with status 0.  The member's
    // flexural mode at 10 000 mm shortens every fibre almost alike: an Euler
    // column, ETA about 0.
    const struct {
        float L, lo, hi;
    } cases[] = {{150.0f, 0.6f, 0.75f}, {900.0f, 0.2f, 0.5f}, {3000.0f, 0.1f, 0.5f}, {10000.0f, 0.0f, 1e-5f}};
    for (const auto& c : cases) {
        const float eta = eta_of(lipped_channel(c.L));
        EXPECT_GE(eta, c.lo) << c.L;
        EXPECT_LE(eta, c.hi) << c.L;
    }
}

TEST(AnySectionCoefficients, EulerColumns) {
    // A strip 10 x 1 with free edges buckles out of its plane as an Euler
    // column, sigma = pi^2 E t^2 / (12 L^2); a [0/90] strip with simple edges
    // buckles in its plane (its ETA was inf, with status 0).  Both shorten
    // every fibre alike: ETA about 0.
    Section free_strip;
    free_strip.length = 500.0f;
    free_strip.plates.push_back(steel_plate(10.0f, 1.0f, 1.0f, 1.0f, 20));
    free_strip.start = free_strip.end = Edge::free;
    free_strip.window = {0.0f, 0.01f, 1.0E-5f, 1.0E-12f};
    const Outcome o = buckle(free_strip);
    ASSERT_FALSE(o.stopped) << o.stop;
    const double euler = M_PI * M_PI * 2.1E5 / (12.0 * 500.0 * 500.0);
    EXPECT_NEAR(*o.buckling->critical_stress, euler, 1e-3 * euler);
    EXPECT_LT(o.coefficients->ETA, 1e-6f);
    EXPECT_GE(o.coefficients->ETA, 0.0f);

    Section cross_ply;
    cross_ply.length = 500.0f;
    Plate p;
    p.width = 10.0f;
    p.thickness = 1.0f;
    for (float angle : {0.0f, 90.0f}) p.layers.push_back({0.5f, 140.0E3f, 10.0E3f, 0.3f, 5.0E3f, angle});
    cross_ply.plates.push_back(p);
    cross_ply.start = cross_ply.end = Edge::simple;
    const float eta = eta_of(cross_ply);
    EXPECT_GE(eta, 0.0f);
    EXPECT_LT(eta, 1e-6f);
}

TEST(AnySectionCoefficients, PlateInBendingReversedOrSplit) {
    // A simply supported plate in in-plane bending, L = 66.7: as given,
    // reversed and split in two parts.  The stress taken half a step off over
    // the whole plate gave ETA 0.8601, 0.8107 and 0.9751.
    const auto plate_section = [](std::vector<Plate> plates) {
        Section s;
        s.length = 66.7f;
        s.plates = std::move(plates);
        s.angles.assign(s.plates.size() - 1, 0.0f);
        s.start = s.end = Edge::simple;
        return s;
    };
    const float given = eta_of(plate_section({steel_plate(100.0f, 1.0f, 1.0f, -1.0f, 40)}));
    const float reversed = eta_of(plate_section({steel_plate(100.0f, 1.0f, -1.0f, 1.0f, 40)}));
    const float split = eta_of(plate_section({steel_plate(100.0f, 1.0f, 1.0f, -1.0f, 20, 0.0f, 0.5f),
                                              steel_plate(100.0f, 1.0f, 1.0f, -1.0f, 20, 0.5f, 1.0f)}));
    EXPECT_NEAR(reversed, given, 1e-5f);
    EXPECT_NEAR(split, given, 1e-5f);
    EXPECT_GT(given, 0.8f);
    EXPECT_LT(given, 0.9f);
}

TEST(AnySectionCoefficients, TheBoxLocalModeKeepsItsRatio) {
    // The box buckles locally: its own formula (w alone, the stress half a
    // step off) and the formula for any section agree within 2 %.
    for (float L : {100.0f, 300.0f}) {
        const Deck d = test_sections::steel_box_deck(L);
        auto a = make_analysis();
        std::ostringstream results, console;
        Output out(results, console, "unused-warning-file");
        const Outcome column = analyse_column(*a, out, d);
        const float eta = eta_of(box_section(L, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f));
        EXPECT_NEAR(eta, column.coefficients->ETA, 0.02f * column.coefficients->ETA) << L;
    }
}

}  // namespace
}  // namespace sekcja
