#include "buckling/topology.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "buckling/characteristic.hpp"
#include "buckling/search.hpp"
#include "buckling/strip_stiffness.hpp"
#include "output/stop.hpp"

namespace sekcja {

Connectivity section_connectivity(const Section& s) {
    Connectivity c;
    c.nodes = static_cast<int>(s.nodes.size());
    for (int p = 1; p <= static_cast<int>(s.plates.size()); ++p) {
        const std::array<int, 2>& ends = s.plate_nodes[static_cast<std::size_t>(p - 1)];
        const PlateLine line = plate_line(s, p);
        PlateLink l;
        l.plate = p;
        l.from = ends[0] - 1;
        l.to = ends[1] - 1;
        l.angle1 = line.start_angle;
        l.angle2 = line.end_angle;
        c.plates.push_back(l);
    }
    for (const std::pair<int, Edge>& e : s.node_edges) c.edges.push_back({e.first - 1, static_cast<int>(e.second)});
    return c;
}

namespace {

using Mat4 = double[4][4];

// One sub-strip's stiffness (a Matrix8 that a vector can hold).
using Strip = StripMatrix;

// log |det| of the pivots an ldlt_eliminate of the leading m unknowns left on
// the diagonal of A (n x n): 1 x 1 pivots, or 2 x 2 blocks whose off-diagonal
// entry it keeps.
double pivot_log(const double* A, int n, int m) {
    double s = 0.0;
    for (int k = 0; k < m;) {
        const double a = A[k * n + k];
        if (k + 1 < m && A[(k + 1) * n + k] != 0.0) {
            const double b = A[(k + 1) * n + k], c = A[(k + 1) * n + k + 1];
            s += std::log(std::fabs(a * c - b * b));
            k += 2;
        } else {
            s += std::log(std::fabs(a));
            k += 1;
        }
    }
    return s;
}

// The nodal unknowns: each node's axes (the section axes, or those of its one
// plate where an edge condition holds) and the index of each free degree of
// freedom (u, the in-plane displacement along the node's axes, the rotation),
// -1 where the edge condition holds it.
struct NodeLayout {
    std::vector<double> frame;
    std::vector<int> index;
    int dofs = 0;
};

bool held(int code, int dof) {
    static const int component[4] = {1, 2, 5, 6};
    for (int i = 1; i <= 4; ++i)
        if (KZERO[code][i] == component[dof]) return true;
    return false;
}

NodeLayout node_layout(const Connectivity& c) {
    NodeLayout n;
    n.frame.assign(static_cast<std::size_t>(c.nodes), 0.0);
    std::vector<int> code(static_cast<std::size_t>(c.nodes), 0);
    for (const NodeEdge& e : c.edges) {
        code[static_cast<std::size_t>(e.node)] = e.code;
        for (const PlateLink& l : c.plates) {
            if (l.from == e.node) n.frame[static_cast<std::size_t>(e.node)] = l.angle1;
            if (l.to == e.node) n.frame[static_cast<std::size_t>(e.node)] = l.angle2;
        }
    }
    n.index.assign(static_cast<std::size_t>(c.nodes) * kEdgeDofs, -1);
    for (int nd = 0; nd < c.nodes; ++nd)
        for (int d = 0; d < kEdgeDofs; ++d) {
            const int cd = code[static_cast<std::size_t>(nd)];
            if (cd == 0 || !held(cd, d)) n.index[static_cast<std::size_t>(nd * kEdgeDofs + d)] = n.dofs++;
        }
    return n;
}

// The plate's edge displacements in its own axes from the node's:
// local = G node, at edge e (0 start, 1 end).
void edge_rotation(const NodeLayout& n, const PlateLink& l, int e, Mat4& G) {
    const int node = e == 0 ? l.from : l.to;
    const double t = (e == 0 ? l.angle1 : l.angle2) - n.frame[static_cast<std::size_t>(node)];
    const double cs = std::cos(t), sn = std::sin(t);
    for (auto& r : G)
        for (double& v : r) v = 0.0;
    G[0][0] = 1.0;
    G[1][1] = cs;
    G[1][2] = sn;
    G[2][1] = -sn;
    G[2][2] = cs;
    G[3][3] = 1.0;
}

// The unknowns of eliminating the edge between the stiffness K of the part
// of a plate so far (its start edge S, its end edge I) and the next
// sub-strip's Ks (edges I and E): I, S, E in a 12 x 12 matrix.
void join(const Matrix8& K, const Matrix8& Ks, double (&M)[12][12]) {
    for (auto& r : M)
        for (double& v : r) v = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            M[i][j] = K[4 + i][4 + j] + Ks[i][j];
            M[i][4 + j] = K[4 + i][j];
            M[4 + i][j] = K[i][4 + j];
            M[i][8 + j] = Ks[i][4 + j];
            M[8 + i][j] = Ks[4 + i][j];
            M[4 + i][4 + j] = K[i][j];
            M[8 + i][8 + j] = Ks[4 + i][4 + j];
        }
}

constexpr double kPivotFloor = 1.0E-15;

// Solves the 4 x 4 system A X = B for `cols` right-hand sides (columns of B,
// overwritten by X) by Gaussian elimination with row pivoting.  A pivot below
// the rounding of the matrix's size is raised to it: at a root the system is
// as singular as the stiffness, and the large solution it then gives is the
// one inverse iteration looks for.
template <int C>
void solve4(Mat4& A, double (&B)[4][C], int cols) {
    double big = 0.0;
    for (auto& r : A)
        for (double v : r) big = std::max(big, std::fabs(v));
    const double tiny = (big > 0.0 ? big : 1.0) * kPivotFloor;
    for (int k = 0; k < 4; ++k) {
        int ip = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[ip][k])) ip = i;
        if (ip != k) {
            for (int j = 0; j < 4; ++j) std::swap(A[ip][j], A[k][j]);
            for (int j = 0; j < cols; ++j) std::swap(B[ip][j], B[k][j]);
        }
        if (std::fabs(A[k][k]) < tiny) A[k][k] = A[k][k] < 0.0 ? -tiny : tiny;
        for (int i = k + 1; i < 4; ++i) {
            const double f = A[i][k] / A[k][k];
            if (f == 0.0) continue;
            for (int j = k; j < 4; ++j) A[i][j] -= f * A[k][j];
            for (int j = 0; j < cols; ++j) B[i][j] -= f * B[k][j];
        }
    }
    for (int k = 3; k >= 0; --k)
        for (int j = 0; j < cols; ++j) {
            double t = B[k][j];
            for (int i = k + 1; i < 4; ++i) t -= A[k][i] * B[i][j];
            B[k][j] = t / A[k][k];
        }
}

// Solves the dense n x n system A x = b (A destroyed) by Gaussian elimination
// with row pivoting, a vanishing pivot replaced as in solve4.
void solve_dense(std::vector<double>& A, std::vector<double>& b, int n) {
    double big = 0.0;
    for (double v : A) big = std::max(big, std::fabs(v));
    const double tiny = (big > 0.0 ? big : 1.0) * kPivotFloor;
    const auto at = [&A, n](int i, int j) -> double& { return A[static_cast<std::size_t>(i) * n + j]; };
    for (int k = 0; k < n; ++k) {
        int ip = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(ip, k))) ip = i;
        if (ip != k) {
            for (int j = 0; j < n; ++j) std::swap(at(ip, j), at(k, j));
            std::swap(b[static_cast<std::size_t>(ip)], b[static_cast<std::size_t>(k)]);
        }
        if (std::fabs(at(k, k)) < tiny) at(k, k) = at(k, k) < 0.0 ? -tiny : tiny;
        for (int i = k + 1; i < n; ++i) {
            const double f = at(i, k) / at(k, k);
            if (f == 0.0) continue;
            for (int j = k; j < n; ++j) at(i, j) -= f * at(k, j);
            b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double t = b[static_cast<std::size_t>(k)];
        for (int i = k + 1; i < n; ++i) t -= at(k, i) * b[static_cast<std::size_t>(i)];
        b[static_cast<std::size_t>(k)] = t / at(k, k);
    }
}

// Adds G_e^T K_ef G_f of a plate's stiffness (its edges in its own axes) to
// the nodal stiffness.
void add_plate(const NodeLayout& nl, const PlateLink& l, const Matrix8& K, std::vector<double>& KN) {
    Mat4 G[2];
    edge_rotation(nl, l, 0, G[0]);
    edge_rotation(nl, l, 1, G[1]);
    const int node[2] = {l.from, l.to};
    const int n = nl.dofs;
    for (int e = 0; e < 2; ++e)
        for (int f = 0; f < 2; ++f) {
            double KG[4][4] = {};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k) KG[i][j] += K[4 * e + i][4 * f + k] * G[f][k][j];
            for (int i = 0; i < 4; ++i) {
                const int gi = nl.index[static_cast<std::size_t>(node[e] * kEdgeDofs + i)];
                if (gi < 0) continue;
                for (int j = 0; j < 4; ++j) {
                    const int gj = nl.index[static_cast<std::size_t>(node[f] * kEdgeDofs + j)];
                    if (gj < 0) continue;
                    double v = 0.0;
                    for (int k = 0; k < 4; ++k) v += G[e][k][i] * KG[k][j];
                    KN[static_cast<std::size_t>(gi) * n + gj] += v;
                }
            }
        }
}

}  // namespace

namespace {

// The level of X: the cut is chosen at the next of the loads 2^(k/4) above
// X, so that it is one and the same over each such interval, and the count
// at a load and the root refined near it see one discretisation.
double cut_level(double X) { return X > 0.0 ? std::exp2(std::ceil(std::log2(X) * 4.0) / 4.0) : 0.0; }

using Bases = std::vector<CutBasis>;

Bases bases_of(const Analysis& a) {
    Bases k(static_cast<std::size_t>(a.NR) + 1);
    for (int p = 1; p <= a.NR; ++p) k[static_cast<std::size_t>(p)] = cut_basis(a, p);
    return k;
}

// The cuts at X (a plate with sub = 0 where none can be made).
std::vector<StripCut> cuts_at(const Analysis& a, const Bases& k, double X) {
    std::vector<StripCut> cuts(static_cast<std::size_t>(a.NR) + 1);
    const double level = cut_level(X);
    for (int p = 1; p <= a.NR; ++p) {
        StripCut& cut = cuts[static_cast<std::size_t>(p)];
        cut = certified_cut(k[static_cast<std::size_t>(p)], level);
        if (cut.sub < 1) cut = certified_cut(k[static_cast<std::size_t>(p)], X);  // the level beyond the limit
    }
    return cuts;
}

bool all_cut(const Analysis& a, const std::vector<StripCut>& cuts) {
    for (int p = 1; p <= a.NR; ++p)
        if (cuts[static_cast<std::size_t>(p)].sub < 1) return false;
    return true;
}

double limit_of(const Analysis& a, const Bases& k) {
    double lim = INFINITY;
    for (int p = 1; p <= a.NR; ++p) lim = std::min(lim, certified_limit(k[static_cast<std::size_t>(p)]));
    return lim;
}

// Plates p and q alike in every datum their strips are formed from.
bool alike(const Analysis& a, int p, int q) {
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return same(a.BP[p], a.BP[q]) && same(a.HP[p], a.HP[q]) && a.KR[p] == a.KR[q] && same(a.ETA1[p], a.ETA1[q]) &&
           same(a.ETA2[p], a.ETA2[q]) && same(a.SIG1[p], a.SIG1[q]) && same(a.SIG2[p], a.SIG2[q]) &&
           same(a.R[p], a.R[q]) && same(a.ABD[p], a.ABD[q]) && same(a.ABDI[p], a.ABDI[q]) && same(a.N0[p], a.N0[q]);
}

TopologyValue value_with(const Analysis& a, const Connectivity& c, const Bases& k,
                         const std::vector<StripCut>& cuts, double X) {
    TopologyValue v;
    const NodeLayout nl = node_layout(c);
    std::vector<double> KN(static_cast<std::size_t>(nl.dofs) * nl.dofs, 0.0);
    int sign = 1;
    double log_abs = 0.0;
    v.guaranteed = true;
    std::vector<Strip> Ks;
    // A plate alike in every datum to one condensed before (the corners of a
    // rounded section, its flanges and lips) condenses alike: its strips'
    // inertia and pivots, and its edge stiffness, are taken over.
    struct Condensed {
        int plate;
        int below, sign;
        std::vector<double> logs;  // each join's, in order
        Matrix8 K;
    };
    std::vector<Condensed> done;
    for (const PlateLink& l : c.plates) {
        const int p = l.plate;
        const StripCut& cut = cuts[static_cast<std::size_t>(p)];
        if (cut.sub < 1) return v;
        const Condensed* twin = nullptr;
        for (const Condensed& d : done)
            if (alike(a, d.plate, p) && cuts[static_cast<std::size_t>(d.plate)].sub == cut.sub &&
                cuts[static_cast<std::size_t>(d.plate)].per == cut.per) {
                twin = &d;
                break;
            }
        if (twin) {
            v.below += twin->below;
            sign *= twin->sign;
            for (double g : twin->logs) log_abs += g;
            add_plate(nl, l, twin->K, KN);
            continue;
        }
        if (!cut_holds(k[static_cast<std::size_t>(p)], cut, X)) v.guaranteed = false;
        if (!certified_strips(a, p, X, cut, Ks)) return v;
        Condensed d;
        d.plate = p;
        d.below = 0;
        d.sign = 1;
        Matrix8& K = d.K;
        std::copy(&Ks[0].K[0][0], &Ks[0].K[0][0] + 64, &K[0][0]);
        for (std::size_t s = 1; s < Ks.size(); ++s) {
            double M[12][12];
            join(K, Ks[s].K, M);
            const Inertia in = ldlt_eliminate(&M[0][0], 12, 4);
            v.below += in.negative;
            sign *= in.det_sign;
            d.below += in.negative;
            d.sign *= in.det_sign;
            d.logs.push_back(pivot_log(&M[0][0], 12, 4));
            log_abs += d.logs.back();
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j) K[i][j] = M[4 + i][4 + j];
        }
        add_plate(nl, l, K, KN);
        done.push_back(std::move(d));
    }
    const Inertia in = ldlt_eliminate(KN.data(), nl.dofs, nl.dofs);
    v.below += in.negative;
    sign *= in.det_sign;
    log_abs += pivot_log(KN.data(), nl.dofs, nl.dofs);
    v.ok = std::isfinite(log_abs) || sign == 0;
    v.sign = sign;
    v.log_abs = log_abs;
    return v;
}

}  // namespace

std::vector<StripCut> topology_cuts(const Analysis& a, double X) { return cuts_at(a, bases_of(a), X); }

double topology_limit(const Analysis& a) { return limit_of(a, bases_of(a)); }

TopologyValue topology_value(const Analysis& a, const Connectivity& c, const std::vector<StripCut>& cuts, double X) {
    return value_with(a, c, bases_of(a), cuts, X);
}

int topology_count(const Analysis& a, const Connectivity& c, double X) {
    const Bases k = bases_of(a);
    const TopologyValue v = value_with(a, c, k, cuts_at(a, k, X), X);
    return v.ok && v.guaranteed ? v.below : -1;
}

std::vector<double> topology_roots(const Analysis& a, const Connectivity& c, double xend, int n,
                                   long* evaluations, bool* cut_short) {
    std::vector<double> roots;
    long count = 0;
    if (cut_short) *cut_short = false;
    const Bases bases = bases_of(a);
    // The certified count reaches up to the load where no strip, however
    // narrow, keeps its clamped loads above it, or where the cut would take
    // too many steps; the window ends there, found when the search gets so
    // far.
    bool limited = false;
    const auto limit_window = [&]() {
        if (limited) return;
        limited = true;
        const double limit = limit_of(a, bases);
        if (limit < xend) {
            xend = limit;
            if (cut_short) *cut_short = true;
        }
    };
    // Every point where the count was taken, with the cut it was taken with.
    struct Seen {
        double X;
        TopologyValue v;
        std::vector<StripCut> cuts;
    };
    std::vector<Seen> seen;
    const auto same = [](const std::vector<StripCut>& x, const std::vector<StripCut>& y) {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].sub != y[i].sub || x[i].per != y[i].per) return false;
        return true;
    };
    const auto value = [&](double X, const std::vector<StripCut>& cuts) -> TopologyValue {
        for (const Seen& q : seen)
            if (q.X == X && same(q.cuts, cuts)) return q.v;
        ++count;
        seen.push_back({X, value_with(a, c, bases, cuts, X), cuts});
        return seen.back().v;
    };
    // The count at X with the cut X needs (or `cuts`); a count that cannot be
    // formed is a stop: nothing below the window's end is left uncounted.
    const auto below = [&](double X, const std::vector<StripCut>* cuts = nullptr) {
        const TopologyValue v = cuts ? value(X, *cuts) : value(X, cuts_at(a, bases, X));
        if (!v.ok || !v.guaranteed) throw Stop(stops::kUncounted);
        return v.below;
    };
    const double start = a.XPOCZ;
    if (!(xend > start)) return roots;
    // Nothing buckles below no load: a count above zero there is no count.
    if (below(0.0) != 0) throw Stop(stops::kCountAtZero);
    if (start > 0.0 && !all_cut(a, cuts_at(a, bases, start))) limit_window();
    if (!(xend > start)) return roots;
    const int j0 = start > 0.0 ? below(start) : 0;
    // Bisection stops at this width: two roots closer than that are one root
    // of multiplicity two to the search.
    const auto too_narrow = [&](double lo, double hi) {
        return hi - lo <= std::max(static_cast<double>(a.DOKL), 8.0 * 2.220446049250313E-16 * std::fabs(hi));
    };
    // A bracket within the search's accuracy (1e-6) of the root found
    // before it: there the cuts of its two ends may part a multiple root by
    // their rounding, and the root sought is that root again.
    const auto repeats_previous = [&roots](double lo, double hi) {
        return !roots.empty() && std::fabs(0.5 * (lo + hi) - roots.back()) <= 1.0E-6 * std::fabs(roots.back());
    };
    for (int k = 1; k <= n; k = static_cast<int>(roots.size()) + 1) {
        const int target = j0 + k;
        // The tightest bracket known: J(lo) < target <= J(hi).
        double lo = start, hi = xend;
        int jlo = j0, jhi = -1;
        for (const Seen& q : seen) {
            if (!q.v.ok || !q.v.guaranteed || q.X < start) continue;
            if (q.v.below < target && q.X > lo) lo = q.X, jlo = q.v.below;
            if (q.v.below >= target && q.X <= hi) hi = q.X, jhi = q.v.below;
        }
        // None known: upwards from the highest load below, in doubling steps
        // (the roots sought lie low in the window), up to the window's end.
        double step = a.XKROK > 0.0f ? a.XKROK : 0.2;
        while (jhi < 0 && lo < xend) {
            const double x = std::min(lo + step, xend);
            if (!all_cut(a, cuts_at(a, bases, x)) && !limited) {
                limit_window();  // and try again below the count's end
                continue;
            }
            const int j = below(x);
            if (j >= target) {
                hi = x;
                jhi = j;
            } else {
                lo = x;
                jlo = j;
                step *= 2.0;
            }
        }
        if (jhi < 0) break;  // fewer roots than asked for in the window
        // Down to one root in the bracket, and to one level of the cut, so
        // that the determinant is one smooth function across the bracket and
        // the count anywhere near the root is taken with the same cut.
        while (!too_narrow(lo, hi)) {
            double x = cut_level(lo);
            if (jlo == target - 1 && jhi == target) {
                if (!(x < hi)) break;  // one root, one level
            } else {
                x = 0.5 * (lo + hi);
            }
            if (!(x > lo)) x = 0.5 * (lo + hi);  // from the window's start at 0
            const int j = below(x);
            if (j >= target)
                hi = x, jhi = j;
            else
                lo = x, jlo = j;
        }
        if (!(jlo == target - 1 && jhi == target)) {
            // A root of multiplicity jhi - jlo (to the width of the bracket).
            for (int m = jlo + 1; m <= jhi && static_cast<int>(roots.size()) < n; ++m)
                roots.push_back(0.5 * (lo + hi));
            continue;
        }
        // Both ends counted with the one cut (the counts above may have
        // taken the lower end's).  Where that cut's discretisation puts the
        // root a hair past an end, the bracket moves over by its width and
        // is halved again by that cut's count: down with the same cut (it
        // holds below its top), up with the cut of the new top, so that the
        // cut only grows finer.
        std::vector<StripCut> cuts = cuts_at(a, bases, hi);
        bool repeated = false;
        for (int moves = 0;; ++moves) {
            jlo = below(lo, &cuts);
            jhi = below(hi, &cuts);
            if (jlo < target && jhi >= target) break;
            if (moves == 4) {
                // At the root before, to the search's accuracy, the cuts of
                // the two ends part a multiple root by their rounding: this
                // is that root again.
                if (repeats_previous(lo, hi)) {
                    repeated = true;
                    break;
                }
                throw Stop(stops::kOutsideBracket);
            }
            const double w = hi - lo;
            if (jlo >= target) {
                if (!(lo > start)) throw Stop(stops::kOutsideBracket);
                hi = lo;
                lo = std::max(start, lo - w);
            } else {
                if (!(hi < xend)) throw Stop(stops::kOutsideBracket);
                lo = hi;
                hi = std::min(xend, hi + w);
                cuts = cuts_at(a, bases, hi);
            }
        }
        if (repeated) {
            roots.push_back(roots.back());
            continue;
        }
        while (!(jlo == target - 1 && jhi == target) && !too_narrow(lo, hi)) {
            const double x = 0.5 * (lo + hi);
            const int j = below(x, &cuts);
            if (j >= target)
                hi = x, jhi = j;
            else
                lo = x, jlo = j;
        }
        if (!(jlo == target - 1 && jhi == target)) {
            for (int m = jlo + 1; m <= jhi && static_cast<int>(roots.size()) < n; ++m)
                roots.push_back(0.5 * (lo + hi));
            continue;
        }
        // The determinant changes sign across the bracket: regula falsi on it.
        double offset = 0.0;
        bool have_offset = false;
        const auto fz = [&](double X) {
            const TopologyValue v = value(X, cuts);
            if (!v.ok) throw Stop(stops::kUncounted);
            if (v.sign == 0) return 0.0;
            if (!have_offset) {
                offset = v.log_abs;
                have_offset = true;
            }
            return v.sign * std::exp(std::min(v.log_abs - offset, 600.0));
        };
        FalsiBracket b;
        b.found = true;
        b.X1 = lo;
        b.FX1 = fz(lo);
        b.X2 = hi;
        b.FX2 = fz(hi);
        b.SG1 = search_sign(b.FX1);
        bool found = false;
        double root = 0.0;
        FalsiStats stats;
        if ((b.FX1 < 0.0) == (b.FX2 < 0.0) && b.FX1 != 0.0 && b.FX2 != 0.0) {
            // The count and the determinant's sign disagree: at the root
            // before, a multiple root that rounding parts; elsewhere a stop.
            if (!repeats_previous(lo, hi)) throw Stop(stops::kOutsideBracket);
            roots.push_back(roots.back());
            continue;
        }
        // A refined root stands where the count, a hair to either side of
        // it, agrees: the determinant spans hundreds of orders of magnitude
        // across a bracket, and a refinement may end on a point where one
        // end's value merely dwarfs the other's.
        const auto counted_root = [&](double x) {
            const double d = std::max(1.0E-9 * std::fabs(x), static_cast<double>(a.DOKL));
            return x - d >= lo && x + d <= hi && below(x - d, &cuts) == target - 1 && below(x + d, &cuts) >= target;
        };
        falsi_refine(fz, b, a.DOKL, found, root, &stats);
        bool refined = stats.converged;
        if (!refined) refined = illinois_refine(fz, b, a.DOKL, root);
        if (refined && !counted_root(root)) {
            // The determinant's zero, where rounding blurs it (a chain of
            // many plates and strips), may stand a hair off the count's
            // step.  The count to either side of a window about it, widened
            // up to a millionth of the root: where it changes across the
            // window, the refined root stands to that accuracy; where it
            // does not, the window's ends narrow the bracket for the
            // count's bisection.
            refined = false;
            const double d = std::max(1.0E-9 * std::fabs(root), static_cast<double>(a.DOKL));
            bool down = false, up = false;  // the count below the step at the window's lower end; above at its upper
            for (double w = 8.0 * d; w <= std::max(1.0E-6 * std::fabs(root), 8.0 * d); w *= 8.0) {
                const double x0 = root - w, x1 = root + w;
                if (!down) {
                    if (!(x0 > lo)) {
                        down = true;
                    } else if (below(x0, &cuts) < target) {
                        down = true;
                        lo = x0;
                    } else {
                        up = true;  // the step lies further down, below x1 too
                        hi = std::min(hi, x1);
                    }
                }
                if (!up) {
                    if (!(x1 < hi)) {
                        up = true;
                    } else if (below(x1, &cuts) >= target) {
                        up = true;
                        hi = x1;
                    } else {
                        down = true;  // further up, above x0 too
                        lo = std::max(lo, x0);
                    }
                }
                if (down && up) {
                    refined = true;  // the count steps within the window
                    break;
                }
            }
        }
        if (!refined) {
            // Where the refinements stall, the count narrows the bracket.
            while (!too_narrow(lo, hi)) {
                const double x = 0.5 * (lo + hi);
                (below(x, &cuts) >= target ? hi : lo) = x;
            }
            root = 0.5 * (lo + hi);
        }
        // The root must lie in the bracket the count gave it (or, at the
        // root before, be that multiple root again).
        if (!(root >= lo && root <= hi)) {
            if (!repeats_previous(lo, hi)) throw Stop(stops::kOutsideBracket);
            root = roots.back();
        }
        roots.push_back(root);
    }
    if (evaluations) *evaluations += count;
    return roots;
}

void topology_mode(Analysis& a, const Connectivity& c, double X) {
    const NodeLayout nl = node_layout(c);
    const std::vector<StripCut> cuts = topology_cuts(a, X);
    // Sub-strip stiffnesses of every plate (index 1..NR).
    std::vector<std::vector<Strip>> Ks(static_cast<std::size_t>(a.NR) + 1);
    for (std::size_t i = 0; i < c.plates.size(); ++i) {
        const int p = c.plates[i].plate;
        const StripCut& cut = cuts[static_cast<std::size_t>(p)];
        if (cut.sub < 1) throw Stop(stops::kZeroMode);
        bool copied = false;  // from a plate alike in every datum (see value_with)
        for (std::size_t j = 0; j < i && !copied; ++j) {
            const int q = c.plates[j].plate;
            const StripCut& other = cuts[static_cast<std::size_t>(q)];
            if (q != p && alike(a, q, p) && other.sub == cut.sub && other.per == cut.per) {
                Ks[static_cast<std::size_t>(p)] = Ks[static_cast<std::size_t>(q)];
                copied = true;
            }
        }
        if (!copied && !certified_strips(a, p, X, cut, Ks[static_cast<std::size_t>(p)])) throw Stop(stops::kZeroMode);
    }
    // The displacements of every edge: the nodes' (nodal axes) and each
    // plate's edges 0..m (its own axes, u, v, w, theta).
    std::vector<double> xn(static_cast<std::size_t>(nl.dofs), 0.0);
    std::vector<std::vector<std::array<double, 4>>> xe(static_cast<std::size_t>(a.NR) + 1);
    // A fixed right-hand side that excites every edge.
    unsigned seed = 12345u;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0 - 0.5;
    };
    for (double& v : xn) v = next();
    for (const PlateLink& l : c.plates) {
        auto& e = xe[static_cast<std::size_t>(l.plate)];
        e.assign(Ks[static_cast<std::size_t>(l.plate)].size() + 1, {0.0, 0.0, 0.0, 0.0});
        for (std::size_t s = 1; s + 1 < e.size(); ++s)
            for (double& v : e[s]) v = next();
    }
    // Inverse iteration: twice solve K x = (the previous x, normalised), by
    // the same elimination as the count, the plates' interior edges first.
    for (int iter = 0; iter < 2; ++iter) {
        // Scaled by the largest displacement, which cannot overflow.
        double norm = 0.0;
        for (double v : xn) norm = std::max(norm, std::fabs(v));
        for (const PlateLink& l : c.plates)
            for (std::size_t s = 1; s + 1 < xe[static_cast<std::size_t>(l.plate)].size(); ++s)
                for (double v : xe[static_cast<std::size_t>(l.plate)][s]) norm = std::max(norm, std::fabs(v));
        if (!(norm > 0.0) || !std::isfinite(norm)) throw Stop(stops::kZeroMode);
        norm = 1.0 / norm;
        std::vector<double> KN(static_cast<std::size_t>(nl.dofs) * nl.dofs, 0.0);
        std::vector<double> rn(xn.size());
        for (std::size_t i = 0; i < xn.size(); ++i) rn[i] = xn[i] * norm;
        // Per plate and eliminated edge: X_I = M_II^-1 [M_IS M_IE r_I].
        std::vector<std::vector<std::array<std::array<double, 9>, 4>>> back(static_cast<std::size_t>(a.NR) + 1);
        for (const PlateLink& l : c.plates) {
            const auto& ks = Ks[static_cast<std::size_t>(l.plate)];
            auto& e = xe[static_cast<std::size_t>(l.plate)];
            auto& bk = back[static_cast<std::size_t>(l.plate)];
            bk.assign(ks.size(), {});
            Matrix8 K;
            std::copy(&ks[0].K[0][0], &ks[0].K[0][0] + 64, &K[0][0]);
            double r[8] = {};
            for (std::size_t s = 1; s < ks.size(); ++s) {
                double M[12][12];
                join(K, ks[s].K, M);
                double rr[12] = {};
                for (int i = 0; i < 4; ++i) {
                    rr[i] = r[4 + i] + e[s][static_cast<std::size_t>(i)] * norm;
                    rr[4 + i] = r[i];
                }
                Mat4 MII;
                double B[4][9];
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) {
                        MII[i][j] = M[i][j];
                        B[i][j] = M[i][4 + j];
                        B[i][4 + j] = M[i][8 + j];
                    }
                    B[i][8] = rr[i];
                }
                solve4(MII, B, 9);
                for (int i = 0; i < 8; ++i) {
                    for (int j = 0; j < 8; ++j) {
                        double t = M[4 + i][4 + j];
                        for (int k = 0; k < 4; ++k) t -= M[4 + i][k] * B[k][j];
                        K[i][j] = t;
                    }
                    double t = rr[4 + i];
                    for (int k = 0; k < 4; ++k) t -= M[4 + i][k] * B[k][8];
                    r[i] = t;
                }
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 9; ++j) bk[s][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = B[i][j];
            }
            add_plate(nl, l, K, KN);
            // The condensed right-hand side at the plate's two edges, into
            // the nodes' axes.
            for (int e2 = 0; e2 < 2; ++e2) {
                Mat4 G;
                edge_rotation(nl, l, e2, G);
                const int node = e2 == 0 ? l.from : l.to;
                for (int j = 0; j < 4; ++j) {
                    const int gj = nl.index[static_cast<std::size_t>(node * kEdgeDofs + j)];
                    if (gj < 0) continue;
                    double t = 0.0;
                    for (int k = 0; k < 4; ++k) t += G[k][j] * r[4 * e2 + k];
                    rn[static_cast<std::size_t>(gj)] += t;
                }
            }
        }
        solve_dense(KN, rn, nl.dofs);
        xn = rn;
        // Back to the plates' edges: their two ends from the nodes, then the
        // eliminated edges from the last to the first.
        for (const PlateLink& l : c.plates) {
            auto& e = xe[static_cast<std::size_t>(l.plate)];
            const auto& bk = back[static_cast<std::size_t>(l.plate)];
            for (int e2 = 0; e2 < 2; ++e2) {
                Mat4 G;
                edge_rotation(nl, l, e2, G);
                const int node = e2 == 0 ? l.from : l.to;
                std::array<double, 4> q = {0.0, 0.0, 0.0, 0.0};
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) {
                        const int gj = nl.index[static_cast<std::size_t>(node * kEdgeDofs + j)];
                        if (gj >= 0) q[static_cast<std::size_t>(i)] += G[i][j] * xn[static_cast<std::size_t>(gj)];
                    }
                e[e2 == 0 ? 0 : e.size() - 1] = q;
            }
            for (std::size_t s = bk.size() - 1; s >= 1; --s) {
                // Edge s between sub-strips s-1 and s, from the start edge
                // and edge s+1.
                for (std::size_t i = 0; i < 4; ++i) {
                    double t = bk[s][i][8];
                    for (std::size_t j = 0; j < 4; ++j) t -= bk[s][i][j] * e[0][j] + bk[s][i][4 + j] * e[s + 1][j];
                    e[s][i] = t;
                }
            }
        }
    }

    double inplane = 0.0;  // the largest in-plane displacement
    // Each plate's state across its width: from every sub-strip's start edge
    // (its displacements, and the forces its stiffness gives them) through
    // the sub-strip's steps.
    a.AMAX = 0.0f;
    for (const PlateLink& l : c.plates) {
        const int p = l.plate;
        const auto& ks = Ks[static_cast<std::size_t>(p)];
        const auto& e = xe[static_cast<std::size_t>(p)];
        const StripCut& cut = cuts[static_cast<std::size_t>(p)];
        const int total = a.KR[p] * cut.sub;
        const double b = a.BP[p], h = a.HP[p];
        Matrix8 P;
        if (a.SIG1[p] == a.SIG2[p]) certified_transfer(a, p, X, cut.sub, 0, 1, P);
        for (std::size_t s = 0; s < ks.size(); ++s) {
            double f[4];
            for (int i = 0; i < 4; ++i) {
                double t = 0.0;
                for (int j = 0; j < 4; ++j)
                    t += ks[s].K[i][j] * e[s][static_cast<std::size_t>(j)] + ks[s].K[i][4 + j] * e[s + 1][static_cast<std::size_t>(j)];
                f[i] = -t;  // the stiffness gives the force on the edge; the state holds the resultant
            }
            double z[8] = {e[s][0], e[s][1], f[1] / h, f[0] / h, e[s][2], e[s][3] * b, -f[3] / (h * h), f[2] / h};
            // Through the sub-strip's Runge-Kutta steps, kept at the march's points.
            const int f0 = static_cast<int>(s) * cut.per, f1 = std::min(total, f0 + cut.per);
            // Under a uniform stress every step's matrix is alike, flat or
            // curved (see certified_strips): one step's, formed once per plate.
            const bool uniform = a.SIG1[p] == a.SIG2[p];
            for (int k = f0;; ++k) {
                if (k == f1) {
                    // The end edge's displacements as the stiffness solved them.
                    z[0] = e[s + 1][0];
                    z[1] = e[s + 1][1];
                    z[4] = e[s + 1][2];
                    z[5] = e[s + 1][3] * b;
                }
                if (k % cut.sub == 0)
                    for (int j = 1; j <= kStates; ++j) a.mode(p, j, k / cut.sub + 1) = z[j - 1];
                if (k == f1) break;
                Matrix8 T;
                if (!uniform) certified_transfer(a, p, X, cut.sub, k, k + 1, T);
                const Matrix8& M = uniform ? P : T;
                double zn[8];
                for (int i = 0; i < 8; ++i) {
                    double t = 0.0;
                    for (int j = 0; j < 8; ++j) t += M[i][j] * z[j];
                    zn[i] = t;
                }
                std::copy(zn, zn + 8, z);
            }
        }
        for (int k = 1; k <= a.KR[p] + 1; ++k) {
            if (std::fabs(a.AMAX) < std::fabs(a.mode(p, 5, k))) a.AMAX = static_cast<float>(a.mode(p, 5, k));
            inplane = std::max({inplane, std::fabs(a.mode(p, 1, k)), std::fabs(a.mode(p, 2, k))});
        }
    }
    // A deflection at the rounding of the in-plane displacements is none: the
    // mode lies in the section's plane.
    if (std::fabs(static_cast<double>(a.AMAX)) <= 1.0E-9 * inplane) a.AMAX = 0.0f;
}

}  // namespace sekcja
