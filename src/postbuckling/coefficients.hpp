// Initial post-buckling coefficients of the governing mode.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// Composite Simpson rule over N (odd, 3..41) equally spaced single-precision
// values F[1..N] from A to B.  The sum is formed in double, rounded to single,
// and RES = h*sum/3 in single with h = (B - A)/(N - 1).
void CALKA(float A, float B, int N, const float* F, float& RES);

// Energy coefficients A0, A1, A1111, B1111 and the ratios A1A0, A1A1111, ETA
// of mode 1 (single precision), from the mode tables U1, V1, W1.
// Stops with "99" when a plate has an even number of points, and with
// "BLAD WE WSPOLCZYNNIKACH" when A0, A1111 or B1111 is zero.
void WSPOL(Analysis& a);

}  // namespace sekcja
