// Recovery of the buckling mode at every integration point.
#pragma once

#include "buckling/integration.hpp"
#include "eigen/cg.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"

namespace sekcja {

// Scales every eigenvector (column n = 1..N of ZR + i ZI) to unit Euclidean
// length; a zero column stays zero.
void NORMA(int N, Mat4& ZR, Mat4& ZI);

// Repeats the march at the root PIER keeping every state, takes the null
// vector of the end-condition matrix (the eigenvector of the eigenvalue at
// zero) and sweeps back to fill MODE(i, 1..8, p) for every point of every
// plate; sets AMAX, the signed largest deflection.  Stops with "4444" (after
// the warning) when the section has more than 501 integration points, and
// with "BLAD W WARTOSCIACH WLASNYCH" when the eigensolver fails.
void FZZ(Analysis& a, Output& out, double PIER);

// The march of FZZ runs from the first edge of the chain to the last.  A
// mode that dies away along it (a plate in bending whose buckles sit at its
// compressed start edge and decay across the tension side faster than double
// precision can follow) leaves the end-condition matrix without an
// eigenvalue at zero, and the least-modulus fallback of FZZ then takes an
// unrelated direction.  The same chain walked from its other end sees that
// mode grow instead.
//
// reverse_chain fills `r` with the chain of `a` walked from its last edge:
// plates, junctions and edge codes in reverse order, every plate turned end
// for end (its part and edge stresses swapped, radius and junction angles
// negated, layer stack reversed and fibre angles negated, since the turned
// plate's frame is the old one rotated half a turn about the column axis).
// The reference strain, the half-wave parameters LAM, the scale of the
// moduli and the search settings are those of `a`.  The laminate tables, the
// pre-buckling state and FIR are left for the caller to form (SZTYWNOSC,
// DOKRYTYCZ), as for any new record.
void reverse_chain(const Analysis& a, Analysis& r);

// Takes the mode that FZZ recovered on `r` = reverse_chain(a) back into a's
// MODE: point p of plate i is point KR+2-p of plate NR+1-i there, with the
// signs of the turned frame (v, the shear force, w and the moment m_y change
// sign; u, n_y, the rotation (slope) per unit width and the Kirchhoff shear
// keep it; a curved plate's rotation dw/dy + v/R keeps it too, its radius
// negated).
// Sets AMAX as FZZ's backward sweep would.
void take_reversed_mode(Analysis& a, const Analysis& r);

// The mode of the root PIER of `a` (its LAM set for the half-wave number)
// recovered on the chain walked from its other end: reverse_chain, its
// stiffness and pre-buckling state, its own root within 1e-4 of PIER (the
// two marches differ by rounding and discretisation, a few parts in 1e7),
// FZZ there, take_reversed_mode.  True when that march found an eigenvalue at
// zero and a mode with deflection, which is then a's MODE and AMAX; a is
// untouched otherwise.  May stop like FZZ.
bool mode_from_the_other_end(Analysis& a, Output& out, double PIER);

}  // namespace sekcja
