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

// The same coefficients of mode 1 for any section, from the same tables.
// Every fibre of the chain is shortened on average (over the half-wave) by
// the pre-buckling strain e(y) = P*EPS0*s(y) and by the mode's own
// shortening d(y) = (k^2/4) (u^2 + v^2 + w^2), k = pi*M/L (on a curved plate
// too: a fibre along the column is straight, so its stretch is exactly
// that, the measure whose work with the pre-buckling force the buckling
// system takes, flat or curved), so the membrane
// energy per unit amplitude is (L/2) * integral of S (e - xi^2 d)^2 over the
// section, S the plate's membrane stiffness in the loaded direction:
//   A0 = <e, e>,  A1 = 2 <e, d>,  A1111 = 2 <d, d>,
//   B1111 = 2 <r, r> with r = d - (<e, d>/<e, e>) e,
//   ETA = <r, r> / (<r, r> + <e, d>^2/<e, e>),
// with <f, g> = L * sum over the plates of the integral of S f g across the
// modelled part.  ETA = B1111/A1111 is the share of the mode's shortening
// that the pre-buckling strain pattern cannot follow: it lies in [0, 1]
// whatever the mode (0 for an Euler column, whose mode shortens every fibre
// alike), and it is formed so that rounding cannot take it outside.  The
// stress s is taken at each point itself, within the modelled part, and the
// work and quartic terms take the same displacements u, v, w, so modes that
// move the fold lines (distortional, global) are treated like local ones.
// The amplitude is measured by a rule that does not depend on how the
// section is described: the mode is scaled so that its mean square
// displacement <u^2 + v^2 + w^2, 1>/<1, 1> equals the square of the mean
// wall thickness <t, 1>/<1, 1>, whatever scale the tables carry.
// Double precision throughout; the results are rounded to single.  Stops
// with "99" on an even number of points and "BLAD WE WSPOLCZYNNIKACH" when
// the coefficients are undefined (no load, no displacement, or a value that
// is not a finite number), leaving the results untouched.
void section_coefficients(Analysis& a);

}  // namespace sekcja
