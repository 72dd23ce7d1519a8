// The analysis of one section, from the seven deck values to the results file.
#pragma once

#include "driver/deck.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"

namespace sekcja {

// Builds and validates the section model, then runs the buckling phase
// (stiffness, pre-buckling state, critical-load search and mode for every
// half-wave number, governing mode) and the post-buckling phase (mode tables,
// post-buckling coefficients, limit state).  Throws Stop.
void SEKCJA(Analysis& a, Output& out, float L, float A, float B, float HA, float HB, float E,
            float NI, float SIGY);

// Phases of SEKCJA, callable one by one.  build_section scales E and SIGY by
// 2^stress_scale_exponent(E) (recorded in a.stress_exp): the analysis then
// works with moduli in the range where its march keeps full accuracy.
int stress_scale_exponent(float E);
void build_section(Analysis& a, float L, float A, float B, float HA, float HB, float E, float NI,
                   float SIGY);
// Checks the layer counts and the layer thicknesses of every plate, derives
// NI21 and the fibre angles in radians, and sets the reference strain EPS0 of
// plate NPL.  Used by build_section; also for sections assembled by hand.
void validate_section(Analysis& a);
void buckling_phase(Analysis& a, Output& out);
// End of the critical-load scan: XKON, or the largest single-precision load
// parameter below the pole of the pre-buckling stretch factor 1 - EPS0*s*X of
// the most compressed fibre, whichever is smaller.  Needs EPS0 and the edge
// stresses SIG1, SIG2 of every plate.
float scan_end(const Analysis& a);
void postbuckling_phase(Analysis& a, Output& out);

// The whole run of a deck: SEKCJA, the hand-over of the critical end
// shortening and moment, and the plastic-mechanism path.  Throws Stop.
void run_deck(Analysis& a, Output& out, const Deck& deck);

}  // namespace sekcja
