// How many buckling loads lie below a trial load: the Wittrick-Williams count.
//
// J(X) = J0(X) + s{K(X)}: s{K} is the number of negative eigenvalues of the
// section's exact stiffness K(X) (assembled from the plates' strip
// stiffnesses, strip_stiffness.hpp), found as the negative pivots of a
// symmetric factorisation (Sylvester's law of inertia); J0 is the number of
// buckling loads below X of the sub-strips with every edge clamped.  The
// sub-strips are chosen narrow enough that J0 is zero (substrip_steps), so
// J(X) is the negative pivots of the plates' interior eliminations plus those
// of the assembled K.  As X rises through a buckling load one eigenvalue of K
// passes through zero from above, so J counts every buckling load, however
// close two of them lie.
//
// The assembly takes any connectivity: plates joining nodes, each with its
// direction in the cross-section plane at both ends, so the nodal degrees of
// freedom (u, and the in-plane displacement and rotation of the node) are in
// common section axes.  An open chain is nodes 0..NR, plate p joining node
// p-1 to node p (chain_connectivity).
//
// All functions need the record through the stiffness and pre-buckling stages
// (SZTYWNOSC, DOKRYTYCZ) with EPS0 and the LAM of the half-wave number set.
#pragma once

#include <vector>

#include "buckling/strip_stiffness.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// One plate of the section: plate `plate` (from 1) of the record joins node
// `from` (its start edge, eta = ETA1) to node `to` (its end edge).  `angle1`
// and `angle2` are the directions of the plate's v axis (increasing eta) at
// those edges, radians, counter-clockwise in the section plane; they differ
// for a curved plate by the turn of its modelled width.
struct PlateLink {
    int plate = 0;
    int from = 0, to = 0;
    double angle1 = 0.0, angle2 = 0.0;
};

// An edge condition (codes 1..8, the components it makes vanish in the axes
// of the one plate that ends at the node) at a node that ends one plate only.
struct NodeEdge {
    int node = 0;
    int code = 0;
};

struct Connectivity {
    int nodes = 0;
    std::vector<PlateLink> plates;
    std::vector<NodeEdge> edges;
};

// The open chain of the record: nodes 0..NR, plate p from node p-1 to node p,
// plate 1 along the first section axis, each junction turning by FI(p)
// degrees and each curved plate by its modelled width over its radius;
// ISYM(1) at node 0 and ISYM(2) at node NR.
Connectivity chain_connectivity(const Analysis& a);

// Inertia of a symmetric matrix, or of the part of it eliminated so far.
struct Inertia {
    int negative = 0;
    int zero = 0;       // pivots exactly zero (a singular matrix)
    int det_sign = 1;   // sign of the determinant of the eliminated part (0 when singular)
};

// Eliminates the first m of the n unknowns of the symmetric matrix A (n x n,
// row-major, full storage, destroyed) by an LDL^T factorisation with
// Bunch-Kaufman pivoting among those m; the trailing n-m block of A is left
// holding its Schur complement.  Returns the inertia of the eliminated part.
Inertia ldlt_eliminate(double* A, int n, int m);

// The assembled stiffness of the section at X over the nodes of `c`: the
// free nodal degrees of freedom (4 per node, u, the node's in-plane
// displacement along the section axes and its rotation; for a node with an
// edge condition, in the axes of its plate, the constrained ones removed),
// K row-major in `K` (size dofs x dofs), and the negative pivots of the
// plates' interior eliminations in `interior` (det of the whole stiffness,
// interior edges included, has the sign interior_sign times that of K).  Returns false when a plate's
// stiffness cannot be formed at X (no sub-strip narrow enough, or a pole).
struct AssembledStiffness {
    int dofs = 0;
    std::vector<double> K;
    int interior = 0;
    int interior_sign = 1;  // sign of the determinant of the interior eliminations
    int substrips = 0;
};
bool assemble_stiffness(const Analysis& a, const Connectivity& c, double X, AssembledStiffness& out);

// The count at X.  `guaranteed`: every sub-strip was narrow enough that J0 is
// zero (otherwise `below` is not a count and must not be used).  `det_sign`
// is the sign of det K (0 when K is exactly singular at X).
struct CountResult {
    bool guaranteed = false;
    int below = 0;
    int det_sign = 0;
};
CountResult count_roots(const Analysis& a, const Connectivity& c, double X);
// The same for the open chain of the record.
CountResult count_roots(const Analysis& a, double X);

// The largest load parameter up to which the count is guaranteed (one step of
// every plate narrow enough), for the half-wave number set: +inf when no
// fibre is compressed.
double count_limit(const Analysis& a);

}  // namespace sekcja
