// Limit state of the bent section by the effective-width model.
#pragma once

#include <vector>

#include "capacity/amplitude_scan.hpp"
#include "model/analysis.hpp"
#include "model/outcome.hpp"
#include "output/results.hpp"

namespace sekcja {

// Writes the critical-stress record, steps the moment ratio until the
// extreme-fibre stress reaches the yield stress, writes the limit-state
// records and hands EPSXGR, MKRGR over in the record.  `r` receives, in the
// caller's units, the critical stress, Io, Mkr and My as soon as they are
// known, and the first limit state with the elastic branch leading to it.  Without a limit state up
// to M/Mkr = 1000 it returns normally with EPSXGR = MKRGR = 0.  Stops (after
// the critical-stress record) with "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU
// PLYNIECIA" when Mkr > My, "BLAD W POSZUKIWANIU MINIMUM" when no amplitude is
// found, "BLAD W KAPA" (after its console message) when the effective width is
// not positive, and "BLAD W SZEROKOSCI" when a step gives a non-finite value.
// Diagnostics go to a.trace.
void SZEROKOSC(Analysis& a, Output& out, CapacityResult& r);

// The elastic post-buckling branch of a perfect section up to a limit state:
// at moment ratio m the amplitude is the positive root of m = 1 + X^2/A1A1111
// and the end-shortening ratio (X*0.5)*(X*A1A0) + m, at 200 moment ratios
// evenly from 1; the limit state itself is the last point.
std::vector<PathPoint> elastic_path(float A1A0, float A1A1111, const LimitStateResult& limit);

}  // namespace sekcja
