// Runge-Kutta-Gill step and Gram-Schmidt orthonormalisation of the solution
// vectors carried across a plate.
#pragma once

#include <cmath>

#include "buckling/kernel.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// Solution vectors of the march: components 1..8 of vectors 1..5, indexed
// [component][vector] from 1.  Vectors 1..4 are independent solutions; vector
// 5 is the particular-solution slot (orthogonalised, never normalised).
using SolutionSet = double[kStates + 1][6];
// Gram-Schmidt coefficients GS(k,j), indexed from 1.
using GramSchmidt = double[6][6];

// Gill's coefficients: alpha multiplies k, beta the accumulator, gamma is
// subtracted from it (1 - sqrt(1/2) and 1 + sqrt(1/2) to sixteen digits).
struct Gill {
    static constexpr double alpha[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.1666666666666667};
    static constexpr double beta[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.3333333333333333};
    static constexpr double gamma[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.5};
};

// One fixed step of length KROK of the fourth-order Runge-Kutta method in
// Gill's form for Y[1..N] (double).  QG[1..N] is Gill's rounding-error
// accumulator; the caller clears it before every step.  `deriv(Y, DY)` fills
// DY[1..N]; DY holds the derivatives of the last stage on return.
template <class Deriv>
inline void RKG(double* Y, double* DY, int N, double KROK, double* QG, Deriv&& deriv) {
    for (int j = 0; j < 4; ++j) {
        deriv(Y, DY);
        for (int i = 1; i <= N; ++i) {
            const double k = KROK * DY[i];
            const double r = k * Gill::alpha[j] - Gill::beta[j] * QG[i];
            Y[i] = r + Y[i];
            QG[i] = (r * 3 + QG[i]) - k * Gill::gamma[j];
        }
    }
}

// The position component of an RKG step: its derivative is 1 whatever the
// state, so the position reached depends only on the start and the step.
// The same operations as RKG on Y[1] with DY[1] = 1 and a cleared accumulator.
SEKCJA_ALWAYS_INLINE double rkg_position(double xi, double KROK) {
    double q = 0.0;
    for (int j = 0; j < 4; ++j) {
        const double k = KROK * 1.0;
        const double r = k * Gill::alpha[j] - Gill::beta[j] * q;
        xi = r + xi;
        q = (r * 3 + q) - k * Gill::gamma[j];
    }
    return xi;
}

// RKG for the state rows 2..9 of L vectors at once (Z[m][v] = Y[m] of vector
// v, accumulators cleared here).  `deriv(Z, DZ)` fills DZ[2..9][0..L-1].
// Each vector undergoes exactly the operations of RKG; the position row is
// left alone (see rkg_position).
template <int L, class Deriv>
SEKCJA_ALWAYS_INLINE void rkg_states(double (&Z)[kStates + 2][L], double KROK, Deriv&& deriv) {
    double QG[kStates + 2][L];
    double DZ[kStates + 2][L];
    for (int m = 2; m <= kStates + 1; ++m)
        for (int v = 0; v < L; ++v) QG[m][v] = 0.0;
    for (int j = 0; j < 4; ++j) {
        deriv(Z, DZ);
        const double al = Gill::alpha[j], be = Gill::beta[j], ga = Gill::gamma[j];
        for (int m = 2; m <= kStates + 1; ++m)
            for (int v = 0; v < L; ++v) {
                const double k = KROK * DZ[m][v];
                const double r = k * al - be * QG[m][v];
                Z[m][v] = r + Z[m][v];
                QG[m][v] = (r * 3 + QG[m][v]) - k * ga;
            }
    }
}

// The classical fourth-order Runge-Kutta step for the state rows 2..9 of L
// vectors at once, for a system whose coefficients are frozen over the step.
// On such a system every four-stage method of order four is the same map,
// I + hA + (hA)^2/2 + (hA)^3/6 + (hA)^4/24, so this step is RKG's to rounding,
// in fewer operations; the march keeps RKG's own.
template <int L, class Deriv>
SEKCJA_ALWAYS_INLINE void rk4_states(double (&Z)[kStates + 2][L], double h, Deriv&& deriv) {
    double Y[kStates + 2][L], K[kStates + 2][L], S[kStates + 2][L];
    const double h2 = h / 2, h6 = h / 6;
    deriv(Z, K);
    for (int m = 2; m <= kStates + 1; ++m)
        for (int v = 0; v < L; ++v) {
            S[m][v] = K[m][v];
            Y[m][v] = Z[m][v] + h2 * K[m][v];
        }
    deriv(Y, K);
    for (int m = 2; m <= kStates + 1; ++m)
        for (int v = 0; v < L; ++v) {
            S[m][v] += 2 * K[m][v];
            Y[m][v] = Z[m][v] + h2 * K[m][v];
        }
    deriv(Y, K);
    for (int m = 2; m <= kStates + 1; ++m)
        for (int v = 0; v < L; ++v) {
            S[m][v] += 2 * K[m][v];
            Y[m][v] = Z[m][v] + h * K[m][v];
        }
    deriv(Y, K);
    for (int m = 2; m <= kStates + 1; ++m)
        for (int v = 0; v < L; ++v) Z[m][v] += h6 * (S[m][v] + K[m][v]);
}

// Classical Gram-Schmidt on the NV columns of YW (NS components each), in
// column order.  GS(k,j), k < j, is the component of vector j (as it entered)
// along the new vector k; GS(j,j) its length after the projections, taken as
// sqrt(squared length - squared projections); GS(NV,NV) = 1 (the last vector
// is orthogonalised only).  The part of GS below the diagonal is untouched.
// Vector j before the call = sum over k <= j of GS(k,j) * new vector k.
void ORTOGO(SolutionSet& YW, GramSchmidt& GS, int NS, int NV);

// ORTOGO on solution vectors held in lanes, Z[m][v] (component m - 1 in row
// m = 2..9, vector v + 1 in lane v): lanes 0..3 are the independent solutions,
// each normalised; a fifth lane, when there is one, is the particular-solution
// slot, orthogonalised only (its length is taken as 1, and a division by 1 is
// exact).  Gives the vectors of ORTOGO(..., 8, L) to the bit: vector j is
// computed from vectors 1..j only, every product and subtraction in the same
// order.  With Keep, GS[k][j] (k <= j, from 0) receives the coefficients as
// ORTOGO leaves them in GS(k+1, j+1), the diagonal of the fifth vector
// excepted.  Inline so that it is compiled with the instruction set of the
// march that calls it.
template <int L, bool Keep = false>
SEKCJA_ALWAYS_INLINE void ortho_lanes(double (&Z)[kStates + 2][L], double (&GS)[5][5]) {
    static_assert(L == 4 || L == 5, "four independent solutions, and optionally the particular one");
    for (int j = 0; j < L; ++j) {
        double g[5];
        const int last = j < 4 ? j : j - 1;  // the fifth vector's own length is never used
        for (int k = 0; k <= last; ++k) {
            double sum = 0.0;
            for (int m = 2; m <= kStates + 1; ++m) sum = sum + Z[m][k] * Z[m][j];
            g[k] = sum;
        }
        for (int k = 0; k < j; ++k) {
            if (j < 4) g[j] = g[j] - g[k] * g[k];
            for (int m = 2; m <= kStates + 1; ++m) Z[m][j] = Z[m][j] - Z[m][k] * g[k];
        }
        if constexpr (Keep)
            for (int k = 0; k < j && k < 4; ++k) GS[k][j] = g[k];
        if (j == 4) continue;
        g[j] = std::sqrt(g[j]);
        if constexpr (Keep) GS[j][j] = g[j];
        // The eight divisions by the length, four at a time: each is the
        // IEEE division of one component, whatever the register width.
        typedef double Four __attribute__((vector_size(4 * sizeof(double))));
        const Four lo = Four{Z[2][j], Z[3][j], Z[4][j], Z[5][j]} / g[j];
        const Four hi = Four{Z[6][j], Z[7][j], Z[8][j], Z[9][j]} / g[j];
        for (int m = 0; m < 4; ++m) {
            Z[m + 2][j] = lo[m];
            Z[m + 6][j] = hi[m];
        }
    }
}

}  // namespace sekcja
