// Recovery of the buckling mode at every integration point.
#pragma once

#include "buckling/integration.hpp"
#include "eigen/cg.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"

namespace sekcja {

// Scales every eigenvector (column n = 1..N of ZR + i ZI) to unit Euclidean
// length; a zero column stays zero.
void NORMA(int N, Mat4& ZR, Mat4& ZI);

// Repeats the march at the root PIER keeping every state, takes the null
// vector of the end-condition matrix (the eigenvector of the eigenvalue at
// zero) and sweeps back to fill MODE(i, 1..8, p) for every point of every
// plate; sets AMAX, the signed largest deflection.  Stops with "4444" (after
// the warning) when the section has more than 501 integration points, and
// with "BLAD W WARTOSCIACH WLASNYCH" when the eigensolver fails.
void FZZ(Analysis& a, Output& out, double PIER);

}  // namespace sekcja
