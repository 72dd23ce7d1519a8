// Runge-Kutta-Gill step and Gram-Schmidt orthonormalisation of the solution
// vectors carried across a plate.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// Solution vectors of the march: components 1..8 of vectors 1..5, indexed
// [component][vector] from 1.  Vectors 1..4 are independent solutions; vector
// 5 is the particular-solution slot (orthogonalised, never normalised).
using SolutionSet = double[kStates + 1][6];
// Gram-Schmidt coefficients GS(k,j), indexed from 1.
using GramSchmidt = double[6][6];

// One fixed step of length KROK of the fourth-order Runge-Kutta method in
// Gill's form for Y[1..N] (double).  QG[1..N] is Gill's rounding-error
// accumulator; the caller clears it before every step.  `deriv(Y, DY)` fills
// DY[1..N]; DY holds the derivatives of the last stage on return.
template <class Deriv>
inline void RKG(double* Y, double* DY, int N, double KROK, double* QG, Deriv&& deriv) {
    // Gill's coefficients: alpha multiplies k, beta the accumulator, gamma is
    // subtracted from it (1 - sqrt(1/2) and 1 + sqrt(1/2) to sixteen digits).
    static constexpr double alpha[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.1666666666666667};
    static constexpr double beta[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.3333333333333333};
    static constexpr double gamma[4] = {0.5, 0.2928932188134525, 1.707106781186547, 0.5};
    for (int j = 0; j < 4; ++j) {
        deriv(Y, DY);
        for (int i = 1; i <= N; ++i) {
            const double k = KROK * DY[i];
            const double r = k * alpha[j] - beta[j] * QG[i];
            Y[i] = r + Y[i];
            QG[i] = (r * 3 + QG[i]) - k * gamma[j];
        }
    }
}

// Classical Gram-Schmidt on the NV columns of YW (NS components each), in
// column order.  GS(k,j), k < j, is the component of vector j (as it entered)
// along the new vector k; GS(j,j) its length after the projections, taken as
// sqrt(squared length - squared projections); GS(NV,NV) = 1 (the last vector
// is orthogonalised only).  The part of GS below the diagonal is untouched.
// Vector j before the call = sum over k <= j of GS(k,j) * new vector k.
void ORTOGO(SolutionSet& YW, GramSchmidt& GS, int NS, int NV);

}  // namespace sekcja
