// The plate-strip differential system of a buckling increment.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// Right-hand side of the first-order system across plate a.IPL at load
// parameter a.X, with the coefficients frozen at the step midpoint a.ETAS.
// Y[1] is the position eta (its derivative is 1), Y[2..9] the state
// components z1..z8 (displacements u, v; forces n_y, n_xy*(1-omega); deflection
// w, slope, moment m_y, Kirchhoff shear), forces per plate thickness and
// moments per its square.  Double precision; the curvature and the relative
// pre-buckling stress are single-precision quantities.
void FPR(const Analysis& a, const double* Y, double* DY);

}  // namespace sekcja
