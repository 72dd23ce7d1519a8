// Simpson integration and the post-buckling coefficients of a mode whose
// integrals are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "output/stop.hpp"
#include "postbuckling/coefficients.hpp"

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

    std::string stop_text() {
        try {
            WSPOL(*a);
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

}  // namespace
}  // namespace sekcja
