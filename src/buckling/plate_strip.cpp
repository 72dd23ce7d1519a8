#include "buckling/plate_strip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sekcja {

namespace {

// In-place inverse of the n x n matrix M (n <= 6) by Gauss-Jordan elimination
// with row pivoting.  A singular matrix leaves infinities or NaN, as the flat
// system's divisions do.
template <int N>
void invert(double (&M)[N][N]) {
    double A[N][2 * N] = {};
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) A[i][j] = M[i][j];
        A[i][N + i] = 1.0;
    }
    for (int k = 0; k < N; ++k) {
        int ip = k;
        for (int i = k + 1; i < N; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[ip][k])) ip = i;
        if (ip != k)
            for (int j = 0; j < 2 * N; ++j) std::swap(A[ip][j], A[k][j]);
        const double piv = A[k][k];
        for (int j = 0; j < 2 * N; ++j) A[k][j] /= piv;
        for (int i = 0; i < N; ++i) {
            if (i == k) continue;
            const double f = A[i][k];
            if (f == 0.0) continue;
            for (int j = 0; j < 2 * N; ++j) A[i][j] -= f * A[k][j];
        }
    }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) M[i][j] = A[i][N + j];
}

// The laminate stiffness of a curved plate: the inverse of the compliance the
// flat system works with, its membrane/bending block (rows and columns 1, 2,
// 4, 5) and its shear/twist pair (3, 6) apart, as the flat system couples
// them; made exactly symmetric so that the energy below is a quadratic form.
// Index order (n_x, n_y, n_xy, m_x, m_y, m_xy) against (eps_x, eps_y, gamma,
// h chi_x, h chi_y, h chi_xy), forces per thickness, moments per its square.
void curved_stiffness(const double (&d)[7][7], double (&K)[6][6]) {
    constexpr int block[4] = {1, 2, 4, 5};
    double B[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) B[i][j] = d[block[i]][block[j]];
    invert(B);
    double T[2][2] = {{d[3][3], d[3][6]}, {d[6][3], d[6][6]}};
    invert(T);
    for (auto& row : K)
        for (double& v : row) v = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) K[block[i] - 1][block[j] - 1] = 0.5 * (B[i][j] + B[j][i]);
    K[2][2] = T[0][0];
    K[5][5] = T[1][1];
    K[2][5] = K[5][2] = 0.5 * (T[0][1] + T[1][0]);
}

// The system of a curved plate at one step (docs/curved_plates.md).  In the
// plate's own axes (x along the column, y across the plate, u, v, w with w
// towards the side the plate turns to, kappa = 1/R) the increment is
// u = U(y) cos(a x), v = V(y) sin(a x), w = W(y) sin(a x), a = lam/b, and its
// strains are those of Sanders and Koiter, with the pre-buckling stretches
// (1 - omega) along and (1 + psi) across the plate, as in the flat system:
//   eps_x  = -(1 - omega) a U            chi_x  = a^2 W
//   eps_y  = (1 + psi) (V' - kappa W)    chi_y  = -beta'
//   gamma  = (1 - omega) U' + (1 + psi) a V
//   chi_xy = -2 a beta + (kappa/2) gamma
// with beta = W' + kappa V the rotation of the plate's line.  A rigid motion
// of the section (v, w of a translation or of a turn about the column axis,
// u its plane-section warping) makes eps_y, gamma, chi_y and chi_xy vanish
// identically; Donnell's twist -2 a W' would not.  The energy per unit area,
// with the longitudinal pre-buckling force n0 = (x nx0) s per thickness on the
// squared slopes of the fibres along the column (as in the flat system),
//   L = h/2 e^T K e + h/2 n0 a^2 (U^2 + V^2 + W^2),  e = E q + F r',
// q = (U, V, W, beta), r' = (U', V', beta'), with W' = beta - kappa V held by
// the multiplier p_W, gives the canonical equations
//   r' = Mrr^-1 (p_r - Mrq q),   W' = beta - kappa V,
//   p' = Mqq q + Mqr r' + (0, kappa p_W, 0, -p_W),
// Mqq = h E^T K E + h n0 a^2 diag(1, 1, 1, 0), Mqr = h E^T K F, Mrr = h F^T K F,
// and the state is z = (U, V, p_V/h, p_U/h, W, b beta, -p_beta/h^2, p_W/h),
// the flat system's state with beta in place of the slope.  The system in
// (q, p) is Hamiltonian for any step; so the stiffness of strip_stiffness
// stays symmetric and the count valid.  As R grows it tends to the flat
// system.
void curved_system(StripCoefficients& c, double s, double nx0) {
    const double b = c.b, h = c.h, kap = c.kap, x = c.x;
    const double al = c.lam / b;
    const double n0 = (x * nx0) * s;
    // The stretches as step_coefficients formed them (1 where the section
    // goes without them, see Analysis::stretch_terms).
    const double st = c.stretch, ps = c.psi1;

    double E[6][4] = {}, F[6][3] = {};
    E[0][0] = -st * al;
    E[1][2] = -ps * kap;
    F[1][1] = ps;
    E[2][1] = ps * al;
    F[2][0] = st;
    E[3][2] = h * al * al;
    F[4][2] = -h;
    E[5][3] = -2 * h * al;
    E[5][1] = 0.5 * kap * h * E[2][1];
    F[5][0] = 0.5 * kap * h * F[2][0];

    // K E and K F, then the blocks of the energy.
    double KE[6][4] = {}, KF[6][3] = {};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 6; ++k) {
            const double kik = c.stiff[i][k];
            if (kik == 0.0) continue;
            for (int j = 0; j < 4; ++j) KE[i][j] += kik * E[k][j];
            for (int j = 0; j < 3; ++j) KF[i][j] += kik * F[k][j];
        }
    double Mqq[4][4] = {}, Mqr[4][3] = {}, Mrr[3][3] = {};
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) Mqq[i][j] += h * E[k][i] * KE[k][j];
            for (int j = 0; j < 3; ++j) Mqr[i][j] += h * E[k][i] * KF[k][j];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Mrr[i][j] += h * F[k][i] * KF[k][j];
    }
    for (int i = 0; i < 3; ++i) Mqq[i][i] += h * n0 * al * al;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j) Mqq[i][j] = Mqq[j][i] = 0.5 * (Mqq[i][j] + Mqq[j][i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) Mrr[i][j] = Mrr[j][i] = 0.5 * (Mrr[i][j] + Mrr[j][i]);
    invert(Mrr);  // now Mrr^-1

    // G = Mrr^-1 Mrq (3 x 4) and P = Mqr Mrr^-1 (4 x 3) = G^T.
    double G[3][4] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k) G[i][j] += Mrr[i][k] * Mqr[j][k];

    // The system in y = (U, V, W, beta, p_U, p_V, p_W, p_beta), d/dy.
    constexpr int r_of[3] = {0, 1, 3};  // U, V, beta among q
    double A[8][8] = {};
    for (int ri = 0; ri < 3; ++ri) {
        const int qi = r_of[ri];
        for (int j = 0; j < 4; ++j) A[qi][j] = -G[ri][j];
        for (int rk = 0; rk < 3; ++rk) A[qi][4 + r_of[rk]] = Mrr[ri][rk];
    }
    A[2][3] = 1.0;
    A[2][1] = -kap;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = Mqq[i][j];
            for (int r = 0; r < 3; ++r) v -= Mqr[i][r] * G[r][j];
            A[4 + i][j] = v;
        }
        for (int rk = 0; rk < 3; ++rk) A[4 + i][4 + r_of[rk]] = G[rk][i];
    }
    A[5][6] += kap;
    A[7][6] -= 1.0;
    // Symmetric blocks exactly symmetric, the last block minus the first's
    // transpose: the Hamiltonian form survives the rounding of the products.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j) {
            A[i][4 + j] = A[j][4 + i] = 0.5 * (A[i][4 + j] + A[j][4 + i]);
            A[4 + i][j] = A[4 + j][i] = 0.5 * (A[4 + i][j] + A[4 + j][i]);
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) A[4 + i][4 + j] = -A[j][i];

    // Into the state z and d/deta = b d/dy.
    constexpr int z_of[8] = {0, 1, 4, 5, 3, 2, 7, 6};
    const double scale[8] = {1.0, 1.0, 1.0, b, 1.0 / h, 1.0 / h, 1.0 / h, -1.0 / (h * h)};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) c.S[z_of[i]][z_of[j]] = b * scale[i] * A[i][j] / scale[j];
}

}  // namespace

void curved_step_map(StripCoefficients& c, double h) {
    if (h == c.Phi_step) return;
    // X = h S / 2^j with a norm of at most 1/2; the Taylor series of exp(X)
    // to degree 16 (its remainder below 1e-19) in Paterson and Stockmeyer's
    // form, sum over i of X^(4i) (c(4i) + c(4i+1) X + c(4i+2) X^2 + c(4i+3) X^3)
    // by Horner's rule in X^4 (six products of matrices instead of sixteen),
    // then j squarings.
    double norm = 0.0;
    for (const auto& row : c.S) {
        double r = 0.0;
        for (double v : row) r += std::fabs(v);
        norm = std::max(norm, r * std::fabs(h));
    }
    int j = 0;
    if (norm > 0.5) j = static_cast<int>(std::ceil(std::log2(norm / 0.5)));
    if (!(j >= 0 && j < 1100)) j = 0;  // NaN or infinity: let it show in Phi
    const double scale = std::ldexp(h, -j);
    using M8 = double[8][8];
    const auto mul = [](const M8& A, const M8& B, M8& C) {
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) {
                double d = 0.0;
                for (int m = 0; m < 8; ++m) d += A[r][m] * B[m][k];
                C[r][k] = d;
            }
    };
    double P[4][8][8];  // X^0 .. X^3
    M8 X4, E, T;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            P[0][r][k] = r == k ? 1.0 : 0.0;
            P[1][r][k] = scale * c.S[r][k];
        }
    mul(P[1], P[1], P[2]);
    mul(P[2], P[1], P[3]);
    mul(P[2], P[2], X4);
    double coef[17];
    coef[0] = 1.0;
    for (int n = 1; n <= 16; ++n) coef[n] = coef[n - 1] / n;
    // E = c16 I, then E = B_i + X^4 E for i = 3, 2, 1, 0.
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) E[r][k] = r == k ? coef[16] : 0.0;
    for (int i = 3; i >= 0; --i) {
        mul(X4, E, T);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) {
                double b = T[r][k];
                for (int m = 0; m < 4; ++m) b += coef[4 * i + m] * P[m][r][k];
                E[r][k] = b;
            }
    }
    for (int q = 0; q < j; ++q) {
        mul(E, E, T);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) E[r][k] = T[r][k];
    }
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) c.Phi[r][k] = E[r][k];
    c.Phi_step = h;
}

void plate_coefficients(const Analysis& a, int p, double x, StripCoefficients& c) {
    const double b = a.BP[p];
    const double h = a.HP[p];
    const double lam = a.LAM[p];
    const auto& d = a.ABDI[p];

    // Curvature of a plate curved across its width (0 for a flat plate).
    const float kappa_f = a.R[p] == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(a.R[p]));
    const double kap = kappa_f;

    c.b = b;
    c.h = h;
    c.lam = lam;
    c.kap = kap;
    c.x = x;
    c.k21 = a.ABD[p][2][1];
    c.k22 = a.ABD[p][2][2];
    c.c11 = d[1][1];
    c.c12 = d[1][2];
    c.c14 = d[1][4];
    c.c15 = d[1][5];
    c.c21 = d[2][1];
    c.c22 = d[2][2];
    c.c24 = d[2][4];
    c.c25 = d[2][5];
    c.c33 = d[3][3];
    c.c36 = d[3][6];
    c.c42 = d[4][2];
    c.c45 = d[4][5];
    c.c51 = d[5][1];
    c.c52 = d[5][2];
    c.c54 = d[5][4];
    c.c55 = d[5][5];
    c.c63 = d[6][3];
    c.c66 = d[6][6];
    c.m6a = -(((h * 2) / (b * b)) * lam);
    c.lb = lam / b;
    c.r41 = d[4][1] / d[1][1];
    c.l2hb = (lam * lam) * (h / (b * b));
    c.mden = d[4][4] - (d[4][1] * d[4][1]) / d[1][1];
    c.d8a = ((h * 2) / b) * lam;
    c.bb = b * b;
    c.l2 = lam * lam;
    c.hb = h / b;
    c.curved = kap != 0.0;
    if (c.curved) {
        // The system and its step map stay those of the last curved plate
        // when this one has the same width, thickness, radius, half-wave,
        // laminate and pre-buckling force (the corners of a section mostly
        // do): only then.
        double K[6][6];
        curved_stiffness(d, K);
        const double key[9] = {b, h, kap, lam, x, c.k21, c.k22, static_cast<double>(a.N0[p][1]),
                               static_cast<double>(a.EPS0)};
        bool same = c.key_valid;
        for (int i = 0; i < 9 && same; ++i) same = key[i] == c.key[i];
        for (int i = 0; i < 6 && same; ++i)
            for (int k = 0; k < 6 && same; ++k) same = K[i][k] == c.stiff[i][k];
        if (!same) {
            for (int i = 0; i < 9; ++i) c.key[i] = key[i];
            for (int i = 0; i < 6; ++i)
                for (int k = 0; k < 6; ++k) c.stiff[i][k] = K[i][k];
            c.key_valid = true;
            c.S_stress = c.Phi_step = std::nan("");
        }
    }
}

void step_coefficients(const Analysis& a, int p, float etas, StripCoefficients& c) {
    const double lam = c.lam;
    const double x = c.x;
    const double k21 = c.k21;
    const double k22 = c.k22;
    const double e = a.EPS0;
    const double t = etas;
    const double nx0 = a.N0[p][1];
    // Relative pre-buckling stress at the step midpoint.
    const double s = static_cast<float>(
        (static_cast<double>(a.SIG2[p]) - static_cast<double>(a.SIG1[p])) * t + static_cast<double>(a.SIG1[p]));

    // Pre-buckling strains at the point: the shortening omega and the free
    // transverse expansion psi enter as stretch factors (1 - omega), (1 + psi).
    const double es = e * s;
    const double omega = a.stretch_terms ? es * x : 0.0;
    const double psi = a.stretch_terms ? ((es * x) * k21) / k22 : 0.0;

    c.es = es;
    c.psi1 = psi + 1;
    c.stretch = 1 - omega;
    if (c.curved) {
        if (!(s == c.S_stress)) {
            curved_system(c, s, nx0);
            c.S_stress = s;
            c.Phi_step = std::nan("");
        }
        return;
    }
    c.psi1lam = (psi + 1) * lam;
    // (lam*lam) times the longitudinal pre-buckling force (x*nx0)*s at the point.
    c.l2nxs = (lam * lam) * ((x * nx0) * s);
    c.sxn = (s * x) * nx0;
}

}  // namespace sekcja
