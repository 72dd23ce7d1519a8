#include "eigen/cg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace {

using sekcja::CG;
using sekcja::Mat4;
using sekcja::Vec4;
using cd = std::complex<double>;
using CMat = std::array<std::array<cd, 4>, 4>;

struct Solution {
    int ierr = -1;
    std::vector<cd> w;                 // eigenvalues in the returned order
    std::vector<std::vector<cd>> z;    // z[j] = eigenvector j
};

Solution solve(int n, const CMat& a, int matz = 1) {
    Mat4 ar = {}, ai = {}, zr = {}, zi = {};
    Vec4 wr = {}, wi = {}, fv1 = {}, fv2 = {}, fv3 = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            ar[i][j] = a[i][j].real();
            ai[i][j] = a[i][j].imag();
        }
    Solution s;
    CG(4, n, ar, ai, wr, wi, matz, zr, zi, fv1, fv2, fv3, s.ierr);
    for (int j = 0; j < n; ++j) {
        s.w.emplace_back(wr[j], wi[j]);
        std::vector<cd> col;
        for (int i = 0; i < n; ++i) col.emplace_back(zr[i][j], zi[i][j]);
        s.z.push_back(col);
    }
    return s;
}

double norm2(const std::vector<cd>& v) {
    double s = 0.0;
    for (const cd& x : v) s += std::norm(x);
    return std::sqrt(s);
}

double frobenius(int n, const CMat& a) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s += std::norm(a[i][j]);
    return std::sqrt(s);
}

// |A z - lambda z| / (|A| |z|) for every returned eigenpair.
void expect_small_residuals(int n, const CMat& a, const Solution& s, double tol = 1e-12) {
    const double an = frobenius(n, a);
    for (int j = 0; j < n; ++j) {
        const std::vector<cd>& z = s.z[j];
        const double zn = norm2(z);
        ASSERT_GT(zn, 0.0) << "eigenvector " << j << " is zero";
        std::vector<cd> r(n);
        for (int i = 0; i < n; ++i) {
            cd acc = -s.w[j] * z[i];
            for (int k = 0; k < n; ++k) acc += a[i][k] * z[k];
            r[i] = acc;
        }
        EXPECT_LT(norm2(r), tol * an * zn) << "eigenpair " << j << ", lambda = " << s.w[j];
    }
}

// Each expected eigenvalue is matched with the nearest unused computed one.
void expect_eigenvalues(const std::vector<cd>& computed, const std::vector<cd>& expected,
                     double tol) {
    ASSERT_EQ(computed.size(), expected.size());
    std::vector<bool> used(computed.size(), false);
    for (const cd& e : expected) {
        int best = -1;
        for (std::size_t k = 0; k < computed.size(); ++k) {
            if (used[k]) continue;
            if (best < 0 || std::abs(computed[k] - e) < std::abs(computed[best] - e))
                best = static_cast<int>(k);
        }
        ASSERT_GE(best, 0);
        used[best] = true;
        EXPECT_LT(std::abs(computed[best] - e), tol * (1.0 + std::abs(e)))
            << "expected " << e << ", nearest computed " << computed[best];
    }
}

CMat from_real(const std::array<std::array<double, 4>, 4>& m) {
    CMat a{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = m[i][j];
    return a;
}

// A unimodular integer matrix and its exact inverse: S diag(d) S^-1 has the
// eigenvalues d and, for integer d, exactly representable entries.
constexpr double kS[4][4] = {{1, 1, 0, 2}, {2, 3, -1, 5}, {-1, 2, -2, 4}, {1, -1, 4, 7}};
constexpr double kSinv[4][4] = {
    {-42, 18, -5, 2}, {81, -34, 9, -4}, {64, -27, 7, -3}, {-19, 8, -2, 1}};

CMat similar_to_diagonal(const std::array<cd, 4>& d) {
    CMat a{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) a[i][j] += kS[i][k] * d[k] * kSinv[k][j];
    return a;
}

TEST(CgHelpers, SimilarityPairIsExactInverse) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += kS[i][k] * kSinv[k][j];
            EXPECT_EQ(s, i == j ? 1.0 : 0.0);
        }
}

struct KnownCase {
    std::string name;
    int n;
    CMat a;
    std::vector<cd> eigenvalues;
    double tol;  // eigenvalue tolerance, relative to 1 + |lambda|
};

std::vector<KnownCase> known_cases() {
    std::vector<KnownCase> cases;
    // Companion matrix of (x-1)(x-2)(x-3)(x-4).
    cases.push_back({"companion, real distinct",
                     4,
                     from_real({{{10, -35, 50, -24}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}),
                     {1.0, 2.0, 3.0, 4.0},
                     1e-9});
    // Companion matrix of (x^2 - 2x + 5)(x - 1)(x + 2).
    cases.push_back({"companion, complex pair",
                     4,
                     from_real({{{1, -1, -9, 10}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}),
                     {cd(1, 2), cd(1, -2), 1.0, -2.0},
                     1e-9});
    // Full non-symmetric matrix with characteristic polynomial
    // (x - 12)(x - 2)(x^2 - 2x + 26).
    cases.push_back({"full, complex pair",
                     4,
                     from_real({{{4, -5, 0, 3}, {0, 4, -3, -5}, {5, -3, 4, 0}, {3, 0, 5, 4}}}),
                     {12.0, 2.0, cd(1, 5), cd(1, -5)},
                     1e-11});
    cases.push_back({"similarity, real distinct", 4, similar_to_diagonal({7.0, -3.0, 1.0, 4.0}),
                     {7.0, -3.0, 1.0, 4.0}, 1e-8});
    cases.push_back({"similarity, singular", 4, similar_to_diagonal({0.0, 1.0, -2.0, 5.0}),
                     {0.0, 1.0, -2.0, 5.0}, 1e-8});
    cases.push_back({"similarity, double eigenvalue", 4, similar_to_diagonal({2.0, 2.0, -1.0, 3.0}),
                     {2.0, 2.0, -1.0, 3.0}, 1e-7});
    // Row 1 (only a diagonal entry) and column 3 (only a diagonal entry)
    // isolate the eigenvalues 7 and 2; the remaining block [[1,4],[2,3]] has 5, -1.
    cases.push_back({"isolated by permutation",
                     4,
                     from_real({{{7, 0, 0, 0}, {5, 1, 0, 4}, {3, 1, 2, 0}, {6, 2, 0, 3}}}),
                     {7.0, 2.0, 5.0, -1.0},
                     1e-12});
    // D^-1 A D of the full matrix above, D = diag(1, 1e4, 1e-4, 1e8).
    {
        const double d[4] = {1.0, 1e4, 1e-4, 1e8};
        const double m[4][4] = {{4, -5, 0, 3}, {0, 4, -3, -5}, {5, -3, 4, 0}, {3, 0, 5, 4}};
        CMat a{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) a[i][j] = m[i][j] * d[j] / d[i];
        cases.push_back({"badly scaled", 4, a, {12.0, 2.0, cd(1, 5), cd(1, -5)}, 1e-10});
    }
    // Row 4 isolates the eigenvalue 7; the block 1..3 is D^-1 B D for the
    // companion matrix B of (x-1)(x-2)(x-3), D = diag(1, 1e-5, 1e5), and is
    // coupled to the isolated part through column 4.
    {
        const double b[3][3] = {{6, -11, 6}, {1, 0, 0}, {0, 1, 0}};
        const double d[3] = {1.0, 1e-5, 1e5};
        CMat a{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] = b[i][j] * d[j] / d[i];
            a[i][3] = i + 1.0;
        }
        a[3][3] = 7.0;
        cases.push_back({"isolated and badly scaled", 4, a, {1.0, 2.0, 3.0, 7.0}, 1e-9});
    }
    // Cyclic permutation: unitary, so unshifted QR steps make no progress and
    // the eigenvalues 1, i, -1, -i need the exceptional shift.
    cases.push_back({"cyclic permutation",
                     4,
                     from_real({{{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}),
                     {1.0, cd(0, 1), -1.0, cd(0, -1)},
                     1e-12});
    // Upper triangular; the eigenvector of 1 + 1e-9 has a first element of
    // order 1e9 before rescaling.
    cases.push_back({"triangular, close eigenvalues",
                     4,
                     from_real({{{1, 1, 0, 0}, {0, 1 + 1e-9, 1, 0}, {0, 0, 3, 1}, {0, 0, 0, 4}}}),
                     {1.0, 1 + 1e-9, 3.0, 4.0},
                     1e-15});
    // Upper triangular with a zero eigenvalue in the first position: its
    // vector is e1, not a multiple of the eigenvalue.
    cases.push_back({"triangular, zero first eigenvalue",
                     4,
                     from_real({{{0, 2, 1, 0}, {0, 1, 0, 3}, {0, 0, -1, 1}, {0, 0, 0, 2}}}),
                     {0.0, 1.0, -1.0, 2.0},
                     1e-15});
    // Complex eigenvalues through a real similarity: AI != 0.
    cases.push_back({"complex, similarity", 4,
                     similar_to_diagonal({cd(1, 2), cd(0, -1), 3.0, cd(2, -1)}),
                     {cd(1, 2), cd(0, -1), 3.0, cd(2, -1)}, 1e-8});
    // Complex upper triangular T moved to a full matrix by an integer
    // similarity P T P^-1: the eigenvalues are the diagonal of T.
    {
        const cd t[3][3] = {{cd(2, 1), cd(1, -1), cd(0, 3)},
                            {0.0, cd(-1, 0.5), cd(2, 0)},
                            {0.0, 0.0, cd(0.5, -2)}};
        const double p[3][3] = {{1, 1, 0}, {2, 3, 1}, {-1, 0, 2}};
        const double pinv[3][3] = {{6, -2, 1}, {-5, 2, -1}, {3, -1, 1}};
        CMat a{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l) a[i][j] += p[i][k] * t[k][l] * pinv[l][j];
        cases.push_back(
            {"complex 3x3", 3, a, {cd(2, 1), cd(-1, 0.5), cd(0.5, -2)}, 1e-12});
    }
    return cases;
}

TEST(Cg, EigenpairsOfKnownMatrices) {
    for (const KnownCase& c : known_cases()) {
        SCOPED_TRACE(c.name);
        const Solution s = solve(c.n, c.a);
        ASSERT_EQ(s.ierr, 0);
        expect_eigenvalues(s.w, c.eigenvalues, c.tol);
        expect_small_residuals(c.n, c.a, s);
    }
}

TEST(Cg, EigenvaluesOnlyPathMatchesVectorPath) {
    // Both paths run the same iteration on the active block, so the
    // eigenvalues agree to the bit and come in the same order.
    for (const KnownCase& c : known_cases()) {
        SCOPED_TRACE(c.name);
        const Solution with = solve(c.n, c.a, 1);
        const Solution without = solve(c.n, c.a, 0);
        ASSERT_EQ(without.ierr, 0);
        for (int j = 0; j < c.n; ++j) {
            EXPECT_EQ(with.w[j].real(), without.w[j].real()) << j;
            EXPECT_EQ(with.w[j].imag(), without.w[j].imag()) << j;
        }
    }
}

TEST(Cg, GeneralComplexMatrixSatisfiesTraceAndResidual) {
    const CMat a = {{{cd(0.3, -1.2), cd(2.5, 0.7), cd(-1.1, 0.4), cd(0.9, 2.2)},
                     {cd(-0.6, 0.8), cd(1.4, 1.9), cd(0.2, -2.7), cd(-1.8, 0.1)},
                     {cd(2.1, 0.05), cd(-0.4, -0.9), cd(-2.3, 0.6), cd(1.0, -1.5)},
                     {cd(0.7, 1.3), cd(1.6, -0.2), cd(-0.5, 1.1), cd(0.8, 0.0)}}};
    const Solution s = solve(4, a);
    ASSERT_EQ(s.ierr, 0);
    cd trace = 0.0, sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        trace += a[i][i];
        sum += s.w[i];
    }
    EXPECT_LT(std::abs(sum - trace), 1e-12 * frobenius(4, a));
    expect_small_residuals(4, a, s);
}

TEST(Cg, RealMatrixGivesConjugatePairsWithConjugateVectors) {
    for (const KnownCase& c : known_cases()) {
        if (c.name != "companion, complex pair" && c.name != "full, complex pair" &&
            c.name != "badly scaled")
            continue;
        SCOPED_TRACE(c.name);
        const Solution s = solve(4, c.a);
        ASSERT_EQ(s.ierr, 0);
        std::vector<int> upper, lower;
        for (int j = 0; j < 4; ++j) {
            if (s.w[j].imag() > 1e-6) upper.push_back(j);
            if (s.w[j].imag() < -1e-6) lower.push_back(j);
        }
        ASSERT_EQ(upper.size(), 1u);
        ASSERT_EQ(lower.size(), 1u);
        const int p = upper[0], q = lower[0];
        EXPECT_NEAR(s.w[p].real(), s.w[q].real(), 1e-10 * std::abs(s.w[p]));
        EXPECT_NEAR(s.w[p].imag(), -s.w[q].imag(), 1e-10 * std::abs(s.w[p]));

        // z_q = f conj(z_p) for one complex factor f, taken at the largest
        // element of z_p.
        int k = 0;
        for (int i = 1; i < 4; ++i)
            if (std::abs(s.z[p][i]) > std::abs(s.z[p][k])) k = i;
        const cd f = s.z[q][k] / std::conj(s.z[p][k]);
        std::vector<cd> diff(4);
        for (int i = 0; i < 4; ++i) diff[i] = s.z[q][i] - f * std::conj(s.z[p][i]);
        EXPECT_LT(norm2(diff), 1e-10 * norm2(s.z[q]));
    }
}

TEST(Cg, HugeEigenvectorElementIsRescaled) {
    // For the eigenvalue 1 + 1e-9 of the triangular case the vector is
    // (1/d, 1, 0, 0), d = 1e-9; its first element is past the point where
    // its reciprocal is lost, so the vector is divided by it: (1, d, 0, 0).
    const Solution s = solve(4, from_real({{{1, 1, 0, 0}, {0, 1 + 1e-9, 1, 0}, {0, 0, 3, 1},
                                            {0, 0, 0, 4}}}));
    ASSERT_EQ(s.ierr, 0);
    int j = -1;
    for (int k = 0; k < 4; ++k)
        if (s.w[k].real() > 1.0 && s.w[k].real() < 1.5) j = k;
    ASSERT_GE(j, 0);
    EXPECT_NEAR(s.z[j][0].real(), 1.0, 1e-6);
    EXPECT_NEAR(s.z[j][1].real(), 1e-9, 1e-15);
    EXPECT_EQ(s.z[j][2], cd(0.0));
    EXPECT_EQ(s.z[j][3], cd(0.0));
}

TEST(Cg, OrderOne) {
    for (int matz : {0, 1}) {
        Mat4 ar = {}, ai = {}, zr = {}, zi = {};
        Vec4 wr = {}, wi = {}, fv1 = {}, fv2 = {}, fv3 = {};
        ar[0][0] = -3.25;
        ai[0][0] = 0.75;
        zr[0][0] = 9.0;
        zi[0][0] = 9.0;
        int ierr = -1;
        CG(4, 1, ar, ai, wr, wi, matz, zr, zi, fv1, fv2, fv3, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(wr[0], -3.25);
        EXPECT_EQ(wi[0], 0.75);
        if (matz != 0) {
            EXPECT_EQ(zr[0][0], 1.0);
            EXPECT_EQ(zi[0][0], 0.0);
        }
    }
}

TEST(Cg, ZeroMatrixGivesZeroEigenvaluesAndIdentityVectors) {
    Mat4 ar = {}, ai = {}, zr, zi;
    Vec4 wr, wi, fv1, fv2, fv3;
    for (int i = 0; i < 4; ++i) {
        wr[i] = wi[i] = 5.0;
        for (int j = 0; j < 4; ++j) zr[i][j] = zi[i][j] = 5.0;
    }
    int ierr = -1;
    CG(4, 4, ar, ai, wr, wi, 1, zr, zi, fv1, fv2, fv3, ierr);
    EXPECT_EQ(ierr, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wr[i], 0.0);
        EXPECT_EQ(wi[i], 0.0);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(zr[i][j], i == j ? 1.0 : 0.0) << i << "," << j;
            EXPECT_EQ(zi[i][j], 0.0) << i << "," << j;
        }
    }
}

TEST(Cg, OrderAboveRowDimensionIsRejectedUntouched) {
    Mat4 ar, ai, zr, zi;
    Vec4 wr, wi, fv1 = {}, fv2 = {}, fv3 = {};
    for (int i = 0; i < 4; ++i) {
        wr[i] = 10.0 + i;
        wi[i] = 20.0 + i;
        for (int j = 0; j < 4; ++j) {
            ar[i][j] = i + 2.0 * j;
            ai[i][j] = j - i;
            zr[i][j] = 30.0 + i + 4 * j;
            zi[i][j] = 50.0 + i + 4 * j;
        }
    }
    int ierr = 0;
    CG(3, 4, ar, ai, wr, wi, 1, zr, zi, fv1, fv2, fv3, ierr);
    EXPECT_EQ(ierr, 40);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wr[i], 10.0 + i);
        EXPECT_EQ(wi[i], 20.0 + i);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(ar[i][j], i + 2.0 * j);
            EXPECT_EQ(ai[i][j], j - i);
            EXPECT_EQ(zr[i][j], 30.0 + i + 4 * j);
            EXPECT_EQ(zi[i][j], 50.0 + i + 4 * j);
        }
    }
}

TEST(Cg, BalancingIsolatesRowsAndColumns) {
    // Same matrix as the "isolated by permutation" case: the eigenvalue in
    // row 1 goes to the bottom, the one in column 3 to the top, and the
    // block left to balance is rows 2..3.
    Mat4 ar = {{7, 0, 0, 0}, {5, 1, 0, 4}, {3, 1, 2, 0}, {6, 2, 0, 3}};
    Mat4 ai = {};
    Vec4 scale = {};
    int low = 0, igh = 0;
    sekcja::CBAL(4, ar, ai, low, igh, scale);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(igh, 3);
    EXPECT_EQ(ar[0][0], 2.0);  // the isolated column's diagonal, now first
    EXPECT_EQ(ar[3][3], 7.0);  // the isolated row's diagonal, now last
    EXPECT_EQ(scale[0], 3.0);  // exchanged with column 3
    EXPECT_EQ(scale[3], 1.0);  // exchanged with row 1
}

TEST(Cg, IterationBudgetExhaustedReportsEigenvalueIndex) {
    // A NaN on the subdiagonal never becomes negligible, so no eigenvalue
    // converges and the error names the first one sought, the last row.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Mat4 h0 = {{1, 2, 3, 4}, {nan, 1, 2, 3}, {0, 1, 1, 2}, {0, 0, 1, 1}};
    {
        Mat4 hr, hi = {};
        std::copy(&h0[0][0], &h0[0][0] + 16, &hr[0][0]);
        Vec4 wr = {}, wi = {};
        int ierr = 0;
        sekcja::COMQR(4, 1, 4, hr, hi, wr, wi, ierr);
        EXPECT_EQ(ierr, 4);
    }
    {
        Mat4 hr, hi = {}, zr = {}, zi = {};
        std::copy(&h0[0][0], &h0[0][0] + 16, &hr[0][0]);
        Vec4 wr = {}, wi = {}, ortr = {}, orti = {};
        int ierr = 0;
        sekcja::COMQR2(4, 1, 4, ortr, orti, hr, hi, wr, wi, zr, zi, ierr);
        EXPECT_EQ(ierr, 4);
    }    // Through the driver the run ends too, with an error instead of vectors.
    {
        Mat4 ar, ai = {}, zr = {}, zi = {};
        std::copy(&h0[0][0], &h0[0][0] + 16, &ar[0][0]);
        Vec4 wr = {}, wi = {}, fv1 = {}, fv2 = {}, fv3 = {};
        int ierr = 0;
        CG(4, 4, ar, ai, wr, wi, 1, zr, zi, fv1, fv2, fv3, ierr);
        EXPECT_GE(ierr, 1);
        EXPECT_LE(ierr, 4);
    }
}

// ---------------------------------------------------------------------------
// Auxiliary routines, including magnitudes where the textbook formulas
// overflow (squares of 1e300) or underflow (squares of 1e-300).

TEST(CgAuxiliary, Pythag) {
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {3, 4, 5},           {-3, -4, 5},          {0, 0, 0},
        {0, -7, 7},          {5, 12, 13},          {3e300, 4e300, 5e300},
        {3e-300, 4e-300, 5e-300}, {1e300, 1e-300, 1e300}, {1e-300, -1e300, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        const double p = sekcja::PYTHAG(c.a, c.b);
        EXPECT_NEAR(p, c.expected, 4e-16 * c.expected);
    }
}

TEST(CgAuxiliary, ComplexDivision) {
    struct Case {
        cd num, den, expected;
    };
    const Case cases[] = {
        {cd(1, 2), cd(3, 4), cd(0.44, 0.08)},
        {cd(1e300, 2e300), cd(3e300, 4e300), cd(0.44, 0.08)},
        {cd(1e-300, 2e-300), cd(3e-300, 4e-300), cd(0.44, 0.08)},
        {cd(4e300, 2e300), cd(2, 0), cd(2e300, 1e300)},
        {cd(1, 0), cd(0, 1e300), cd(0, -1e-300)},
        {cd(-6, 3), cd(0, -3), cd(-1, -2)},
    };
    for (const Case& c : cases) {
        double cr = 0.0, ci = 0.0;
        sekcja::CDIV(c.num.real(), c.num.imag(), c.den.real(), c.den.imag(), cr, ci);
        const double tol = 1e-15 * std::abs(c.expected);
        EXPECT_NEAR(cr, c.expected.real(), tol) << c.num << " / " << c.den;
        EXPECT_NEAR(ci, c.expected.imag(), tol) << c.num << " / " << c.den;
    }
}

TEST(CgAuxiliary, ComplexSquareRoot) {
    struct Case {
        cd x, expected;
    };
    const Case cases[] = {
        {cd(4, 0), cd(2, 0)},        {cd(-4, 0), cd(0, 2)},     {cd(0, 0), cd(0, 0)},
        {cd(3, 4), cd(2, 1)},        {cd(3, -4), cd(2, -1)},    {cd(-3, 4), cd(1, 2)},
        {cd(-3, -4), cd(1, -2)},     {cd(0, 2), cd(1, 1)},      {cd(0, -2), cd(1, -1)},
        {cd(3e300, 4e300), cd(2e150, 1e150)},
        {cd(-3e-300, 4e-300), cd(1e-150, 2e-150)},
    };
    for (const Case& c : cases) {
        double yr = -9.0, yi = -9.0;
        sekcja::CSROOT(c.x.real(), c.x.imag(), yr, yi);
        const double tol = 1e-15 * std::abs(c.expected);
        EXPECT_NEAR(yr, c.expected.real(), tol) << "sqrt" << c.x;
        EXPECT_NEAR(yi, c.expected.imag(), tol) << "sqrt" << c.x;
    }
}

}  // namespace
