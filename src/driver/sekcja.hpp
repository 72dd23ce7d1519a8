// The analysis sequence: from a section description, or from the seven deck
// values of a box column, to the typed outcome (and the results records).
#pragma once

#include <string>

#include "driver/deck.hpp"
#include "model/analysis.hpp"
#include "model/outcome.hpp"
#include "model/section.hpp"
#include "output/results.hpp"

namespace sekcja {

struct Connectivity;

// ---- whole runs ---------------------------------------------------------------

// The run of one box column (flange width A, web width B, wall thickness H
// of flanges and webs alike): SEKCJA, the hand-over of the critical end
// shortening and moment, and the plastic-mechanism path, over the half-wave
// numbers of `half_waves` (one half-wave over L unless asked otherwise).  The
// results records go to `out` as the stages run.  Returns what every stage
// computed; a stop of the analysis is in the outcome (stopped, stop), with the
// records written before it.  The deck is taken as valid (validate_deck).
// With `member`, and a range from 1 by 1, the member's critical load is
// searched too (member_search, shortest half-wavelength a tenth of the
// narrower wall), whenever the critical load was found.
Outcome analyse_column(Analysis& a, Output& out, const Deck& deck, const HalfWaveRange& half_waves = {},
                       bool member = false);

// The same, throwing the stop (for callers that only need the record).
void run_deck(Analysis& a, Output& out, const Deck& deck);

// What buckle computes: everything, or the critical load alone (its load
// parameter, strain, stress and half-wave number, without the mode in the
// result and without the post-buckling coefficients), for signature curves.
enum class Stages { all, critical_load };

// The most lowest loads buckle gives at once.
constexpr int kMaxLowestLoads = 10;

// The buckling analysis of any section: check_section (throws SectionError;
// the one check of the run), laminate stiffness, pre-buckling state, the
// critical-load search by count for every half-wave number of s.half_waves,
// the governing mode, the `modes` (1..kMaxLowestLoads) lowest loads of the
// governing half-wave number, and the mode's post-buckling coefficients.  A
// stop is returned in the outcome with what was computed before it.  Keeps no
// global state; several calls may run at once.
Outcome buckle(const Section& s, int modes = 1, Stages stages = Stages::all);
Outcome buckle(Analysis& a, Output& out, const Section& s, int modes = 1, Stages stages = Stages::all);

// The number of buckling loads below the load parameter X of a section with
// `half_waves` half-waves over its length (check_section first; throws
// SectionError, for an X that is not finite or below 0 too).  Returns -1 when
// X lies beyond the load up to which the count is guaranteed (count_limit).
int count_below(const Section& s, int half_waves, double X);
// The same at a trial critical stress, E1 of the reference plate times the
// strain at relative stress 1 (BucklingResult::critical_stress); only for an
// isotropic section (is_isotropic), throwing SectionError otherwise.
int count_below_stress(const Section& s, int half_waves, double stress);

// The member's critical load over several half-waves, on a record that has
// been through the buckling phase of a range first = 1, step = 1: every
// half-wave number after the range up to 50, or until the half-wavelength
// L/M would fall below `shortest` (a tenth of the narrowest wall, say).  One count at the first root tells whether a half-wave number
// buckles lower; of those that do, the count on the scan's grid keeps the
// ones whose root may be the lowest, and only those are refined.  Each root
// is the one the range 1..M finds where that range's scan passed over no
// root.  Changes LAM.
MemberResult member_search(Analysis& a, float shortest, bool isotropic);

// ---- the phases of SEKCJA -----------------------------------------------------

// The box column as SEKCJA builds it: the section of box_section in bending,
// its capacity data (flanges A, HA; webs B, HB; modulus and yield stress) and
// the three phases, filling `o` stage by stage.  Throws Stop.
void SEKCJA(Analysis& a, Output& out, Outcome& o, float L, float A, float B, float HA, float HB, float E,
            float NI, float SIGY, const HalfWaveRange& half_waves = {});

// Fills the working record from a section description: plates, layers,
// junctions, edge codes, search settings.  Moduli (and the box's yield
// stress) are scaled by 2^stress_scale_exponent of the reference plate's
// first E1, recorded in a.stress_exp: the march keeps full accuracy for
// moduli of the order of those in MPa.  Then validate_section.  Stops with
// "BLAD W NR", "BLAD W LICZBIE WARSTW" or "BLAD W GRUBOSCI WARSTW".
void build_section(Analysis& a, const Section& s);
// The box of SEKCJA: build_section(box_section(L, A, B, HA, HB, E, NI)) and
// the capacity data of the limit-state stage (A, B, HA, HB, E, SIGY; E and
// SIGY scaled like the moduli).
void build_section(Analysis& a, float L, float A, float B, float HA, float HB, float E, float NI, float SIGY,
                   const HalfWaveRange& half_waves = {});
int stress_scale_exponent(float E);
// Checks the layer counts and the layer thicknesses of every plate, derives
// NI21 and the fibre angles in radians, and sets the reference strain EPS0 of
// plate NPL.  Used by build_section; also for sections assembled by hand.
void validate_section(Analysis& a);
// How the critical load of each half-wave number is searched.
enum class RootSearch {
    // The console's: the scan of the window and the refinement of its first
    // sign change (the results of the method, to the bit).  The count checks
    // it: a lower root the scan passed over is noted, a scan that found no
    // sign change in its first points is continued by the count, which
    // brackets the same first sign change at once, and a window the count
    // finds empty ends at once.
    scan,
    // Each root bracketed by a count and refined: with `any_section` the
    // certified search of buckling/topology.hpp (its own steps, the
    // determinant of the same stiffness), otherwise on the march's own
    // count and characteristic function.  No root is passed over; where the
    // count cannot be formed, or a refinement does not converge, a stop.
    count,
};

// Stiffness, pre-buckling state, the critical-load search and mode for every
// half-wave number of the range, and the governing mode.  The box's run
// stops when a mode cannot be recovered.  With `any_section` (buckle) a mode
// that the march from the first edge cannot resolve is recovered from the
// other end (see reverse_chain), and a root whose mode fails still counts:
// the stop text of the governing root's mode is returned (empty when it has
// one), its MODE left zero.  `how` searches the roots; with `passed_over`
// (RootSearch::scan), the lower roots the scan passed over, with their
// half-wave numbers.  With `topology` (a section given by nodes), or with
// `any_section` and RootSearch::count (buckle, for a chain too), the roots
// are bracketed by the certified count and refined on the determinant of the
// same stiffness, and the mode is its null vector (buckling/topology.hpp).
// Where no half-wave number has a root below the load up to which that count
// can be formed, and the window goes on beyond it, the stop says the result
// is not certified.
std::string buckling_phase(Analysis& a, Output& out, bool any_section = false, RootSearch how = RootSearch::scan,
                           std::vector<PassedOver>* passed_over = nullptr, const Connectivity* topology = nullptr);
// End of the critical-load scan: XKON, or the largest single-precision load
// parameter below the pole of the pre-buckling stretch factor 1 - EPS0*s*X of
// the most compressed fibre of the modelled parts, whichever is smaller.
// Needs EPS0, the edge stresses SIG1, SIG2 and the parts ETA1..ETA2.
float scan_end(const Analysis& a);
// Displacement tables of the governing mode and its post-buckling
// coefficients: the box's own formulas (WSPOL), or with `any_section` those
// that hold for any mode (section_coefficients), which buckle() takes.
void coefficients_phase(Analysis& a, bool any_section = false);

// ---- typed results from the record ---------------------------------------------

// The buckling phase's results; the critical stress only when `isotropic`.
BucklingResult buckling_result(const Analysis& a, bool isotropic, bool mode = true);
CoefficientsResult coefficients_result(const Analysis& a);

}  // namespace sekcja
