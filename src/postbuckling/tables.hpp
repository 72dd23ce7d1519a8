// Mode displacement tables.
#pragma once

#include "model/analysis.hpp"

namespace sekcja {

// Copies state components 1, 2 and 5 of the scaled mode at point p of plate i
// into U1, V1, W1 (i, p, k), rounded to single precision.
void SILY(Analysis& a, int i, int p, int k);

}  // namespace sekcja
