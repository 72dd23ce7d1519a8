// Limit state by effective width: the amplitude search and the moment-ratio
// stepping on small sections whose outcome follows by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "capacity/ultimate.hpp"
#include "output/stop.hpp"

namespace sekcja {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(text.size(), start) << "unterminated record";
    return out;
}

TEST(Falsi3, RefinesTheFirstSignChangeOfTheScan) {
    bool found = false;
    float root = -1.0f;
    // Two roots (1.26 and 3); the scan must stop at the first.
    auto f = [](float x) { return (x * x * x - 2.0f) * (x - 3.0f); };
    FALSI3(f, 0.0f, 10.0f, 0.5f, 1.0e-5f, found, root);
    EXPECT_TRUE(found);
    EXPECT_NEAR(std::cbrt(2.0), root, 1.0e-4);
}

TEST(Falsi3, ZeroCountsAsPositiveAndAnImmediateRootIsTheLeftEnd) {
    // f(1) = 0 is "positive" and f(1.25) < 0: the bracket is [1, 1.25] and the
    // first correction is zero, so the root is the left end itself.
    bool found = false;
    float root = -1.0f;
    FALSI3([](float x) { return 1.0f - x; }, 1.0f, 5.0f, 0.25f, 1.0e-4f, found, root);
    EXPECT_TRUE(found);
    EXPECT_EQ(1.0f, root);
}

TEST(Falsi3, NoSignChangeUpToTheEndOfTheScan) {
    bool found = true;
    float root = -1.0f;
    FALSI3([](float x) { return 1.0f + x * x; }, 0.0f, 2.0f, 0.1f, 1.0e-4f, found, root);
    EXPECT_FALSE(found);
    EXPECT_EQ(0.0f, root);
}

TEST(EquilibriumFunction, VanishesOnThePerfectSectionPath) {
    EquilibriumState s;
    s.MMKR = 1.5f;
    s.A1A1111 = 8.0f;
    // MMKR = 1 + x^2/A1A1111  ->  x = 2
    EXPECT_FLOAT_EQ(0.0f, F(s, 2.0f));
    EXPECT_GT(F(s, 1.9f), 0.0f);
    EXPECT_LT(F(s, 2.1f), 0.0f);
}

// A square box, sigma_kr = E*EPSX = 100.
struct Ultimate : ::testing::Test {
    std::unique_ptr<Analysis> a = make_analysis();
    std::ostringstream results, console;
    Output out{results, console, "unused-warning-file"};
    CapacityResult cap;

    void SetUp() override {
        a->A = 100.0f;
        a->B = 100.0f;
        a->HA = 1.0f;
        a->HB = 1.0f;
        a->E = 1000.0f;
        a->EPSX = 0.1f;
        a->SIGY = 150.0f;
        a->A1A0 = 0.0f;
        a->A1A1111 = 1.0f;
        a->ETA = 0.75f;
    }

    std::string stop_text() {
        try {
            SZEROKOSC(*a, out, cap);
        } catch (const Stop& s) {
            return s.text();
        }
        ADD_FAILURE() << "no stop";
        return "";
    }
};

TEST_F(Ultimate, WithoutStiffnessLossTheFlangeYieldsAtSigyOverSigmaKr) {
    // A1A0 = 0: the stiffness ratio stays 1, the effective width is the full
    // flange and the extreme-fibre stress is MMKR*sigma_kr, so the limit
    // state is the first step with MMKR >= 1.5, and DEL equals MMKR.
    SZEROKOSC(*a, out, cap);
    const auto rec = lines(results.str());
    ASSERT_EQ(4u, rec.size());
    EXPECT_EQ(format_record({100.0f}), rec[0] + "\r\n");
    EXPECT_EQ(format_record({0.75f}), rec[1] + "\r\n");
    EXPECT_EQ("", rec[3]);
    const Trace& t = a->trace;
    EXPECT_TRUE(t.limit_reached);
    EXPECT_GE(t.MMKR_limit, 1.5f);
    EXPECT_LT(t.MMKR_limit, 1.5f + 2.0e-4f);
    EXPECT_GE(t.SIG_limit, a->SIGY);
    EXPECT_EQ(t.MMKR_limit, t.DEL_limit);
    EXPECT_EQ(format_record({t.MMKR_limit, t.DEL_limit}), rec[2] + "\r\n");
    EXPECT_NEAR(std::sqrt((t.MMKR_limit - 1.0) * 1.0), t.X_limit, 1.0e-4);
    // Steps of 0.0001 from 1.00001.
    EXPECT_NEAR(5000, t.MMKR_steps, 2);
    EXPECT_EQ(a->EPSX, a->EPSXGR);
    // Io = (1/3 + 1)*B^2*(H*A)/2, Mkr = sigma_kr*Io*2/B.
    EXPECT_FLOAT_EQ(100.0f * 100.0f * 100.0f * (4.0f / 3.0f) / 2.0f, t.Io);
    EXPECT_FLOAT_EQ(100.0f * t.Io * 2.0f / 100.0f, a->MKRGR);
    EXPECT_EQ("", console.str());
    // The typed result says the same, and the elastic branch ends at the limit state.
    ASSERT_TRUE(cap.limit.has_value());
    EXPECT_EQ(t.MMKR_limit, cap.limit->moment_ratio);
    EXPECT_EQ(t.DEL_limit, cap.limit->shortening_ratio);
    EXPECT_EQ(100.0f, cap.critical_stress);
    EXPECT_EQ(t.Io, cap.Io);
    ASSERT_EQ(201u, cap.elastic_path.size());
    EXPECT_EQ(1.0f, cap.elastic_path.front().moment_ratio);
    EXPECT_EQ(t.DEL_limit, cap.elastic_path.back().shortening_ratio);
}

TEST_F(Ultimate, CriticalMomentEqualToTheYieldMomentStillProceeds) {
    a->A = 2.0f;
    a->B = 2.0f;
    a->E = 2.0f;
    a->EPSX = 0.5f;
    a->SIGY = 1.0f;
    SZEROKOSC(*a, out, cap);
    ASSERT_EQ(1.0f, a->trace.Mkr / a->trace.My);
    // sigma_kr = SIGY: already the first step is at the limit state.
    EXPECT_EQ(1, a->trace.MMKR_steps);
    EXPECT_EQ(4u, lines(results.str()).size());
    EXPECT_EQ(0.5f, a->EPSXGR);
    EXPECT_EQ(a->trace.Mkr, a->MKRGR);
}

TEST_F(Ultimate, CriticalMomentAboveTheYieldMomentStopsAfterTheCriticalStress) {
    a->SIGY = 99.0f;
    EXPECT_EQ(stops::kMkrAboveMy, stop_text());
    EXPECT_EQ(format_record({100.0f}), results.str());
    EXPECT_EQ(0.0f, a->EPSXGR);
    EXPECT_EQ(0.0f, a->MKRGR);
}

TEST_F(Ultimate, NonPositiveEffectiveWidthShowsTheMessageThenStops) {
    // Stiffness ratio 1/(X^2*MMKR*A1A0/2 + 1) ~ 1/6 at the first step: the
    // effective width of a square box is gone below 1/2.
    a->A1A0 = 1.0e6f;
    EXPECT_EQ(stops::kKapa, stop_text());
    EXPECT_EQ("\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n", console.str());
    EXPECT_EQ(format_record({100.0f}), results.str());
    EXPECT_EQ(1, a->trace.MMKR_steps);
}

TEST_F(Ultimate, NegativeQuarticRatioHasNoEquilibriumAmplitude) {
    a->A1A1111 = -1.0f;
    EXPECT_EQ(stops::kMinimum, stop_text());
    EXPECT_EQ(format_record({100.0f}), results.str());
}

TEST_F(Ultimate, NonFiniteStressStops) {
    a->HA = 0.0f;  // no flange: alpha and the effective width are undefined
    EXPECT_EQ(stops::kUltimate, stop_text());
    EXPECT_EQ("", console.str());
}

}  // namespace
}  // namespace sekcja
