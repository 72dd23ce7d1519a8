#include "buckling/strip_stiffness.hpp"

#include <algorithm>
#include <cmath>

#include "buckling/characteristic.hpp"
#include "buckling/count.hpp"
#include "buckling/integration.hpp"
#include "buckling/kernel.hpp"
#include "buckling/plate_strip.hpp"

namespace sekcja {

namespace {

// State components of q = (u, v, w, theta) and f (their conjugate forces),
// from 0, in the order of the pairs.
constexpr int kPairOrder[8] = {0, 1, 4, 5, 3, 2, 7, 6};

// The steps k0+1..k1 of plate p from the position xi (eta at the start of step
// k0+1): the transfer matrix of the state, xi advanced to the end.  The steps
// and the frozen coefficients are the march's; a flat plate's step is the
// classical Runge-Kutta form of the march's map (rk4_states), and the
// derivatives multiply by reciprocals where the march divides: the matrix
// changes by rounding only, at a fraction of the cost.  A curved plate's step
// is the march's own, the exact map of the step (curved_step_map).  Forced
// inline into a baseline and an
// AVX2 build, as the march of the characteristic function is (the same
// operations either way).
template <bool Flat>
SEKCJA_ALWAYS_INLINE void march_steps_inline(const Analysis& a, int p, double X, int k0, int k1, double& xi, Matrix8& T) {
    const PlateSteps st = plate_steps(a, p);
    StripCoefficients c;
    plate_coefficients(a, p, X, c);
    double Z[kStates + 2][8] = {};
    for (int v = 0; v < 8; ++v) Z[v + 2][v] = 1.0;
    const auto deriv = [&c](const double (&z)[kStates + 2][8],
                            double (&dz)[kStates + 2][8]) SEKCJA_ALWAYS_INLINE_LAMBDA {
        strip_derivatives<8, false, Flat>(c, z, dz);
    };
    for (int k = k0; k < k1; ++k) {
        const float etas = st.half + static_cast<float>(xi);
        step_coefficients(a, p, etas, c);
        if (!Flat && c.curved) {
            curved_step_map(c, st.krok);
            apply_step_map<8>(c.Phi, Z);
        } else {
            set_reciprocals(c);
            rk4_states<8>(Z, st.krok, deriv);
        }
        xi = rkg_position(xi, st.krok);
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) T[i][j] = Z[i + 2][j];
}

void march_steps_baseline(const Analysis& a, int p, double X, int k0, int k1, double& xi, Matrix8& T) {
    if (a.R[p] == 0.0f)
        march_steps_inline<true>(a, p, X, k0, k1, xi, T);
    else
        march_steps_inline<false>(a, p, X, k0, k1, xi, T);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
__attribute__((target("avx2"))) void march_steps_avx2(const Analysis& a, int p, double X, int k0, int k1,
                                                      double& xi, Matrix8& T) {
    if (a.R[p] == 0.0f)
        march_steps_inline<true>(a, p, X, k0, k1, xi, T);
    else
        march_steps_inline<false>(a, p, X, k0, k1, xi, T);
}

void march_steps(const Analysis& a, int p, double X, int k0, int k1, double& xi, Matrix8& T) {
    static const bool avx2 = march_kernel_available(MarchKernel::avx2);
    if (avx2)
        march_steps_avx2(a, p, X, k0, k1, xi, T);
    else
        march_steps_baseline(a, p, X, k0, k1, xi, T);
}
#else
void march_steps(const Analysis& a, int p, double X, int k0, int k1, double& xi, Matrix8& T) {
    march_steps_baseline(a, p, X, k0, k1, xi, T);
}
#endif

double start_position(const Analysis& a, int p, int k0) {
    const PlateSteps st = plate_steps(a, p);
    double xi = a.ETA1[p];
    for (int k = 0; k < k0; ++k) xi = rkg_position(xi, st.krok);
    return xi;
}

// In-place inverse of a 4 x 4 matrix by Gauss-Jordan elimination with row
// pivoting; false when a pivot vanishes against the matrix's size.
bool invert4(double (&M)[4][4]) {
    double big = 0.0;
    for (auto& r : M)
        for (double v : r) big = std::max(big, std::fabs(v));
    if (!(big > 0.0) || !std::isfinite(big)) return false;
    int perm[4] = {0, 1, 2, 3};
    double A[4][8] = {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) A[i][j] = M[i][j];
        A[i][4 + i] = 1.0;
    }
    for (int k = 0; k < 4; ++k) {
        int ip = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[ip][k])) ip = i;
        if (!(std::fabs(A[ip][k]) > big * 1.0E-300)) return false;
        if (ip != k) {
            for (int j = 0; j < 8; ++j) std::swap(A[ip][j], A[k][j]);
            std::swap(perm[ip], perm[k]);
        }
        const double piv = A[k][k];
        for (int j = 0; j < 8; ++j) A[k][j] /= piv;
        for (int i = 0; i < 4; ++i) {
            if (i == k) continue;
            const double f = A[i][k];
            if (f == 0.0) continue;
            for (int j = 0; j < 8; ++j) A[i][j] -= f * A[k][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M[i][j] = A[i][4 + j];
    return true;
}

// The stiffness from a transfer matrix, before symmetrising: with the scaled
// state y = (q, f), y(end) = [Tqq Tqf; Tfq Tff] y(start), the edge forces
// are -f at the start edge and +f at the end edge.
bool stiffness_from_transfer(const Matrix8& T, double b, double h, Matrix8& K) {
    const double scale[8] = {1.0, 1.0, 1.0, 1.0 / b, h, h, h, -h * h};
    const double inverse[8] = {1.0, 1.0, 1.0, b, 1.0 / h, 1.0 / h, 1.0 / h, -1.0 / (h * h)};
    double S[8][8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) S[i][j] = scale[i] * T[kPairOrder[i]][kPairOrder[j]] * inverse[j];
    double Qi[4][4];  // Tqf^-1
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) Qi[i][j] = S[i][4 + j];
    if (!invert4(Qi)) return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double aa = 0.0, bb = 0.0;
            for (int k = 0; k < 4; ++k) {
                aa += Qi[i][k] * S[k][j];          // Tqf^-1 Tqq
                bb += S[4 + i][4 + k] * Qi[k][j];  // Tff Tqf^-1
            }
            K[i][j] = aa;
            K[i][4 + j] = -Qi[i][j];
            K[4 + i][4 + j] = bb;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double t = 0.0;
            for (int k = 0; k < 4; ++k) t += K[4 + i][4 + k] * S[k][j];  // Tff Tqf^-1 Tqq
            K[4 + i][j] = S[4 + i][j] - t;
        }
    for (auto& r : K)
        for (double v : r)
            if (!std::isfinite(v)) return false;
    return true;
}

void symmetrise(Matrix8& K) {
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < i; ++j) {
            const double m = 0.5 * (K[i][j] + K[j][i]);
            K[i][j] = K[j][i] = m;
        }
}

double asymmetry(const Matrix8& K) {
    double big = 0.0, diff = 0.0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            big = std::max(big, std::fabs(K[i][j]));
            diff = std::max(diff, std::fabs(K[i][j] - K[j][i]));
        }
    return diff / big;
}

// A step so long against the rates of the system (more than about 0.6 of
// the length on which the solutions grow by e) that its transfer matrix is
// far from symplectic: the stiffness is then no stiffness, and the count made
// from it no count.  The characteristic function of such a march is as far
// from the plate's.
constexpr double kMaxAsymmetry = 1.0E-2;

bool substrip(const Analysis& a, int p, double X, int k0, int k1, double& xi, Matrix8& K) {
    Matrix8 T;
    march_steps(a, p, X, k0, k1, xi, T);
    if (!stiffness_from_transfer(T, a.BP[p], a.HP[p], K)) return false;
    if (!(asymmetry(K) <= kMaxAsymmetry)) return false;
    symmetrise(K);
    return true;
}

// Smallest eigenvalue of a symmetric 3 x 3 matrix (cyclic Jacobi).
double smallest_eigenvalue3(double (&S)[3][3]) {
    for (int sweep = 0; sweep < 30; ++sweep) {
        const double off = S[0][1] * S[0][1] + S[0][2] * S[0][2] + S[1][2] * S[1][2];
        if (!(off > 1.0E-30 * (S[0][0] * S[0][0] + S[1][1] * S[1][1] + S[2][2] * S[2][2]))) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (S[p][q] == 0.0) continue;
                const double th = 0.5 * std::atan2(2.0 * S[p][q], S[q][q] - S[p][p]);
                const double c = std::cos(th), s = std::sin(th);
                for (int k = 0; k < 3; ++k) {  // columns
                    const double kp = S[k][p], kq = S[k][q];
                    S[k][p] = c * kp - s * kq;
                    S[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k) {  // rows
                    const double pk = S[p][k], qk = S[q][k];
                    S[p][k] = c * pk - s * qk;
                    S[q][k] = s * pk + c * qk;
                }
            }
    }
    return std::min(S[0][0], std::min(S[1][1], S[2][2]));
}

// The lowest eigenvalue of the reduced stiffness block (rows 1..3 membrane,
// 4..6 bending of the compliance ABDI, inverted), with the engineering shear
// strain or twist weighted so that the quadratic form bounds
// e_x^2 + e_y^2 + 2 e_xy^2 (tensor components) from below.
double reduced_floor(const Analysis& a, int p, int first) {
    double C[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) C[i][j] = a.ABDI[p][first + i][first + j];
    // invert the 3 x 3 compliance block
    const double det = C[0][0] * (C[1][1] * C[2][2] - C[1][2] * C[2][1]) -
                       C[0][1] * (C[1][0] * C[2][2] - C[1][2] * C[2][0]) +
                       C[0][2] * (C[1][0] * C[2][1] - C[1][1] * C[2][0]);
    if (!(std::fabs(det) > 0.0)) return 0.0;
    double S[3][3];
    S[0][0] = (C[1][1] * C[2][2] - C[1][2] * C[2][1]) / det;
    S[0][1] = (C[0][2] * C[2][1] - C[0][1] * C[2][2]) / det;
    S[0][2] = (C[0][1] * C[1][2] - C[0][2] * C[1][1]) / det;
    S[1][0] = (C[1][2] * C[2][0] - C[1][0] * C[2][2]) / det;
    S[1][1] = (C[0][0] * C[2][2] - C[0][2] * C[2][0]) / det;
    S[1][2] = (C[0][2] * C[1][0] - C[0][0] * C[1][2]) / det;
    S[2][0] = (C[1][0] * C[2][1] - C[1][1] * C[2][0]) / det;
    S[2][1] = (C[0][1] * C[2][0] - C[0][0] * C[2][1]) / det;
    S[2][2] = (C[0][0] * C[1][1] - C[0][1] * C[1][0]) / det;
    const double w[3] = {1.0, 1.0, std::sqrt(2.0)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) S[i][j] = w[i] * (0.5 * (S[i][j] + S[j][i])) * w[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) S[i][j] = S[j][i];
    return smallest_eigenvalue3(S);
}

// Why the sub-strip widths keep J0 at zero.
//
// A sub-strip of width d with all four displacements clamped on both edges,
// in the mode sin(a x) along the column (a = M pi / L), under a longitudinal
// compressive stress of at most sigma across it, buckles only when its
// geometric work reaches its strain energy.  For the bending part, with the
// reduced bending stiffness D (per unit width, membrane strains eliminated)
// bounded below by mu_b (reduced_floor) and w = f(y) sin(a x):
//   sigma h a^2 |f|^2 >= mu_b (a^4 |f|^2 + 2 a^2 |f'|^2 + |f''|^2)
// and a clamped f has |f'|^2 >= (pi/d)^2 |f|^2, |f''|^2 >= (4.730/d)^4 |f|^2
// (the first string and clamped-beam eigenvalues), so no bending eigenvalue
// lies below
//   sigma_b = mu_b/h (a^2 + 2 pi^2/d^2 + 4.730^4/(d^4 a^2)),
// within 7 % of the exact 6.97 pi^2 D/(h d^2) of an isotropic strip at its
// worst wavelength.  For the membrane part (the plate-strip system carries
// the geometric work sigma h (u_x^2 + v_x^2) of the in-plane displacements
// too), the membrane stiffness bounded below by mu_m, |v_y|^2 >=
// (pi/d)^2 |v|^2 and the stretch factor (1 - omega)^2 of the strained strip
// give
//   sigma_m = mu_m (1 - omega)^2 min(1, (pi/(a d))^2).
// A sub-strip is taken narrow enough that the largest compressive stress of
// its plate stays below half of both, so its clamped eigenvalues lie above
// twice X: the factor covers what the bounds leave out (the pre-buckling
// stretch of the bending terms, the coupling of a curved plate's deflection
// with its in-plane displacements, the integrator's error).  The widths only
// decide how many pivots the count takes, never its result, so erring to the
// narrow side costs time and nothing else.
struct ClampedBounds {
    double mu_b = 0.0, mu_m = 0.0;  // stiffness floors (stress units, bending per h^2)
    double sigma_x = 0.0;           // largest compressive stress of the plate per unit X
    double omega_x = 0.0;           // largest shortening per unit X
    double a = 0.0;                 // M pi / L
    double h = 0.0;
    double step = 0.0;              // width of one step
};

ClampedBounds clamped_bounds(const Analysis& a, int p) {
    ClampedBounds cb;
    const double smax = std::max(static_cast<double>(a.SIG1[p]) +
                                     (static_cast<double>(a.SIG2[p]) - a.SIG1[p]) * a.ETA1[p],
                                 static_cast<double>(a.SIG1[p]) +
                                     (static_cast<double>(a.SIG2[p]) - a.SIG1[p]) * a.ETA2[p]);
    cb.h = a.HP[p];
    cb.a = static_cast<double>(a.LAM[p]) / static_cast<double>(a.BP[p]);
    cb.step = static_cast<double>(a.BP[p]) * std::fabs(static_cast<double>(a.ETA2[p]) - a.ETA1[p]) / a.KR[p];
    if (!(smax > 0.0)) return cb;
    cb.sigma_x = -a.N0[p][1] * smax;
    cb.omega_x = static_cast<double>(a.EPS0) * smax;
    cb.mu_b = reduced_floor(a, p, 4) * cb.h * cb.h;
    cb.mu_m = reduced_floor(a, p, 1);
    return cb;
}

constexpr double kSafety = 2.0;
constexpr double kClampedBeam4 = 500.5639;  // 4.7300408^4

// Whether a strip of width d with both edges clamped buckles only above X
// (with the factor of safety), by its bending floor and its membrane floor;
// `membrane(r2)` is the membrane floor's factor for r2 = (pi/(a d))^2.
template <class Membrane>
bool clamped_floors_hold(const ClampedBounds& cb, double d, double X, Membrane membrane) {
    if (!(cb.sigma_x > 0.0)) return true;
    const double sigma = kSafety * cb.sigma_x * X;
    const double a2 = cb.a * cb.a;
    const double pi2 = M_PI * M_PI;
    const double sb = cb.mu_b * (a2 + 2.0 * pi2 / (d * d) + kClampedBeam4 / (d * d * d * d * a2));
    const double stretch = 1.0 - cb.omega_x * X;
    if (!(stretch > 0.0)) return false;
    const double ad = cb.a * d;
    const double sm = cb.mu_m * stretch * stretch * membrane(pi2 / (ad * ad));
    return sigma < sb && sigma < sm;
}

bool narrow_enough(const ClampedBounds& cb, double d, double X) {
    return clamped_floors_hold(cb, d, X, [](double r2) { return std::min(1.0, r2); });
}

// Why no buckling load lies below the X for which FreePlateBound holds.
//
// The section's buckling loads are the stationary values of the ratio of its
// strain energy to the geometric work of the load.  Both are sums over the
// plates, and freeing the plates from one another and from the edge
// conditions only lowers the least ratio.  The load's work in a plate is at
// most that of its largest compressive stress acting over the whole plate
// (negative where the plate is in tension).  So no buckling load lies below
// the least, over the compressed plates, of a plate's least ratio with all
// its edges free under its largest compressive stress.  For a flat plate of
// modelled width d, in the mode sin(a x), with the floors of clamped_bounds:
//  - bending, w = f(y) sin(a x): the curvature w_xx alone gives
//      sigma h a^2 |f|^2 >= mu_b a^4 |f|^2:  sigma_b = mu_b a^2
//    (the clamped bound's first term; free edges add nothing to it).
//  - membrane, u = g(y) cos(a x), v = f(y) sin(a x): with e_x = -a g,
//    e_y = f', gamma = g' + a f and Q = |e_x|^2 + |e_y|^2 + |gamma|^2 / 2,
//    the work a^2 (|g|^2 + |f|^2) is at most c Q.  |a g|^2 = |e_x|^2.  For f,
//    the width is cut into n pieces of width w = d/n, n = max(1, floor(a d /
//    pi)), r = pi/(a w).  On a piece, against phi = sin(pi s / w), which
//    vanishes at its ends, the mean fbar of f satisfies
//      a fbar (2 w / pi) = int gamma phi + int g phi' - a int (f - fbar) phi,
//    and with Wirtinger's |f - fbar| <= (w/pi) |f'| and Cauchy-Schwarz
//      |a fbar|^2 <= (pi^2/8) (2 + r^2 + 1/r^2) Q,  |a (f - fbar)|^2 <= Q / r^2,
//    so c = 1 + (pi^2/8) (2 + r^2 + 1/r^2) + 1/r^2 (13.6 at most for a d >=
//    pi), and sigma_m = mu_m (1 - omega)^2 / c.
// Where bending and stretching are coupled (a laminate's B block), the two
// floors bound the energy only one at a time, and the ratio is at least half
// the lesser.  A curved plate couples its deflection with its in-plane
// displacements, and is not bounded here.  The bound leaves out the stretch
// of the bending terms (factors within the shortening of 1) and the
// integrator's error (small wherever the march resolves the half-wave); the
// factor of safety covers both.
constexpr double kFreeSafety = 1.25;

bool coupled(const Analysis& a, int p) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 4; j <= 6; ++j)
            if (a.ABD[p][i][j] != 0.0 || a.ABD[p][j][i] != 0.0) return true;
    return false;
}

}  // namespace

FreePlateBound::FreePlateBound(const Analysis& a) {
    for (int p = 1; p <= a.NR; ++p) {
        const ClampedBounds cb = clamped_bounds(a, p);
        Plate f;
        f.compressed = cb.sigma_x > 0.0;
        f.curved = a.R[p] != 0.0f;
        f.coupled = coupled(a, p);
        f.mu_b = cb.mu_b;
        f.mu_m = cb.mu_m;
        f.sigma_x = cb.sigma_x;
        f.omega_x = cb.omega_x;
        f.width = static_cast<double>(a.BP[p]) * std::fabs(static_cast<double>(a.ETA2[p]) - a.ETA1[p]);
        plates_.push_back(f);
    }
}

bool FreePlateBound::holds(const Analysis& a, double X) const {
    for (std::size_t i = 0; i < plates_.size(); ++i) {
        const Plate& f = plates_[i];
        const int p = static_cast<int>(i) + 1;
        if (!f.compressed) continue;
        if (f.curved) return false;
        const double stretch = 1.0 - f.omega_x * X;
        if (!(stretch > 0.0)) return false;
        const double wave = static_cast<double>(a.LAM[p]) / static_cast<double>(a.BP[p]);
        const double sb = f.mu_b * wave * wave;
        const double ad = wave * f.width;
        if (!(ad > 0.0)) return false;
        const double r = M_PI * std::max(1.0, std::floor(ad / M_PI)) / ad;
        const double c = 1.0 + M_PI * M_PI / 8.0 * (2.0 + r * r + 1.0 / (r * r)) + 1.0 / (r * r);
        const double sm = f.mu_m * stretch * stretch / c;
        const double floor = f.coupled ? 0.5 * std::min(sb, sm) : std::min(sb, sm);
        if (!(kFreeSafety * f.sigma_x * X < floor)) return false;
    }
    return true;
}

double local_half_wavelength(const Analysis& a) {
    double lowest = INFINITY, length = 0.0;
    for (int p = 1; p <= a.NR; ++p) {
        const double s1 = a.SIG1[p], s2 = a.SIG2[p];
        const double smax = std::max(s1, s2);
        const double unit = -a.N0[p][1];
        if (!(smax > 0.0) || !(unit > 0.0)) continue;
        const double psi = std::min(s1, s2) / smax;
        double k;  // of a plate simply supported on both edges, psi the end stress ratio
        if (psi >= 0.0)
            k = 8.2 / (1.05 + psi);
        else if (psi >= -1.0)
            k = 7.81 - 6.29 * psi + 9.78 * psi * psi;
        else
            k = 5.98 * (1.0 - psi) * (1.0 - psi);
        const double b = a.BP[p], h = a.HP[p];
        const double load = k * reduced_floor(a, p, 4) * h * h / (b * b * unit * smax);
        if (load < lowest) {
            lowest = load;
            length = psi >= 0.0 ? b : 2.0 * b / 3.0;
        }
    }
    return length;
}

void strip_transfer(const Analysis& a, int p, double X, int k0, int k1, Matrix8& T) {
    double xi = start_position(a, p, k0);
    march_steps(a, p, X, k0, k1, xi, T);
}

bool strip_stiffness(const Analysis& a, int p, double X, int k0, int k1, Matrix8& K) {
    double xi = start_position(a, p, k0);
    return substrip(a, p, X, k0, k1, xi, K);
}

double strip_asymmetry(const Analysis& a, int p, double X, int k0, int k1) {
    double xi = start_position(a, p, k0);
    Matrix8 T, K;
    march_steps(a, p, X, k0, k1, xi, T);
    if (!stiffness_from_transfer(T, a.BP[p], a.HP[p], K)) return NAN;
    return asymmetry(K);
}

// The solutions across a strip grow like exp(a y) (exp(y / sqrt(R h)) on a
// curved plate), and a transfer matrix over many such lengths loses the
// stiffness to rounding when it is inverted.  Sub-strips span at most two of
// them (one step at least).
int well_conditioned_steps(const Analysis& a, int p, const ClampedBounds& cb) {
    double d = 2.0 / cb.a;
    if (a.R[p] != 0.0f) d = std::min(d, 1.5 * std::sqrt(std::fabs(static_cast<double>(a.R[p])) * cb.h));
    const double n = std::floor(d / cb.step);
    return n < 1.0 ? 1 : (n > a.KR[p] ? a.KR[p] : static_cast<int>(n));
}

int substrip_steps(const Analysis& a, int p, double X) {
    const ClampedBounds cb = clamped_bounds(a, p);
    int lo = 0, hi = well_conditioned_steps(a, p, cb);
    if (narrow_enough(cb, cb.step * hi, X)) return hi;
    // every bound falls with the width: the largest number of steps that passes
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (narrow_enough(cb, cb.step * mid, X))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double plate_count_limit(const Analysis& a, int p) {
    const ClampedBounds cb = clamped_bounds(a, p);
    if (!(cb.sigma_x > 0.0)) return INFINITY;
    double lo = 0.0, hi = 1.0;
    while (narrow_enough(cb, cb.step, hi) && hi < 1.0E30) hi *= 2.0;
    if (!(hi < 1.0E30)) return INFINITY;
    for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (narrow_enough(cb, cb.step, mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

namespace {

// Joins the strip `right` to the end edge of `left`: the edge between them is
// eliminated, and its pivots are added to those met inside either.  Returns
// false when that edge's block is singular.
bool join(const PlateStiffness& left, const PlateStiffness& right, PlateStiffness& out) {
    // Unknowns: the edge between (eliminated), left's start edge, right's
    // end edge.
    double M[12][12] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            M[i][j] = left.K[4 + i][4 + j] + right.K[i][j];
            M[i][4 + j] = left.K[4 + i][j];
            M[4 + i][j] = left.K[i][4 + j];
            M[i][8 + j] = right.K[i][4 + j];
            M[8 + i][j] = right.K[4 + i][j];
            M[4 + i][4 + j] = left.K[i][j];
            M[8 + i][8 + j] = right.K[4 + i][4 + j];
        }
    const Inertia in = ldlt_eliminate(&M[0][0], 12, 4);
    if (in.zero != 0) return false;
    out.negative = left.negative + right.negative + in.negative;
    out.det_sign = left.det_sign * right.det_sign * in.det_sign;
    out.substrips = left.substrips + right.substrips;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) out.K[i][j] = M[4 + i][4 + j];
    return true;
}

void multiply(const Matrix8& A, const Matrix8& B, Matrix8& C) {
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double t = 0.0;
            for (int k = 0; k < 8; ++k) t += A[i][k] * B[k][j];
            C[i][j] = t;
        }
}

// P^n (n >= 1) by repeated squaring.
void power(const Matrix8& P, int n, Matrix8& out) {
    Matrix8 sq, tmp;
    std::copy(&P[0][0], &P[0][0] + 64, &sq[0][0]);
    bool have = false;
    for (;;) {
        if (n & 1) {
            if (have) {
                multiply(out, sq, tmp);
                std::copy(&tmp[0][0], &tmp[0][0] + 64, &out[0][0]);
            } else {
                std::copy(&sq[0][0], &sq[0][0] + 64, &out[0][0]);
                have = true;
            }
        }
        n >>= 1;
        if (n == 0) return;
        multiply(sq, sq, tmp);
        std::copy(&tmp[0][0], &tmp[0][0] + 64, &sq[0][0]);
    }
}

bool stiffness_of(const Analysis& a, int p, const Matrix8& T, PlateStiffness& out) {
    if (!stiffness_from_transfer(T, a.BP[p], a.HP[p], out.K)) return false;
    if (!(asymmetry(out.K) <= kMaxAsymmetry)) return false;
    symmetrise(out.K);
    out.negative = 0;
    out.det_sign = 1;
    out.substrips = 1;
    return true;
}

// A plate under a uniform stress, flat or curved, has the same coefficients
// at every step (the position enters its system only through the stress
// gradient), so every step has the same transfer matrix P, and a
// sub-strip of n steps has P^n: no need to march across each sub-strip, nor
// to join the equal sub-strips one by one.  `full` sub-strips of n steps are
// joined by doubling, then the shorter last one.  The count is the same,
// whatever the order in which the edges between are eliminated (Sylvester's
// law of inertia, one Schur complement after another); the matrices differ
// from those of the step-by-step march by rounding only, so the singular
// points are the characteristic function's to rounding.
bool uniform_plate_stiffness(const Analysis& a, int p, double X, int n, PlateStiffness& out) {
    Matrix8 P, T;
    double xi = a.ETA1[p];
    march_steps(a, p, X, 0, 1, xi, P);
    const int full = a.KR[p] / n, rest = a.KR[p] % n;
    PlateStiffness piece, joined;
    power(P, n, T);
    if (!stiffness_of(a, p, T, piece)) return false;
    bool have = false;
    for (int m = full;;) {
        if (m & 1) {
            if (have) {
                if (!join(out, piece, joined)) return false;
                out = joined;
            } else {
                out = piece;
                have = true;
            }
        }
        m >>= 1;
        if (m == 0) break;
        if (!join(piece, piece, joined)) return false;
        piece = joined;
    }
    if (rest > 0) {
        PlateStiffness last;
        power(P, rest, T);
        if (!stiffness_of(a, p, T, last)) return false;
        if (!join(out, last, joined)) return false;
        out = joined;
    }
    return true;
}

}  // namespace

bool plate_stiffness(const Analysis& a, int p, double X, PlateStiffness& out) {
    const int n = substrip_steps(a, p, X);
    out.negative = 0;
    out.det_sign = 1;
    out.substrips = 0;
    if (n == 0) return false;
    if (a.SIG1[p] == a.SIG2[p]) return uniform_plate_stiffness(a, p, X, n, out);
    double xi = a.ETA1[p];
    int k0 = 0;
    int k1 = std::min(n, a.KR[p]);
    if (!substrip(a, p, X, k0, k1, xi, out.K)) return false;
    out.substrips = 1;
    while (k1 < a.KR[p]) {
        k0 = k1;
        k1 = std::min(k0 + n, a.KR[p]);
        PlateStiffness next, joined;
        if (!substrip(a, p, X, k0, k1, xi, next.K)) return false;
        next.substrips = 1;
        if (!join(out, next, joined)) return false;
        out = joined;
    }
    return true;
}

}  // namespace sekcja

namespace sekcja {

namespace {

// The eigenvalue range of a reduced stiffness block (see reduced_floor),
// the shear weighted as there.
void reduced_range(const Analysis& a, int p, int first, double& lo, double& hi) {
    double C[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) C[i][j] = a.ABDI[p][first + i][first + j];
    const double det = C[0][0] * (C[1][1] * C[2][2] - C[1][2] * C[2][1]) -
                       C[0][1] * (C[1][0] * C[2][2] - C[1][2] * C[2][0]) +
                       C[0][2] * (C[1][0] * C[2][1] - C[1][1] * C[2][0]);
    double S[3][3];
    S[0][0] = (C[1][1] * C[2][2] - C[1][2] * C[2][1]) / det;
    S[0][1] = -(C[0][1] * C[2][2] - C[0][2] * C[2][1]) / det;
    S[0][2] = (C[0][1] * C[1][2] - C[0][2] * C[1][1]) / det;
    S[1][0] = -(C[1][0] * C[2][2] - C[1][2] * C[2][0]) / det;
    S[1][1] = (C[0][0] * C[2][2] - C[0][2] * C[2][0]) / det;
    S[1][2] = -(C[0][0] * C[1][2] - C[0][2] * C[1][0]) / det;
    S[2][0] = (C[1][0] * C[2][1] - C[1][1] * C[2][0]) / det;
    S[2][1] = -(C[0][0] * C[2][1] - C[0][1] * C[2][0]) / det;
    S[2][2] = (C[0][0] * C[1][1] - C[0][1] * C[1][0]) / det;
    // the largest eigenvalue, bounded by the rows of the symmetric part
    hi = 0.0;
    for (int i = 0; i < 3; ++i) {
        double row = 0.0;
        for (int j = 0; j < 3; ++j) row += 0.5 * std::fabs(S[i][j] + S[j][i]);
        hi = std::max(hi, row);
    }
    lo = reduced_floor(a, p, first);
    if (!(lo > 0.0) || !std::isfinite(lo)) lo = hi * 1.0E-12;
}

// narrow_enough with the membrane bound of a narrow strip sharpened: with
// both edges clamped, g (u = g cos ax) and f (v = f sin ax) vanish at both
// edges, so |g'|^2 >= (pi/d)^2 |g|^2 and |f'|^2 >= (pi/d)^2 |f|^2, and with
// r^2 = (pi/(a d))^2 and |x + y|^2 >= |x|^2 / 2 - |y|^2 the quadratic form
// Q = |e_x|^2 + |e_y|^2 + |gamma|^2 / 2 is at least
// a^2 |g|^2 (1 + r^2/4) + a^2 |f|^2 (r^2 - 1/2) against the work
// a^2 (|g|^2 + |f|^2): the membrane floor grows as the strip narrows, and
// only the shortening of the plate itself (the stretch going to zero) limits
// the count.
bool narrow_enough_certified(const ClampedBounds& cb, double d, double X) {
    return clamped_floors_hold(cb, d, X, [](double r2) {
        return std::max(std::min(1.0, r2), std::min(1.0 + 0.25 * r2, r2 - 0.5));
    });
}

ClampedBounds bounds_of(const CutBasis& k) {
    ClampedBounds cb;
    cb.mu_b = k.mu_b;
    cb.mu_m = k.mu_m;
    cb.sigma_x = k.sigma_x;
    cb.omega_x = k.omega_x;
    cb.a = k.wave;
    cb.h = k.h;
    cb.step = k.step;
    return cb;
}

// The fastest rate across the plate at X, per unit length, at which the
// plate-strip system's solutions grow or turn.
double fastest_rate(const CutBasis& k, double X) {
    const double sigma = k.stress_x * X;  // largest stress magnitude
    const double shortening = k.shortening_x * X;
    // bending: D (k^2 - a^2)^2 = sigma h a^2, the stiffness ratio of an
    // orthotropic plate stretching k against a
    const double kb2 = k.wave * k.wave * std::sqrt(k.bhi / k.blo) + k.wave * std::sqrt(sigma / k.blo);
    // membrane, the stretch of the shortened plate shortening its lengths
    const double stretch = std::max(1.0 - shortening, 1.0E-3);
    const double km = k.wave * std::sqrt(k.mhi / k.mlo * (1.0 + sigma / k.mlo)) / stretch;
    return std::max({std::sqrt(kb2), km, k.curved, 1.0 / k.width});
}

// Plate p's Runge-Kutta steps f0+1..f1 of the cut with `sub` steps per march
// step: the classical fourth-order method with the coefficients at each
// step's start, midpoint and end (fourth order for the varying stress and
// curvature too), in the count's arithmetic (reciprocals, see
// strip_derivatives).
template <bool Flat>
SEKCJA_ALWAYS_INLINE void certified_steps_inline(const Analysis& a, int p, double X, int sub, int f0, int f1,
                                                 Matrix8& T) {
    const double h = plate_steps(a, p).krok / sub;
    const double eta1 = a.ETA1[p];
    StripCoefficients c0, cm, c1;
    plate_coefficients(a, p, X, c0);
    cm = c0;
    c1 = c0;
    const bool uniform = a.SIG1[p] == a.SIG2[p] && Flat;
    double Z[kStates + 2][8] = {};
    for (int v = 0; v < 8; ++v) Z[v + 2][v] = 1.0;
    double Y[kStates + 2][8], K[kStates + 2][8], S[kStates + 2][8];
    if (uniform) {
        step_coefficients(a, p, static_cast<float>(eta1), c0);
        set_reciprocals(c0);
    }
    for (int f = f0; f < f1; ++f) {
        if constexpr (!Flat) {
            // A curved plate: the exact map of the step's system frozen at
            // its midpoint, as the march takes it (curved_step_map).  It
            // carries an arc's rigid motions to rounding; a Runge-Kutta step
            // strains them by its truncation error, which swamps the bending
            // energy of a long mode (falling as 1/L^4).
            step_coefficients(a, p, static_cast<float>(eta1 + (f + 0.5) * h), cm);
            if (cm.curved) {
                curved_step_map(cm, h);
                apply_step_map<8>(cm.Phi, Z);
                continue;
            }
        }
        if (!uniform) {
            if (f == f0) {
                step_coefficients(a, p, static_cast<float>(eta1 + f * h), c0);
                set_reciprocals(c0);
            } else {
                c0 = c1;  // the last step's end
            }
            step_coefficients(a, p, static_cast<float>(eta1 + (f + 0.5) * h), cm);
            step_coefficients(a, p, static_cast<float>(eta1 + (f + 1) * h), c1);
            set_reciprocals(cm);
            set_reciprocals(c1);
        }
        const StripCoefficients& e0 = c0;
        const StripCoefficients& em = uniform ? c0 : cm;
        const StripCoefficients& e1 = uniform ? c0 : c1;
        strip_derivatives<8, false, Flat>(e0, Z, K);
        for (int m = 2; m <= kStates + 1; ++m)
            for (int v = 0; v < 8; ++v) {
                S[m][v] = K[m][v];
                Y[m][v] = Z[m][v] + 0.5 * h * K[m][v];
            }
        strip_derivatives<8, false, Flat>(em, Y, K);
        for (int m = 2; m <= kStates + 1; ++m)
            for (int v = 0; v < 8; ++v) {
                S[m][v] += 2 * K[m][v];
                Y[m][v] = Z[m][v] + 0.5 * h * K[m][v];
            }
        strip_derivatives<8, false, Flat>(em, Y, K);
        for (int m = 2; m <= kStates + 1; ++m)
            for (int v = 0; v < 8; ++v) {
                S[m][v] += 2 * K[m][v];
                Y[m][v] = Z[m][v] + h * K[m][v];
            }
        strip_derivatives<8, false, Flat>(e1, Y, K);
        for (int m = 2; m <= kStates + 1; ++m)
            for (int v = 0; v < 8; ++v) Z[m][v] += h / 6 * (S[m][v] + K[m][v]);
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) T[i][j] = Z[i + 2][j];
}

void certified_steps_baseline(const Analysis& a, int p, double X, int sub, int f0, int f1, Matrix8& T) {
    if (a.R[p] == 0.0f)
        certified_steps_inline<true>(a, p, X, sub, f0, f1, T);
    else
        certified_steps_inline<false>(a, p, X, sub, f0, f1, T);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
__attribute__((target("avx2"))) void certified_steps_avx2(const Analysis& a, int p, double X, int sub, int f0,
                                                          int f1, Matrix8& T) {
    if (a.R[p] == 0.0f)
        certified_steps_inline<true>(a, p, X, sub, f0, f1, T);
    else
        certified_steps_inline<false>(a, p, X, sub, f0, f1, T);
}
#endif

}  // namespace

void certified_transfer(const Analysis& a, int p, double X, int sub, int f0, int f1, Matrix8& T) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool avx2 = march_kernel_available(MarchKernel::avx2);
    if (avx2) {
        certified_steps_avx2(a, p, X, sub, f0, f1, T);
        return;
    }
#endif
    certified_steps_baseline(a, p, X, sub, f0, f1, T);
}

double certified_asymmetry(const Matrix8& K, double d) {
    const double s[8] = {d, d, d, 1.0, d, d, d, 1.0};
    double big = 0.0, diff = 0.0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            big = std::max(big, std::fabs(s[i] * K[i][j] * s[j]));
            diff = std::max(diff, std::fabs(s[i] * (K[i][j] - K[j][i]) * s[j]));
        }
    return diff / big;
}

CutBasis cut_basis(const Analysis& a, int p) {
    CutBasis k;
    const ClampedBounds cb = clamped_bounds(a, p);
    k.mu_b = cb.mu_b;
    k.mu_m = cb.mu_m;
    k.sigma_x = cb.sigma_x;
    k.omega_x = cb.omega_x;
    k.h = cb.h;
    k.step = cb.step;
    k.wave = cb.a;
    k.width = static_cast<double>(a.BP[p]) * std::fabs(static_cast<double>(a.ETA2[p]) - a.ETA1[p]);
    k.steps = a.KR[p];
    // flat or curved: a curved plate's system does not vary across it either
    k.uniform = a.SIG1[p] == a.SIG2[p];
    const auto rel = [&a, p](double eta) {
        return static_cast<double>(a.SIG1[p]) + (static_cast<double>(a.SIG2[p]) - a.SIG1[p]) * eta;
    };
    const double smax = std::max(std::fabs(rel(a.ETA1[p])), std::fabs(rel(a.ETA2[p])));
    k.stress_x = std::fabs(static_cast<double>(a.N0[p][1])) * smax;
    k.shortening_x = std::fabs(static_cast<double>(a.EPS0)) * smax;
    reduced_range(a, p, 4, k.blo, k.bhi);
    reduced_range(a, p, 1, k.mlo, k.mhi);
    k.blo *= k.h * k.h;
    k.bhi *= k.h * k.h;
    if (a.R[p] != 0.0f) k.curved = std::pow(k.mhi / k.blo, 0.25) / std::sqrt(std::fabs(static_cast<double>(a.R[p])));
    return k;
}

StripCut certified_cut(const CutBasis& k, double X) {
    StripCut cut;
    const double fastest = fastest_rate(k, X);
    double s = kCertifiedRate / fastest;  // the longest Runge-Kutta step
    // sub-strips: at most two e-lengths, and narrow enough for J0 = 0
    double d = 2.0 / fastest;
    const ClampedBounds cb = bounds_of(k);
    if (!narrow_enough_certified(cb, d, X)) {
        double lo = 1.0E-9 * cb.step, hi = d;  // the narrowest width certified_limit tries
        if (!(lo < hi) || !narrow_enough_certified(cb, lo, X)) return cut;  // no width holds
        for (int it = 0; it < 60 && hi - lo > 1.0E-3 * lo; ++it) {
            const double m = 0.5 * (lo + hi);
            (narrow_enough_certified(cb, m, X) ? lo : hi) = m;
        }
        d = lo;
    }
    s = std::min(s, d);
    const double sub = std::ceil(k.step / s - 1.0E-9);
    if (!(sub * k.steps <= 1.0E9)) return cut;
    const int isub = std::max(1, static_cast<int>(sub));
    const double fine = k.step / isub;
    const int per = std::max(1, static_cast<int>(std::min(std::floor(d / fine * (1.0 + 1.0E-9)), 1.0E9)));
    // The work of the count: every step of a plate whose steps differ, every
    // sub-strip of one whose steps are all alike (one step's matrix, raised
    // to the sub-strip's power).
    const double work = k.uniform ? std::ceil(isub * static_cast<double>(k.steps) / per) : isub * static_cast<double>(k.steps);
    if (!(work <= kCertifiedSteps)) return cut;  // the count ends here: its caller says so
    cut.sub = isub;
    cut.per = per;
    return cut;
}

bool cut_holds(const CutBasis& k, const StripCut& cut, double X) {
    if (cut.sub < 1 || cut.per < 1) return false;
    return narrow_enough_certified(bounds_of(k), k.step / cut.sub * cut.per, X);
}

double certified_limit(const CutBasis& k) {
    const ClampedBounds cb = bounds_of(k);
    double lo = 0.0, hi = 1.0;
    if (cb.sigma_x > 0.0) {
        // the narrowest strip: the membrane floor without its width factor
        const double tiny = 1.0E-9 * cb.step;
        while (narrow_enough_certified(cb, tiny, hi) && hi < 1.0E30) hi *= 2.0;
        if (!(hi < 1.0E30)) return INFINITY;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            (narrow_enough_certified(cb, tiny, mid) ? lo : hi) = mid;
        }
        // and where the steps pass their bound, if that comes first
        if (certified_cut(k, lo).sub > 0) return lo;
        hi = lo;
        lo = 0.0;
    } else {
        // in tension the steps grow with the stress only
        while (certified_cut(k, hi).sub > 0 && hi < 1.0E30) hi *= 2.0;
        if (!(hi < 1.0E30)) return INFINITY;
    }
    for (int it = 0; it < 50; ++it) {
        const double mid = 0.5 * (lo + hi);
        (certified_cut(k, mid).sub > 0 ? lo : hi) = mid;
    }
    return lo;
}

bool certified_strips(const Analysis& a, int p, double X, const StripCut& cut, std::vector<StripMatrix>& out) {
    const int total = a.KR[p] * cut.sub;
    const int m = (total + cut.per - 1) / cut.per;
    out.resize(static_cast<std::size_t>(m));
    const double b = a.BP[p], h = a.HP[p];
    const double fine = b * std::fabs(static_cast<double>(a.ETA2[p]) - a.ETA1[p]) / total;
    const bool uniform = a.SIG1[p] == a.SIG2[p];  // every step's map the same (see cut_basis)
    Matrix8 P, T;
    if (uniform) certified_transfer(a, p, X, cut.sub, 0, 1, P);
    int last = -1;  // steps of the stiffness in out[s - 1], when it may be reused
    for (int s = 0; s < m; ++s) {
        const int f0 = s * cut.per, f1 = std::min(total, f0 + cut.per);
        Matrix8& K = out[static_cast<std::size_t>(s)].K;
        if (uniform && last == f1 - f0) {
            std::copy(&out[static_cast<std::size_t>(s - 1)].K[0][0], &out[static_cast<std::size_t>(s - 1)].K[0][0] + 64,
                      &K[0][0]);
            continue;
        }
        if (uniform)
            power(P, f1 - f0, T);
        else
            certified_transfer(a, p, X, cut.sub, f0, f1, T);
        if (!stiffness_from_transfer(T, b, h, K)) return false;
        if (!(certified_asymmetry(K, fine * (f1 - f0)) <= kCertifiedAsymmetry)) return false;
        symmetrise(K);
        last = uniform ? f1 - f0 : -1;
    }
    return true;
}

}  // namespace sekcja
