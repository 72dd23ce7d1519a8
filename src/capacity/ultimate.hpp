// Limit state of the bent section by the effective-width model.
#pragma once

#include "model/analysis.hpp"
#include "output/results.hpp"

namespace sekcja {

// The equilibrium record shared by the moment-ratio loop and F.
struct EquilibriumState {
    float X0 = 0.0f;      // initial imperfection amplitude
    float MMKR = 0.0f;    // current moment ratio M/Mkr
    float A1A0 = 0.0f;
    float A1A1111 = 0.0f;
};

// F(x) = MMKR - ((x^2/A1A1111 + 1)*x)/(X0 + x), single precision.
float F(const EquilibriumState& s, float x);

// Regula falsi with averaged secant points, single precision, on f(x):
// scans from XPOCZ upward in steps of XKROK (not beyond XKON) for the first
// sign change, then refines it to |correction| <= DOKL or 50 passes.
template <class Fn>
void FALSI3(Fn&& f, float XPOCZ, float XKON, float XKROK, float DOKL, bool& found, float& root);

// Writes the critical-stress record, steps the moment ratio until the
// extreme-fibre stress reaches the yield stress, writes the limit-state
// records and hands EPSXGR, MKRGR over in the record.  Without a limit state up
// to M/Mkr = 1000 it returns normally with EPSXGR = MKRGR = 0.  Stops (after
// the critical-stress record) with "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU
// PLYNIECIA" when Mkr > My, "BLAD W POSZUKIWANIU MINIMUM" when no amplitude is
// found, "BLAD W KAPA" (after its console message) when the effective width is
// not positive, and "BLAD W SZEROKOSCI" when a step gives a non-finite value.
// Diagnostics go to a.trace.
void SZEROKOSC(Analysis& a, Output& out);

}  // namespace sekcja

#include "capacity/falsi3_impl.hpp"
