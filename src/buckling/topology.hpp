// The buckling analysis of any cross-section: plates between nodes, branched
// or closed, through the section's exact stiffness.
//
// Each plate is cut into sub-strips of its integration steps, each with its
// exact stiffness at the load parameter (strip_stiffness.hpp); the plates'
// interior sub-strip edges are eliminated plate by plate and the rest is
// assembled at the nodes (count.hpp).  Three things come out of one
// assembly and factorisation:
//
// - the count J(X) of buckling loads below X (Wittrick-Williams: the
//   negative pivots of the whole stiffness, interior edges included, while
//   every sub-strip is narrow enough that none of its own clamped buckling
//   loads lies below X);
// - the characteristic value: the determinant of that whole stiffness.  For a
//   fixed cut into sub-strips it is a smooth function of X without poles
//   (the sub-strips' clamped loads lie above X), and its sign is (-1)^J, so
//   it changes sign at every buckling load of odd multiplicity and nowhere
//   else.  It is returned as its sign times exp(log|det| - offset);
// - at a root, the mode: the null vector of that stiffness (inverse
//   iteration through the same elimination), the displacements of every
//   node and sub-strip edge, and the state of every plate across its width
//   from its sub-strips' edges.
//
// The search brackets each root with the count, so none is passed over, and
// refines it with the characteristic value to the tolerance of the chain's
// search.
#pragma once

#include <vector>

#include "buckling/count.hpp"
#include "model/analysis.hpp"
#include "model/section.hpp"

namespace sekcja {

// The connectivity of a section given by nodes (nodes from 0 in the
// connectivity, from 1 in the section): each plate from its first node to its
// second, its directions at both from plate_line, and the edge conditions of
// node_edges (a node ending one plate with none given is free).
Connectivity section_connectivity(const Section& s);

// One evaluation at load parameter X, every plate cut as `cuts` says (index
// 1..NR, certified_cut): the count, and the characteristic value as sign and
// log|det|.  `ok` is false when a sub-strip's stiffness cannot be formed at
// X.  `guaranteed` tells that every sub-strip is narrow enough at X for
// `below` to be the count.
struct TopologyValue {
    bool ok = false;
    bool guaranteed = false;
    int below = 0;
    int sign = 0;          // sign of the determinant; 0 when exactly singular
    double log_abs = 0.0;  // log of its magnitude
};
// The cut of every plate (index 1..NR) that the count at X takes.
std::vector<StripCut> topology_cuts(const Analysis& a, double X);
TopologyValue topology_value(const Analysis& a, const Connectivity& c, const std::vector<StripCut>& cuts, double X);
// The certified count at X: the number of buckling loads below it, or -1
// where it cannot be formed (X beyond topology_limit).
int topology_count(const Analysis& a, const Connectivity& c, double X);
// The largest load parameter up to which the certified count can be formed.
double topology_limit(const Analysis& a);

// The roots of the current half-wave number (LAM set) from the window start
// XPOCZ up to xend: the n lowest, lowest first.  Each is bracketed by the
// certified count (J(0) = 0 is checked first), the cut of the bracket's top
// fixed, and refined on the determinant of that same stiffness to DOKL by
// regula falsi, the Illinois step where that stalls, and halving by count
// where both do; a root of even multiplicity, which the determinant does not
// cross, is found by the count alone, to the same width.  Fewer than n when
// the window holds fewer.  The window ends at topology_limit where that
// comes first (cut_short then says so).  Stops with "BLAD ZLICZENIA PRZY
// ZEROWYM OBCIAZENIU" when J(0) is not zero, with "WYNIK NIEPOTWIERDZONY:
// BRAK ZLICZENIA OBCIAZEN KRYTYCZNYCH" where a count cannot be formed, and
// with "PIERWIASTEK POZA PRZEDZIALEM ZLICZENIA" when the determinant's sign
// or a refined root disagrees with the count's bracket.  `evaluations`
// counts the assemblies.
std::vector<double> topology_roots(const Analysis& a, const Connectivity& c, double xend, int n,
                                   long* evaluations = nullptr, bool* cut_short = nullptr);

// The buckling mode at the root X: fills MODE(i, 1..8, p) for every point of
// every plate (the state of the plate-strip system in the plate's own axes,
// as the chain's mode recovery fills it) and AMAX, the signed largest
// deflection.  Stops with "BLAD W POSTACI WYBOCZENIA" when the stiffness
// cannot be formed at X.
void topology_mode(Analysis& a, const Connectivity& c, double X);

}  // namespace sekcja
