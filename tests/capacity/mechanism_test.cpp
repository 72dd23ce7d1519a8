// Plastic folding mechanism: energy, path and its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "capacity/mechanism.hpp"
#include "output/stop.hpp"

namespace sekcja {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Box 100 x 200, length 300, wall 1, yield stress 235 (equal flanges).
MechanismGeometry box() { return make_mechanism_geometry(100.0f, 200.0f, 300.0f, 100.0f, 1.0f, 235.0f); }

int count_records(const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
}

TEST(Mechanism, EqualFlangesGiveAnUprightWebAndARisingEnergy) {
    const MechanismGeometry g = box();
    EXPECT_FLOAT_EQ(static_cast<float>(kPi / 2.0), g.fi0);
    EXPECT_EQ(g.b, g.bp);
    EXPECT_EQ(0.25f * 235.0f, g.mp);
    float previous = 0.0f;
    for (int i = 1; i <= 201; ++i) {
        const float theta = static_cast<float>(i * 0.025 * kPi / 180.0);
        const float e = ENERGRO(g, theta);
        ASSERT_TRUE(std::isfinite(e)) << "step " << i;
        EXPECT_GT(e, previous) << "step " << i;
        previous = e;
    }
}

TEST(Mechanism, PathRunsFrom005To5DegreesWithPositiveMoments) {
    const MechanismGeometry g = box();
    // With the critical end shortening b/2 the shortening ratio is tan(theta/2).
    const auto path = mechanism_path(g, g.b / 2.0f, 1.0e5f);
    ASSERT_EQ(199u, path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        const double theta = (k + 2) * 0.025 * kPi / 180.0;
        EXPECT_NEAR(std::tan(theta / 2.0), path[k].del, 2.0e-6 * std::tan(theta / 2.0)) << k;
        EXPECT_GT(path[k].m, 0.0f) << k;
    }
}

TEST(Mechanism, FirstMomentIsTheCentralDifferenceOfTheComputedEnergies) {
    const MechanismGeometry g = box();
    const float mkr = 1.0e5f;
    const float dtheta = static_cast<float>(0.025 * kPi / 180.0);
    const double moment = (static_cast<double>(ENERGRO(g, 3.0f * dtheta)) - ENERGRO(g, dtheta)) /
                          (2.0 * dtheta) / mkr;
    const auto path = mechanism_path(g, 1.0f, mkr);
    // Dropping the first energy would make this about E(3 dtheta)/(2 dtheta), far larger.
    EXPECT_NEAR(moment, path[0].m, 1.0e-3 * std::fabs(moment));
}

TEST(Mechanism, WritesOneRecordPerRotationStep) {
    auto a = make_analysis();
    a->DELKR = 0.2866252f;
    a->MKR = 6687922.0f;
    std::ostringstream results, console;
    Output out(results, console, "unused-warning-file");
    MechanismResult r;
    MECHANIZM(*a, out, 100.0f, 200.0f, 300.0f, 100.0f, 1.0f, 235.0f, r);
    EXPECT_EQ(199, count_records(results.str()));
    ASSERT_EQ(199u, r.path.size());
    EXPECT_EQ(a->DELKR, r.DELKR);
    EXPECT_EQ(std::string::npos, results.str().find("\r\n\r\n"));
    EXPECT_EQ("", console.str());
}

struct StopCase {
    const char* name;
    float l;      // column length
    float delkr;  // critical end shortening
    int min_records, max_records;
};

class MechanismStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(MechanismStop, StopsBeforeTheFirstNonFiniteRecord) {
    const StopCase c = GetParam();
    auto a = make_analysis();
    a->DELKR = c.delkr;
    a->MKR = 1.0e5f;
    std::ostringstream results, console;
    Output out(results, console, "unused-warning-file");
    MechanismResult r;
    try {
        MECHANIZM(*a, out, 100.0f, 200.0f, c.l, 100.0f, 1.0f, 235.0f, r);
        FAIL() << "no stop";
    } catch (const Stop& s) {
        EXPECT_EQ(stops::kMechanism, s.text());
    }
    const std::string text = results.str();
    const int n = count_records(text);
    // The returned path holds exactly the records written before the stop.
    EXPECT_EQ(static_cast<std::size_t>(n), r.path.size());
    EXPECT_GE(n, c.min_records);
    EXPECT_LE(n, c.max_records);
    EXPECT_EQ(std::string::npos, text.find("nan"));
    EXPECT_EQ(std::string::npos, text.find("inf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MechanismStop,
    ::testing::Values(
        // No limit state was reached: nothing to normalise by.
        StopCase{"ZeroCriticalShortening", 300.0f, 0.0f, 0, 0},
        // A web 20 times the length: the fold closes (arccos argument
        // 1 - 40 sin(theta) below -1) past about 2.87 degrees.
        StopCase{"WebMuchWiderThanLong", 10.0f, 1.0f, 100, 120}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sekcja
