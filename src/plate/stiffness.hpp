// Laminate stiffness of every plate by classical lamination theory.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// Gauss-Jordan elimination with row interchanges on W in place (double).
// W holds an N x N matrix in columns 1..N and right-hand sides in columns
// N+1..MC (1-based; N <= 6, MC <= 12).  On return columns N+1..MC hold the
// solutions and DETG the determinant of the left block (product of the
// pivots, sign changed at every interchange).  A running determinant below
// 1.0E-100 in magnitude ends the elimination at once, before any division.
void GAUS(double (&W)[7][13], int N, int MC, double& DETG);

// Fills ABD (A block / h, B blocks / h^2, D block / h^3) and its inverse ABDI
// for plates 1..NR from the layer table.  Stops with "WYZNACZNIK" when a
// plate's matrix is singular (|det| <= 1.0E-50).
void SZTYWNOSC(Analysis& a);

}  // namespace sekcja
