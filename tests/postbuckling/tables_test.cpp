/*
 * Checks that SILY copies states 1, 2 and 5 of one point's mode into the single-precision U1, V1
 * and W1 tables.
 */
#include <gtest/gtest.h>

#include "postbuckling/tables.hpp"

namespace sekcja {
namespace {

TEST(ModeTables, CopiesDisplacementsAndDeflectionRoundedToSingle) {
    auto a = make_analysis();
    // The 1e-12 offset vanishes in float, so the exact comparisons below need the double rounded
    // to single.
    for (int j = 1; j <= kStates; ++j) a->mode(2, j, 7) = 0.1 * j + 1.0e-12;
    SILY(*a, 2, 7, 1);
    EXPECT_EQ(static_cast<float>(a->mode(2, 1, 7)), a->U1[2][7][1]);
    EXPECT_EQ(static_cast<float>(a->mode(2, 2, 7)), a->V1[2][7][1]);
    EXPECT_EQ(static_cast<float>(a->mode(2, 5, 7)), a->W1[2][7][1]);
    // Neighbouring points, plates and modes stay untouched.
    EXPECT_EQ(0.0f, a->W1[2][8][1]);
    EXPECT_EQ(0.0f, a->W1[1][7][1]);
    EXPECT_EQ(0.0f, a->W1[2][7][2]);
}

}  // namespace
}  // namespace sekcja
