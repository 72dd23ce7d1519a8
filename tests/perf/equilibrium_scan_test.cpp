// The skipping amplitude scan against the full scan, point for point: the same
// bracket (both ends and both values, to the bit) and the same refined root
// on random equilibrium functions, on scans that start below and above the
// root, cross binade boundaries, end at XKON next to the root, hit a value of
// exactly zero or a value whose sign the rounding of F decides, or use steps
// that round with ties; and the cases the skipping
// does not apply to (negative A1A1111, an imperfection X0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "capacity/ultimate.hpp"

namespace sekcja {
namespace {

std::uint32_t bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

struct Case {
    EquilibriumState s;
    float XPOCZ, XKON, XKROK;
};

std::string describe(const Case& c) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "MMKR=%.9g A1A1111=%.9g X0=%.9g XPOCZ=%.9g XKON=%.9g XKROK=%.9g", c.s.MMKR,
                  c.s.A1A1111, c.s.X0, c.XPOCZ, c.XKON, c.XKROK);
    return buf;
}

void expect_same(const Case& c) {
    SCOPED_TRACE(describe(c));
    const auto f = [&c](float x) { return F(c.s, x); };
    const Falsi3Bracket full = falsi3_scan(f, c.XPOCZ, c.XKON, c.XKROK);
    const Falsi3Bracket fast = equilibrium_scan(c.s, c.XPOCZ, c.XKON, c.XKROK);
    ASSERT_EQ(full.found, fast.found);
    EXPECT_EQ(bits(full.x1), bits(fast.x1));
    EXPECT_EQ(bits(full.f1), bits(fast.f1));
    EXPECT_EQ(bits(full.x2), bits(fast.x2));
    EXPECT_EQ(bits(full.f2), bits(fast.f2));
    bool found_full = false, found_fast = true;
    float root_full = -1.0f, root_fast = -2.0f;
    FALSI3(f, c.XPOCZ, c.XKON, c.XKROK, 1.0E-4f, found_full, root_full);
    equilibrium_root(c.s, c.XPOCZ, c.XKON, c.XKROK, 1.0E-4f, found_fast, root_fast);
    EXPECT_EQ(found_full, found_fast);
    EXPECT_EQ(bits(root_full), bits(root_fast));
}

// The exact root of MMKR = 1 + x^2/A1A1111.
float path_root(const EquilibriumState& s) {
    const double r = (static_cast<double>(s.MMKR) - 1.0) * static_cast<double>(s.A1A1111);
    return r > 0.0 ? static_cast<float>(std::sqrt(r)) : 0.0f;
}

TEST(EquilibriumScan, SkippingGivesTheBracketOfTheFullScan) {
    std::mt19937 rng(7u);
    auto uniform = [&rng](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    auto log_uniform = [&](double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); };
    long full_points = 0;
    int adverse = 0;
    for (int n = 0; n < 3000; ++n) {
        Case c;
        c.s.X0 = 0.0f;
        c.s.A1A0 = 0.1f;
        c.s.A1A1111 = static_cast<float>(log_uniform(1.0E-2, 1.0E3));
        c.s.MMKR = static_cast<float>(1.0 + log_uniform(1.0E-6, 50.0));
        c.XKON = 100.5f;
        c.XKROK = 0.0001f;
        const float root = path_root(c.s);
        switch (n % 8) {
            case 0:  // the first step of the moment-ratio loop
                c.XPOCZ = 1.0E-7f;
                c.s.MMKR = static_cast<float>(1.0 + log_uniform(1.0E-6, 1.0E-3));
                break;
            case 1:  // a later step: from 0.8 of the previous amplitude
            case 2:
                c.XPOCZ = 0.8f * static_cast<float>(root * uniform(0.97, 1.0));
                break;
            case 3:  // a scan that starts just below a power of two
                c.XPOCZ = std::ldexp(1.0f, std::ilogb(root)) - c.XKROK * static_cast<float>(uniform(1, 60));
                break;
            case 4:  // already past the root: the scan runs to XKON
                c.XPOCZ = root * 1.01f + 0.01f;
                c.XKON = c.XPOCZ + static_cast<float>(uniform(0.0, 3.0));
                break;
            case 5:  // XKON next to the root, on either side
                c.XPOCZ = 0.8f * root;
                c.XKON = root + static_cast<float>(uniform(-3.0E-4, 3.0E-4));
                break;
            case 6:  // steps that round with ties in some binades (on amplitudes
                     // below 2, where the step still moves), and coarse steps
                if (n % 16 == 6) {
                    c.XKROK = 3.0f * 0x1p-24f;
                    c.s.A1A1111 = static_cast<float>(log_uniform(1.0E-2, 2.0));
                    c.s.MMKR = static_cast<float>(1.0 + log_uniform(1.0E-6, 1.0));
                } else {
                    c.XKROK = static_cast<float>(uniform(1.0E-4, 0.3));
                }
                c.XPOCZ = path_root(c.s) - c.XKROK * static_cast<float>(uniform(0.0, 20000.0));
                if (!(c.XPOCZ > 0.0f)) c.XPOCZ = 1.0E-7f;
                break;
            default: {
                c.XPOCZ = 0.8f * root;
                float x = c.XPOCZ;
                const long k = static_cast<long>((root - c.XPOCZ) / c.XKROK);
                for (long i = 0; i < k; ++i) x = x + c.XKROK;
                EquilibriumState z = c.s;
                z.MMKR = 0.0f;
                if (n % 16 == 7) {
                    // A scan point where F is exactly zero (counts as positive).
                    c.s.MMKR = -F(z, x);
                } else {
                    // A point near the root where the rounding of F lifts
                    // (v*x)/x a unit above v = x*x/A1A1111 + 1, and MMKR = v:
                    // F is negative there although v is not below MMKR.
                    c.s.MMKR = -F(z, x);
                    for (int i = 0; i < 100000; ++i) {
                        const float v = x * x / c.s.A1A1111 + 1.0f;
                        if (-F(z, x) > v) {
                            c.s.MMKR = v;
                            ++adverse;
                            break;
                        }
                        x = x + c.XKROK;
                    }
                }
                break;
            }
        }
        const float end = path_root(c.s);
        if (c.XPOCZ > 0.0f && end > c.XPOCZ) full_points += static_cast<long>((end - c.XPOCZ) / c.XKROK);
        expect_same(c);
        if (HasFailure()) return;
    }
    // The cases must include long scans, where the skipping matters.
    EXPECT_GT(full_points, 10000000);
    EXPECT_GT(adverse, 20);
}

// One scanner through a whole moment-ratio loop, as the limit-state search
// uses it: each step starts from 0.8 of the previous amplitude, and the
// spacing of the scan points it remembers from earlier steps and binades
// must not change any bracket.  Steps of 1.0E-4 and coarse ones, slender and
// stocky sections, amplitudes that cross several binades.
TEST(EquilibriumScan, OneScannerThroughAMomentRatioLoop) {
    const struct {
        float A1A1111, XKROK, dM;
        int steps;
    } loops[] = {
        {4.0f, 0.0001f, 0.0001f, 1500},  {250.0f, 0.0001f, 0.0001f, 400}, {0.05f, 0.0001f, 0.0001f, 3000},
        {30.0f, 0.0001f, 0.01f, 150},    {900.0f, 0.0003f, 0.003f, 40},   {2.0f, 3.0f * 0x1p-24f, 0.0001f, 40},
    };
    for (const auto& l : loops) {
        EquilibriumState s;
        s.X0 = 0.0f;
        s.A1A0 = 0.1f;
        s.A1A1111 = l.A1A1111;
        s.MMKR = 1.0f + 1.0E-5f;
        const float XKON = 100.5f;
        AmplitudeScan scan(s.X0, s.A1A1111, XKON, l.XKROK);
        float XPOCZ = 1.0E-7f;
        for (int n = 0; n < l.steps; ++n) {
            SCOPED_TRACE(describe({s, XPOCZ, XKON, l.XKROK}));
            const auto f = [&s](float x) { return F(s, x); };
            const Falsi3Bracket full = falsi3_scan(f, XPOCZ, XKON, l.XKROK);
            const Falsi3Bracket fast = scan.bracket(s.MMKR, XPOCZ);
            ASSERT_EQ(full.found, fast.found);
            ASSERT_EQ(bits(full.x1), bits(fast.x1));
            ASSERT_EQ(bits(full.f1), bits(fast.f1));
            ASSERT_EQ(bits(full.x2), bits(fast.x2));
            bool found_full = false, found_fast = false;
            float root_full = 0.0f, root_fast = 0.0f;
            FALSI3(f, XPOCZ, XKON, l.XKROK, 1.0E-4f, found_full, root_full);
            scan.root(s.MMKR, XPOCZ, 1.0E-4f, found_fast, root_fast);
            ASSERT_EQ(found_full, found_fast);
            ASSERT_EQ(bits(root_full), bits(root_fast));
            if (!found_full) break;
            XPOCZ = root_full * 0.8f;
            s.MMKR = s.MMKR + l.dM;
        }
    }
}

TEST(EquilibriumScan, CasesWithoutSkippingAgreeToo) {
    const Case cases[] = {
        // no positive root: no sign change up to XKON
        {{0.0f, 1.5f, 0.1f, -4.0f}, 1.0E-7f, 2.0f, 0.0001f},
        // an imperfect section
        {{0.05f, 1.5f, 0.1f, 4.0f}, 1.0E-7f, 100.5f, 0.0001f},
        // start beyond XKON
        {{0.0f, 1.5f, 0.1f, 4.0f}, 101.0f, 100.5f, 0.0001f},
        // moment ratio below 1: negative from the start
        {{0.0f, 0.9f, 0.1f, 4.0f}, 1.0E-7f, 1.0f, 0.0001f},
    };
    for (const Case& c : cases) expect_same(c);
}

}  // namespace
}  // namespace sekcja
