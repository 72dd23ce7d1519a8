/*
 * Counts the buckling loads below a trial load X by assembling the section's nodal stiffness and
 * reading its inertia. chain_connectivity turns the record's open plate chain into nodes, plate
 * directions at each end and two edge conditions. assemble_stiffness rotates each plate's
 * edge-to-edge stiffness blocks from plate_stiffness into the nodes' axes and scatters them over
 * the free degrees of freedom, summing the plates' interior negative pivots and signs. count_roots
 * then factors the assembled K with ldlt_eliminate and adds its negative pivots to those interior
 * ones, while count_limit bounds the X for which that count holds.
 */
#include "buckling/count.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "buckling/characteristic.hpp"

namespace sekcja {

namespace {

// The elimination, with the order fixed at compile time where N > 0 (the
// 12 unknowns of two strips joined, met at every strip of every count).
template <int N>
Inertia ldlt_body(double* A, int n_any, int m) {
    // N is 12 for the order ldlt_eliminate specialises, so loop bounds are compile-time constants;
    // N = 0 falls back to the runtime order.
    const int n = N > 0 ? N : n_any;
    const auto at = [A, n](int i, int j) -> double& { return A[i * n + j]; };
    const auto swap_sym = [&](int i, int j) {  // exchange unknowns i and j
        if (i == j) return;
        for (int k = 0; k < n; ++k) std::swap(at(i, k), at(j, k));
        for (int k = 0; k < n; ++k) std::swap(at(k, i), at(k, j));
    };
    // The Bunch-Kaufman constant, about 0.64: a 1 x 1 pivot is kept when the diagonal is at least
    // alpha times the largest entry below it in its column.
    const double alpha = (1.0 + std::sqrt(17.0)) / 8.0;
    Inertia in;
    // Column lists fit on the stack up to 64 unknowns; larger orders use the heap vector instead.
    int small[64];
    std::vector<int> large(n > 64 ? static_cast<std::size_t>(n) : 0);
    int* const cols = n > 64 ? large.data() : small;
    int k = 0;
    while (k < m) {
        // Bunch-Kaufman choice of a 1 x 1 or 2 x 2 pivot among unknowns k..m-1.
        double lam = 0.0;
        int r = k;
        // lam is the largest magnitude below the diagonal in column k and r its row; only rows
        // before m are pivot candidates.
        for (int i = k + 1; i < m; ++i)
            if (std::fabs(at(i, k)) > lam) {
                lam = std::fabs(at(i, k));
                r = i;
            }
        int size = 1;
        if (lam > 0.0 && std::fabs(at(k, k)) < alpha * lam) {
            double sig = 0.0;
            for (int j = k; j < m; ++j)
                if (j != r) sig = std::max(sig, std::fabs(at(j, r)));
            if (std::fabs(at(k, k)) * sig >= alpha * lam * lam) {
                size = 1;
            } else if (std::fabs(at(r, r)) >= alpha * sig) {
                swap_sym(k, r);
            } else {
                swap_sym(k + 1, r);
                size = 2;
            }
        }
        if (size == 1) {
            const double d = at(k, k);
            if (d == 0.0) {
                ++in.zero;
                in.det_sign = 0;
                ++k;
                continue;  // a zero column below too (lam = 0): nothing to eliminate
            }
            // A negative 1 x 1 pivot is one negative eigenvalue and flips the sign of the
            // determinant.
            if (d < 0.0) {
                ++in.negative;
                in.det_sign = -in.det_sign;
            }
            // Only the columns where row k has an entry change (a banded
            // chain's stiffness has few).
            int nc = 0;
            for (int j = k + 1; j < n; ++j)
                if (at(k, j) != 0.0) cols[nc++] = j;
            // Rows run to n, not m, so the trailing unknowns receive the update and end holding
            // their Schur complement.
            for (int i = k + 1; i < n; ++i) {
                const double f = at(i, k) / d;
                if (f == 0.0) continue;
                // A non-finite multiplier updates every column: inf times a zero entry gives NaN,
                // which the sparse column list would skip, so the result matches a dense update.
                if (!std::isfinite(f)) {
                    for (int j = k + 1; j < n; ++j) at(i, j) -= f * at(k, j);
                    continue;
                }
                for (int q = 0; q < nc; ++q) {
                    const int j = cols[q];
                    at(i, j) -= f * at(k, j);
                }
            }
            // The factor L is not kept; clearing row and column k leaves only the remaining block,
            // which is all the inertia needs.
            for (int i = k + 1; i < n; ++i) at(i, k) = at(k, i) = 0.0;
            k += 1;
        } else {
            const double a = at(k, k), b = at(k + 1, k), c = at(k + 1, k + 1);
            // For the 2 x 2 pivot D = [a b; b c], det < 0 means one eigenvalue of each sign, and
            // det > 0 means both share the sign of the trace a + c; e.g. a = 0, b = 1, c = 0 gives
            // det = -1 and one negative.
            const double det = a * c - b * b;
            if (det < 0.0) {
                in.negative += 1;
                in.det_sign = -in.det_sign;
            } else if (det > 0.0) {
                if (a + c < 0.0) in.negative += 2;
            } else {
                in.zero += 1;
                in.det_sign = 0;
            }
            if (det != 0.0) {
                int nc = 0;
                for (int j = k + 2; j < n; ++j)
                    if (at(k, j) != 0.0 || at(k + 1, j) != 0.0) cols[nc++] = j;
                for (int i = k + 2; i < n; ++i) {
                    // row i times D^-1
                    const double x = at(i, k), y = at(i, k + 1);
                    // [f0 f1] = [x y] D^-1, using D^-1 = [c -b; -b a] / det.
                    const double f0 = (c * x - b * y) / det, f1 = (a * y - b * x) / det;
                    if (!std::isfinite(f0) || !std::isfinite(f1)) {
                        for (int j = k + 2; j < n; ++j) at(i, j) -= f0 * at(k, j) + f1 * at(k + 1, j);
                        continue;
                    }
                    for (int q = 0; q < nc; ++q) {
                        const int j = cols[q];
                        at(i, j) -= f0 * at(k, j) + f1 * at(k + 1, j);
                    }
                }
            }
            for (int i = k + 2; i < n; ++i) at(i, k) = at(k, i) = at(i, k + 1) = at(k + 1, i) = 0.0;
            k += 2;
        }
    }
    return in;
}

}  // namespace

// Only order 12 gets the fixed-order body; every other n runs the general one.
Inertia ldlt_eliminate(double* A, int n, int m) { return n == 12 ? ldlt_body<12>(A, n, m) : ldlt_body<0>(A, n, m); }

Connectivity chain_connectivity(const Analysis& a) {
    Connectivity c;
    c.nodes = a.NR + 1;
    // angle accumulates the direction of the v axis along the chain, starting at 0 for plate 1.
    double angle = 0.0;
    const double pi = std::acos(-1.0);
    for (int p = 1; p <= a.NR; ++p) {
        PlateLink l;
        l.plate = p;
        l.from = p - 1;
        l.to = p;
        l.angle1 = angle;
        // A curved plate turns by its modelled width over its radius, the way
        // a positive junction angle turns.
        if (a.R[p] != 0.0f)
            angle += std::fabs(static_cast<double>(a.ETA2[p]) - a.ETA1[p]) * a.BP[p] / a.R[p];
        l.angle2 = angle;
        c.plates.push_back(l);
        // Two flat plates with FI(1) = 90 give plate 1 the angles 0, 0 and plate 2 the angles
        // pi/2, pi/2.
        if (p < a.NR) angle += static_cast<double>(a.FI[p]) / 180.0 * pi;
    }
    c.edges.push_back({0, a.ISYM[1]});
    c.edges.push_back({a.NR, a.ISYM[2]});
    return c;
}

namespace {

// The displacement of edge code `code` that vanishes among (u, v, w, theta).
bool held(int code, int dof) {
    // dof 0..3 (u, v, w, theta) map to state components 1, 2, 5, 6 as KZERO lists them; e.g. code
    // 1 lists 1, 3, 5, 7, so u and w are held.
    static const int component[4] = {1, 2, 5, 6};
    for (int i = 1; i <= 4; ++i)
        if (KZERO[code][i] == component[dof]) return true;
    return false;
}

}  // namespace

bool assemble_stiffness(const Analysis& a, const Connectivity& c, double X, AssembledStiffness& out) {
    // Each node's axes: the section axes, or the axes of its plate where an
    // edge condition holds.
    std::vector<double> frame(static_cast<std::size_t>(c.nodes), 0.0);
    std::vector<int> code(static_cast<std::size_t>(c.nodes), 0);
    // An edge node takes the frame of the plate that reaches it, so its code's components are held
    // in that plate's axes; every other node keeps frame 0, the section axes.
    for (const NodeEdge& e : c.edges) {
        code[static_cast<std::size_t>(e.node)] = e.code;
        for (const PlateLink& l : c.plates) {
            if (l.from == e.node) frame[static_cast<std::size_t>(e.node)] = l.angle1;
            if (l.to == e.node) frame[static_cast<std::size_t>(e.node)] = l.angle2;
        }
    }
    // Free dofs are numbered node by node and held ones keep -1; e.g. NR = 2 with code 8 at both
    // ends holds all of nodes 0 and 2, leaving dofs = 4.
    std::vector<int> index(static_cast<std::size_t>(c.nodes) * kEdgeDofs, -1);
    int dofs = 0;
    for (int nd = 0; nd < c.nodes; ++nd)
        for (int d = 0; d < kEdgeDofs; ++d) {
            const int cd = code[static_cast<std::size_t>(nd)];
            if (cd == 0 || !held(cd, d)) index[static_cast<std::size_t>(nd * kEdgeDofs + d)] = dofs++;
        }
    out.dofs = dofs;
    out.K.assign(static_cast<std::size_t>(dofs) * dofs, 0.0);
    out.interior = 0;
    out.interior_sign = 1;
    out.substrips = 0;
    for (const PlateLink& l : c.plates) {
        PlateStiffness ps;
        // A failing plate ends the assembly with out partly filled; count_roots then returns an
        // unguaranteed result.
        if (!plate_stiffness(a, l.plate, X, ps)) return false;
        out.interior += ps.negative;
        out.interior_sign *= ps.det_sign;
        out.substrips += ps.substrips;
        // local (u, v, w, theta) = G (node's u, V, W, theta) at each end
        double G[2][4][4] = {};
        const int node[2] = {l.from, l.to};
        const double angle[2] = {l.angle1, l.angle2};
        for (int e = 0; e < 2; ++e) {
            // t is the plate's direction relative to the node's frame, zero at an edge node, so G
            // is the identity there.
            const double t = angle[e] - frame[static_cast<std::size_t>(node[e])];
            const double cs = std::cos(t), sn = std::sin(t);
            G[e][0][0] = 1.0;
            G[e][1][1] = cs;
            G[e][1][2] = sn;
            G[e][2][1] = -sn;
            G[e][2][2] = cs;
            G[e][3][3] = 1.0;
        }
        for (int e = 0; e < 2; ++e)
            for (int f = 0; f < 2; ++f) {
                // G_e^T K_ef G_f
                double KG[4][4] = {};
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        for (int k = 0; k < 4; ++k) KG[i][j] += ps.K[4 * e + i][4 * f + k] * G[f][k][j];
                for (int i = 0; i < 4; ++i) {
                    // Rows and columns of removed dofs are skipped, which imposes the edge
                    // conditions by dropping those unknowns.
                    const int gi = index[static_cast<std::size_t>(node[e] * kEdgeDofs + i)];
                    if (gi < 0) continue;
                    for (int j = 0; j < 4; ++j) {
                        const int gj = index[static_cast<std::size_t>(node[f] * kEdgeDofs + j)];
                        if (gj < 0) continue;
                        double v = 0.0;
                        for (int k = 0; k < 4; ++k) v += G[e][k][i] * KG[k][j];
                        out.K[static_cast<std::size_t>(gi) * dofs + gj] += v;
                    }
                }
            }
    }
    return true;
}

CountResult count_roots(const Analysis& a, const Connectivity& c, double X) {
    CountResult r;
    AssembledStiffness s;
    // A failed assembly returns the default result, with guaranteed false.
    if (!assemble_stiffness(a, c, X, s)) return r;
    const Inertia in = ldlt_eliminate(s.K.data(), s.dofs, s.dofs);
    r.guaranteed = true;
    // The plates' interior negative pivots plus those of K give the count J(X), with J0 taken as
    // zero.
    r.below = s.interior + in.negative;
    r.det_sign = s.interior_sign * in.det_sign;
    return r;
}

CountResult count_roots(const Analysis& a, double X) { return count_roots(a, chain_connectivity(a), X); }

double count_limit(const Analysis& a) {
    // Stays INFINITY when there are no plates or every plate's limit is infinite.
    double lim = INFINITY;
    for (int p = 1; p <= a.NR; ++p) lim = std::min(lim, plate_count_limit(a, p));
    return lim;
}

}  // namespace sekcja
