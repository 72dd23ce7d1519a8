// Numerical kernels of the transfer-matrix march and the root search.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <random>

#include "buckling/characteristic.hpp"
#include "buckling/integration.hpp"
#include "buckling/search.hpp"

namespace sekcja {
namespace {

TEST(Rkg, OneStepIsTheFourthOrderTaylorValue) {
    // dy/deta = y from y = 1: one step gives 1 + h + h^2/2 + h^3/6 + h^4/24.
    for (double h : {0.1, 0.025, -0.05}) {
        double Y[3] = {0.0, 0.3, 1.0}, DY[3], QG[3] = {0.0, 0.0, 0.0};
        RKG(Y, DY, 2, h, QG, [](const double* y, double* dy) {
            dy[1] = 1.0;
            dy[2] = y[2];
        });
        EXPECT_NEAR(Y[2], 1 + h + h * h / 2 + h * h * h / 6 + h * h * h * h / 24, 1e-15) << h;
        EXPECT_NEAR(Y[1], 0.3 + h, 1e-15) << h;
    }
}

TEST(Rkg, ConstantSolutionStaysPut) {
    double Y[4] = {0.0, 1.5, -2.0, 7.0}, DY[4], QG[4] = {};
    RKG(Y, DY, 3, 0.2, QG, [](const double*, double* dy) { dy[1] = dy[2] = dy[3] = 0.0; });
    EXPECT_EQ(Y[1], 1.5);
    EXPECT_EQ(Y[2], -2.0);
    EXPECT_EQ(Y[3], 7.0);
    EXPECT_EQ(QG[1], 0.0);
    EXPECT_EQ(QG[3], 0.0);
}

void random_set(SolutionSet& YW, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int m = 1; m <= kStates; ++m)
        for (int j = 1; j <= 4; ++j) YW[m][j] = u(gen);
    for (int m = 1; m <= kStates; ++m) YW[m][5] = 0.0;
}

double dot(const SolutionSet& YW, int k, int j) {
    double s = 0.0;
    for (int m = 1; m <= kStates; ++m) s += YW[m][k] * YW[m][j];
    return s;
}

TEST(Ortogo, OrthonormalisesAndRecordsTheReconstruction) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SolutionSet YW, before;
        random_set(YW, seed);
        // A general fifth vector too, to check the particular slot is
        // orthogonalised but not normalised.
        for (int m = 1; m <= kStates; ++m) YW[m][5] = 0.1 * m;
        for (int m = 1; m <= kStates; ++m)
            for (int j = 1; j <= 5; ++j) before[m][j] = YW[m][j];
        GramSchmidt GS = {};
        ORTOGO(YW, GS, kStates, 5);
        for (int k = 1; k <= 4; ++k)
            for (int j = 1; j <= 5; ++j) {
                EXPECT_NEAR(dot(YW, k, j), k == j ? 1.0 : 0.0, 1e-13);
            }
        EXPECT_EQ(GS[5][5], 1.0);
        // vector j before = sum over k <= j of GS(k,j) * new vector k
        for (int j = 1; j <= 5; ++j)
            for (int m = 1; m <= kStates; ++m) {
                double v = 0.0;
                for (int k = 1; k <= j; ++k) v += GS[k][j] * YW[m][k];
                EXPECT_NEAR(v, before[m][j], 1e-12);
            }
    }
}

TEST(Ortogo, OrthonormalInputAndZeroParticularVectorAreKept) {
    SolutionSet YW = {};
    for (int j = 1; j <= 4; ++j) YW[2 * j - 1][j] = 1.0;  // unit vectors
    GramSchmidt GS = {};
    ORTOGO(YW, GS, kStates, 5);
    for (int k = 1; k <= 5; ++k)
        for (int j = k; j <= 5; ++j) EXPECT_EQ(GS[k][j], k == j ? 1.0 : 0.0) << k << j;
    for (int m = 1; m <= kStates; ++m) {
        EXPECT_EQ(YW[m][5], 0.0);
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(YW[m][j], m == 2 * j - 1 ? 1.0 : 0.0);
    }
}

// Determinant by permutation expansion.
double det4(const double (&m)[5][5]) {
    int p[4] = {0, 1, 2, 3};
    double det = 0.0;
    do {
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) inversions += p[i] > p[j];
        double t = inversions % 2 ? -1.0 : 1.0;
        for (int i = 0; i < 4; ++i) t *= m[i + 1][p[i] + 1];
        det += t;
    } while (std::next_permutation(p, p + 4));
    return det;
}

TEST(Wyzn, DeterminantWithAndWithoutRowExchanges) {
    const double cases[][4][4] = {
        {{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}},     // diagonally dominant: no exchange
        {{1, 2, 3, 4}, {5, 6, 7, 8.5}, {9, 10.5, 11, 12}, {13, 14, 15.5, 17}},  // exchanges
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}},     // permutation, odd
        {{1e-3, 2, -1, 0}, {3, -1e-4, 2, 5}, {-2, 4, 1e-2, 1}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        double A[5][5] = {}, ref[5][5] = {};
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) A[i][j] = ref[i][j] = c[i - 1][j - 1];
        double DET = 0.0;
        WYZN(A, 4, DET);
        const double expected = det4(ref);
        EXPECT_NEAR(DET, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
    }
}

TEST(Wyzn, ZeroColumnGivesZeroWithoutExchange) {
    double A[5][5] = {};
    A[1][2] = 1.0;
    A[2][3] = 1.0;
    double DET = 5.0;
    WYZN(A, 4, DET);
    EXPECT_EQ(DET, 0.0);
    EXPECT_FALSE(std::signbit(DET));
}

TEST(Wezel, EqualPlatesGiveAPureRotation) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.BP[1] = a.BP[2] = 50.0f;
    a.HP[1] = a.HP[2] = 1.5f;
    a.FIR[1] = (30.0f / 180.0f) * a.PI;
    const double V[9] = {0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    double VN[9];
    WEZEL(a, V, VN, 1);
    EXPECT_EQ(VN[1], V[1]);
    EXPECT_EQ(VN[4], V[4]);
    EXPECT_EQ(VN[6], V[6]);
    EXPECT_EQ(VN[7], V[7]);
    // The sine and cosine are single-precision values: a rotation to 1e-7.
    EXPECT_NEAR(std::hypot(VN[2], VN[5]), std::hypot(V[2], V[5]), 1e-6);
    EXPECT_NEAR(std::hypot(VN[3], VN[8]), std::hypot(V[3], V[8]), 1e-6);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    EXPECT_NEAR(VN[2], c * V[2] + s * V[5], 1e-6);
    EXPECT_NEAR(VN[8], c * V[8] - s * V[3], 1e-6);
}

TEST(Wezel, RightAngleAndRescaling) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.BP[1] = 100.0f;
    a.BP[2] = 300.0f;
    a.HP[1] = 2.0f;
    a.HP[2] = 1.0f;
    a.FIR[1] = (90.0f / 180.0f) * a.PI;
    const double V[9] = {0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    double VN[9];
    WEZEL(a, V, VN, 1);
    // In single precision cos(pi/2) is about -4.37e-8 and sin exactly 1: the
    // in-plane displacement becomes the deflection of the next plate.
    EXPECT_NEAR(VN[2], 5.0, 1e-6);
    EXPECT_NEAR(VN[5], -2.0, 1e-6);
    EXPECT_NE(VN[5], -2.0);  // the single-precision cosine leaks in
    EXPECT_NEAR(VN[3], 2.0 * 8.0, 1e-5);
    EXPECT_NEAR(VN[8], -2.0 * 3.0, 1e-5);
    EXPECT_EQ(VN[4], 8.0);
    EXPECT_EQ(VN[6], 18.0);
    EXPECT_EQ(VN[7], 28.0);
}

// The scan grid: start plus multiples of the single-precision step, in double.
double grid_point(float start, float step, int n) {
    double x = start;
    for (int i = 0; i < n; ++i) x = x + static_cast<double>(step);
    return x;
}

struct Counted {
    std::function<double(double)> f;
    int calls = 0;
    double operator()(double x) {
        ++calls;
        return f(x);
    }
};

TEST(Falsi, FindsTheLowestSignChangeOnTheGrid) {
    struct Case {
        const char* what;
        std::function<double(double)> f;
        double root;
    };
    const Case cases[] = {
        {"linear", [](double x) { return x - 3.3; }, 3.3},
        {"cubic", [](double x) { return (x - 1.7) * (x * x + 1.0); }, 1.7},
        {"decreasing", [](double x) { return std::exp(-x) - 0.1; }, std::log(10.0)},
        {"two roots inside one interval are passed over",
         [](double x) { return (x - 1.05) * (x - 1.15) * (2.5 - x); }, 2.5},
    };
    for (const auto& c : cases) {
        bool ZNAL = false;
        double PIER = -1.0;
        FALSI(c.f, 0.0f, 100.0f, 0.2f, 1.0E-12f, ZNAL, PIER);
        EXPECT_TRUE(ZNAL) << c.what;
        EXPECT_NEAR(PIER, c.root, 1e-10) << c.what;
    }
}

TEST(Falsi, ZeroCountsAsPositive) {
    const double xk = grid_point(0.0f, 0.2f, 7);
    // From negative to an exact zero on a scan point: a sign change, and the
    // regula-falsi point is that scan point.
    {
        bool ZNAL = false;
        double PIER = 0.0;
        FALSI([xk](double x) { return x - xk; }, 0.0f, 10.0f, 0.2f, 1.0E-12f, ZNAL, PIER);
        EXPECT_TRUE(ZNAL);
        EXPECT_NEAR(PIER, xk, 1e-14);
    }
    // From positive to zero is no sign change; the change comes one step
    // later, and the first bracket [xk, xk + step] already has a zero
    // correction: the root is xk itself, found without a trial point.
    {
        bool ZNAL = false;
        double PIER = 0.0;
        FalsiStats st;
        Counted f{[xk](double x) { return xk - x; }};
        FALSI(std::ref(f), 0.0f, 10.0f, 0.2f, 1.0E-12f, ZNAL, PIER, &st);
        EXPECT_TRUE(ZNAL);
        EXPECT_EQ(PIER, xk);
        EXPECT_EQ(st.refine_passes, 1);
        EXPECT_EQ(f.calls, 9);  // grid points 0..8
    }
}

TEST(Falsi, NoSignChangeScansTheWholeWindow) {
    bool ZNAL = true;
    double PIER = 1.0;
    Counted f{[](double x) { return 1.0 + x * x; }};
    FALSI(std::ref(f), 0.0f, 2.0f, 0.5f, 1.0E-12f, ZNAL, PIER);
    EXPECT_FALSE(ZNAL);
    EXPECT_EQ(PIER, 0.0);
    EXPECT_EQ(f.calls, 5);  // 0, 0.5, 1, 1.5 and 2 (the end of the window is on the grid)
}

TEST(Falsi, FiftyTrialPointsAtMost) {
    // A tolerance that can never be met: the refinement ends after its 50th
    // trial point, still reporting a root.
    bool ZNAL = false;
    double PIER = 0.0;
    FalsiStats st;
    Counted f{[](double x) { return std::cbrt(x - 0.73); }};
    FALSI(std::ref(f), 0.0f, 10.0f, 0.2f, -1.0f, ZNAL, PIER, &st);
    EXPECT_TRUE(ZNAL);
    EXPECT_EQ(st.refine_passes, 51);
    EXPECT_EQ(f.calls, 5 + 50);  // scan 0..0.8, then 50 trial points
    EXPECT_NEAR(PIER, 0.73, 1e-4);
}

}  // namespace
}  // namespace sekcja
