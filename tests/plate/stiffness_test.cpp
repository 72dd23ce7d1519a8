// Laminate stiffness, its inversion and the pre-buckling state.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/sekcja.hpp"
#include "output/stop.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"

namespace sekcja {
namespace {

// One plate of the given layers (angles in degrees), thickness = sum of layers.
void one_plate(Analysis& a, std::initializer_list<float> angles, float E1, float E2, float G12,
               float nu12, float h = 2.0f) {
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.NR = 1;
    a.NPL = 1;
    a.BP[1] = 100.0f;
    a.HP[1] = h;
    a.NW[1] = static_cast<int>(angles.size());
    int k = 1;
    for (float t : angles) {
        a.TETA[1][k] = t;
        a.E1[1][k] = E1;
        a.E2[1][k] = E2;
        a.G[1][k] = G12;
        a.NI12[1][k] = nu12;
        a.GRUB[1][k] = h / static_cast<float>(angles.size());
        ++k;
    }
    validate_section(a);
}

TEST(Stiffness, IsotropicLayerGivesUncoupledBlocks) {
    // E = 2.1E5, nu = 0.3: A = Q, D = Q/12, B and the shear couplings exactly 0.
    auto ap = make_analysis();
    Analysis& a = *ap;
    const float E = 2.1E5f, nu = 0.3f;
    const float G = (E / 2.0f) / (nu + 1.0f);
    EXPECT_NEAR(G, 8.0769e4f, 1.0f);
    one_plate(a, {0.0f}, E, E, G, nu);
    SZTYWNOSC(a);
    const double q11 = E / (1.0 - 0.09), q12 = 0.3 * E / (1.0 - 0.09);
    EXPECT_NEAR(a.ABD[1][1][1], q11, q11 * 1e-6);
    EXPECT_NEAR(a.ABD[1][2][2], q11, q11 * 1e-6);
    EXPECT_NEAR(a.ABD[1][1][2], q12, q12 * 1e-6);
    EXPECT_EQ(a.ABD[1][3][3], static_cast<double>(G));
    for (int r = 1; r <= 3; ++r)
        for (int s = 1; s <= 3; ++s) {
            EXPECT_DOUBLE_EQ(a.ABD[1][r + 3][s + 3], a.ABD[1][r][s] / 12.0) << r << s;
            EXPECT_EQ(a.ABD[1][r][s + 3], 0.0);
            EXPECT_EQ(a.ABD[1][r + 3][s], 0.0);
        }
    EXPECT_EQ(a.ABD[1][1][3], 0.0);
    EXPECT_EQ(a.ABD[1][2][3], 0.0);
    // ABDI is the inverse.
    for (int r = 1; r <= 6; ++r)
        for (int s = 1; s <= 6; ++s) {
            double sum = 0.0;
            for (int k = 1; k <= 6; ++k) sum += a.ABD[1][r][k] * a.ABDI[1][k][s];
            EXPECT_NEAR(sum, r == s ? 1.0 : 0.0, 1e-10);
        }
}

TEST(Stiffness, RoundingResidueOfAnOffAxisIsotropicLayerIsCleared) {
    // An isotropic layer turned by any angle is still isotropic: the shear
    // couplings come out as rounding residue and must be exact zeros.
    // Steel turned by 45 and 90 degrees leaves residues of about 1e-15.
    for (float angle : {45.0f, 90.0f}) {
        auto ap = make_analysis();
        Analysis& a = *ap;
        one_plate(a, {angle}, 2.1E5f, 2.1E5f, (2.1E5f / 2.0f) / (0.3f + 1.0f), 0.3f);
        SZTYWNOSC(a);
        EXPECT_EQ(a.ABD[1][1][3], 0.0) << angle;
        EXPECT_EQ(a.ABD[1][2][3], 0.0) << angle;
        EXPECT_EQ(a.ABD[1][4][6], 0.0) << angle;
    }
}

TEST(Stiffness, AnglePlyLaminateMatchesHandLamination) {
    // +45/-45 from the bottom face, each h/2.  Hand computation with
    // c = s = 1/sqrt(2):
    //   Qb11 = (Q11 + Q22 + 2 Q12 + 4 Q66)/4, Qb12 = (Q11 + Q22 - 4 Q66)/4 + Q12/2,
    //   Qb66 = (Q11 + Q22 - 2 Q12 - 2 Q66)/4 + Q66/2, Qb16(+45) = (Q11 - Q22)/4.
    //   A = Qb h, A16 = 0; D = Qb h^3/12, D16 = 0;
    //   B16 = B26 = (Qb16(-45) - Qb16(+45))/2 * h^2/4 = -(Q11 - Q22) h^2/16.
    auto ap = make_analysis();
    Analysis& a = *ap;
    const double E1 = 1.4E5, E2 = 1.0E4, G12 = 5.0E3, nu12 = 0.3;
    one_plate(a, {45.0f, -45.0f}, 1.4E5f, 1.0E4f, 5.0E3f, 0.3f);
    SZTYWNOSC(a);
    const double nu21 = static_cast<double>(a.NI21[1][1]);
    const double d = 1.0 - nu12 * nu21;
    const double Q11 = E1 / d, Q22 = E2 / d, Q12 = nu21 * E1 / d, Q66 = G12;
    const double Qb11 = (Q11 + Q22 + 2 * Q12 + 4 * Q66) / 4;
    const double Qb12 = (Q11 + Q22 - 4 * Q66) / 4 + Q12 / 2;
    const double Qb66 = (Q11 + Q22 - 2 * Q12 - 2 * Q66) / 4 + Q66 / 2;
    const double B16 = -(Q11 - Q22) / 16;
    const double tol = 1e-6;
    EXPECT_NEAR(a.ABD[1][1][1], Qb11, Qb11 * tol);
    EXPECT_NEAR(a.ABD[1][2][2], Qb11, Qb11 * tol);
    EXPECT_NEAR(a.ABD[1][1][2], Qb12, Qb12 * tol);
    EXPECT_NEAR(a.ABD[1][3][3], Qb66, Qb66 * tol);
    EXPECT_EQ(a.ABD[1][1][3], 0.0);
    EXPECT_NEAR(a.ABD[1][1][6], B16, std::fabs(B16) * tol);
    EXPECT_NEAR(a.ABD[1][2][6], B16, std::fabs(B16) * tol);
    EXPECT_NEAR(a.ABD[1][6][1], B16, std::fabs(B16) * tol);
    EXPECT_EQ(a.ABD[1][1][4], 0.0);
    EXPECT_NEAR(a.ABD[1][4][4], Qb11 / 12, Qb11 / 12 * tol);
    EXPECT_EQ(a.ABD[1][4][6], 0.0);

    // Pre-buckling state: Ny free, and the bending-twisting coupling makes a
    // twisting moment -(B16 - B26 A21/A22) eps.
    const float eps = 1.0E-3f;
    DOKRYTYCZ(a, eps);
    EXPECT_EQ(a.N0[1][2], 0.0);
    EXPECT_NEAR(a.N0[1][1], -(Qb11 - Qb12 * Qb12 / Qb11) * eps, Qb11 * eps * tol);
    EXPECT_EQ(a.N0[1][3], 0.0);
    EXPECT_NEAR(a.N0[1][6], -(B16 - B16 * Qb12 / Qb11) * eps, std::fabs(B16) * eps * tol);
}

TEST(Stiffness, SingularLaminateStops) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    one_plate(a, {0.0f}, 0.0f, 0.0f, 0.0f, 0.3f);
    try {
        SZTYWNOSC(a);
        FAIL() << "no stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.text(), "WYZNACZNIK");
    }
}

TEST(PreBuckling, IsotropicPlateCarriesMinusEEps) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    one_plate(a, {0.0f}, 2.1E5f, 2.1E5f, 8.0769E4f, 0.3f);
    SZTYWNOSC(a);
    DOKRYTYCZ(a, 3.62E-4f);
    EXPECT_NEAR(a.N0[1][1], -2.1E5 * static_cast<double>(3.62E-4f), 1e-9);
    for (int j = 2; j <= 6; ++j) EXPECT_EQ(a.N0[1][j], 0.0);
    EXPECT_EQ(a.N0[2][1], 0.0);  // plates beyond NR untouched
}

// Determinant by cofactor expansion, for checking the elimination.
double det3(double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(Gaus, SolvesWithRowInterchangesAndSignedDeterminant) {
    double m[3][3] = {{1, 2, 3}, {4, 5, 6.5}, {7, 8.5, 9}};  // pivots come from lower rows
    double W[7][13] = {};
    for (int r = 1; r <= 3; ++r) {
        for (int s = 1; s <= 3; ++s) W[r][s] = m[r - 1][s - 1];
        W[r][r + 3] = 1.0;
    }
    double DETG = 0.0;
    GAUS(W, 3, 6, DETG);
    EXPECT_NEAR(DETG, det3(m), 1e-12);
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += m[r][k] * W[k + 1][s + 4];
            EXPECT_NEAR(sum, r == s ? 1.0 : 0.0, 1e-12);
        }
}

TEST(Gaus, ZeroColumnEndsBeforeAnyDivision) {
    double W[7][13] = {};
    W[1][2] = 1.0;
    W[2][2] = 3.0;
    W[1][3] = 1.0;
    W[2][4] = 1.0;
    double DETG = 1.0;
    GAUS(W, 2, 4, DETG);
    EXPECT_EQ(DETG, 0.0);
    EXPECT_EQ(W[1][3], 1.0);  // right-hand sides untouched
    EXPECT_EQ(W[2][4], 1.0);
}

}  // namespace
}  // namespace sekcja
