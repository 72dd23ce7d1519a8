// Pre-buckling membrane state per unit load parameter.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// N0(i,1..6) (double) of plates 1..NR: the resultants of a longitudinal
// shortening `eps` with the transverse membrane force free (N0(i,2) = 0
// exactly).  Forces per unit thickness, moments per square of thickness.
void DOKRYTYCZ(Analysis& a, float eps);

}  // namespace sekcja
