// Roots of the characteristic function bracketed by the count of buckling
// loads (count.hpp) and refined on the characteristic function.
//
// The brackets are intervals of the scan's own grid (X_0 = start,
// X_{k+1} = X_k + step, summed in double exactly as falsi_scan sums them),
// found by counting instead of evaluating every grid point: the interval that
// holds the j-th root is the first whose end point counts j roots.  Where
// that interval holds that one root only, it is the very bracket on which a
// scan that passed over no root would refine it, and the refinement is the
// scan's (falsi_refine), so the root is the same to the bit.  Where it holds
// more (two roots closer than a step), it is halved by the count until the
// j-th root is alone.  The count needs no sign change, so no root is passed
// over, whatever the step.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "buckling/count.hpp"
#include "buckling/search.hpp"

namespace sekcja {

// The scan's points, formed on demand.
class ScanGrid {
public:
    ScanGrid(float start, float step) : step_(step) { x_.push_back(static_cast<double>(start)); }
    double at(long k) {
        while (static_cast<long>(x_.size()) <= k) x_.push_back(x_.back() + static_cast<double>(step_));
        return x_[static_cast<std::size_t>(k)];
    }

private:
    float step_;
    std::vector<double> x_;
};

struct CountedRoot {
    bool found = false;      // the j-th root lies in the counted window
    bool converged = false;  // the refinement met its tolerance (or the root is a multiple one)
    double root = 0.0;
    FalsiBracket bracket;    // the bracket refined (grid points where it is a grid interval)
    bool grid_bracket = false;  // the bracket is a whole interval of the scan's grid
    int multiplicity = 1;    // roots at the same load, as far as the count can part them
    bool uncounted = false;  // the count was not guaranteed somewhere it was needed
};

struct CountedStats {
    int counts = 0;
    int evaluations = 0;  // of the characteristic function
};

// `fz(X)` is the characteristic function; `count(X)` the CountResult at X.
// The window is [start, end]; end must not lie beyond the count's limit.
template <class Fz, class Count>
class CountedSearch {
public:
    CountedSearch(Fz fz, Count count, float start, float end, float step, float tolerance)
        : fz_(fz), count_(count), grid_(start, step), start_(start), end_(end), tol_(tolerance) {
        base_ = start > 0.0f ? counted(start) : 0;
    }

    // Roots counted below X above the window's start (-1 when the count is
    // not guaranteed there).
    int below(double X) {
        const int c = counted(X);
        return c < 0 ? -1 : c - base_;
    }
    // The same at the k-th point of the scan's grid, kept for locate.
    int below_grid_point(long k) {
        if (base_ < 0) return -1;
        if (k == 0) return 0;
        const int c = grid_count(k);
        return c < 0 ? -1 : c - base_;
    }

    // The interval of the scan's grid that holds the j-th root (j from 1)
    // above the window's start: grid points lo < hi (hi = -1: the interval
    // from the last grid point in the window to its end), and the roots
    // counted at both ends.  found = false when fewer than j roots lie in
    // the window, or the count failed (uncounted).
    struct GridInterval {
        bool found = false, uncounted = false;
        long lo = 0, hi = -1;
        int count_lo = 0, count_hi = 0;  // roots counted above the window's start
    };
    GridInterval locate(int j) {
        GridInterval g;
        const int need = base_ + j;
        if (base_ < 0) {
            g.uncounted = true;
            return g;
        }
        int at_end = -1;
        // The first grid point counting `need` roots: probe upwards by
        // doubling, then halve.
        long lo = 0, hi = -1;
        for (const auto& kv : grid_counts_) {  // what earlier roots already learnt
            if (kv.second >= 0 && kv.second < need && kv.first > lo) lo = kv.first;
            if (kv.second >= need && (hi < 0 || kv.first < hi)) hi = kv.first;
        }
        if (hi < 0) {
            long k = lo + 16 > 2 * lo ? lo + 16 : 2 * lo;
            for (;;) {
                if (grid_.at(k) > static_cast<double>(end_)) break;
                if (grid_count(k) >= need) {
                    hi = k;
                    break;
                }
                lo = k;
                k *= 2;
            }
            if (hi < 0) {
                // the last grid point inside the window, between lo and k
                long a = lo, b = k;
                while (b - a > 1) {
                    const long m = a + (b - a) / 2;
                    if (grid_.at(m) > static_cast<double>(end_))
                        b = m;
                    else
                        a = m;
                }
                if (a > lo && grid_count(a) >= need) {
                    hi = a;
                } else {
                    lo = a;
                    // the root, if any, lies between the last grid point
                    // and the window's end
                    at_end = end_count();
                    if (at_end < need) {
                        g.uncounted = failed_;
                        return g;
                    }
                }
            }
        }
        if (hi >= 0)
            while (hi - lo > 1) {
                const long m = lo + (hi - lo) / 2;
                if (grid_count(m) >= need)
                    hi = m;
                else
                    lo = m;
            }
        if (failed_) {
            g.uncounted = true;
            return g;
        }
        g.found = true;
        g.lo = lo;
        g.hi = hi;
        g.count_lo = (lo == 0 ? base_ : grid_count(lo)) - base_;
        g.count_hi = (hi < 0 ? at_end : grid_count(hi)) - base_;
        return g;
    }
    double grid_point(long k) { return grid_.at(k); }

    // The j-th root (j from 1) above the window's start, lowest first.
    CountedRoot root(int j) {
        CountedRoot r;
        const int need = base_ + j;
        const GridInterval g = locate(j);
        r.uncounted = g.uncounted;
        if (!g.found) return r;
        const long lo = g.lo, hi = g.hi;
        const bool hi_is_end = hi < 0;
        const int at_end = g.count_hi + base_;
        double a = grid_.at(lo);
        double b = hi_is_end ? static_cast<double>(end_) : grid_.at(hi);
        r.found = true;
        r.grid_bracket = !hi_is_end;
        // Part the j-th root from its neighbours in the bracket.
        int ca = lo == 0 ? base_ : grid_count(lo);
        int cb = hi_is_end ? at_end : grid_count(hi);
        while (!failed_ && !(ca == need - 1 && cb == need)) {
            const double m = 0.5 * (a + b);
            if (!(m > a && m < b) || b - a <= 1.0E-13 * std::fabs(b)) {
                if (!(a > static_cast<double>(start_))) {
                    // Roots counted arbitrarily close above the window's
                    // start: the stiffness there is no stiffness (a plate
                    // far too narrow for its neighbours), so no count.
                    failed_ = true;
                    break;
                }
                // a multiple root, as far as double precision parts it
                r.root = 0.5 * (a + b);
                r.converged = true;
                r.multiplicity = cb - ca;
                r.grid_bracket = false;
                return r;
            }
            r.grid_bracket = false;
            const int cm = counted(m);
            if (cm >= need) {
                b = m;
                cb = cm;
            } else {
                a = m;
                ca = cm;
            }
        }
        if (failed_) {
            r.found = false;
            r.uncounted = true;
            return r;
        }
        // One root in [a, b]: the characteristic function changes sign across it.
        for (int tries = 0; tries < 8; ++tries) {
            const double fa = f(a), fb = f(b);
            if (search_sign(fa) != search_sign(fb)) {
                r.bracket.found = true;
                r.bracket.X1 = a;
                r.bracket.FX1 = fa;
                r.bracket.X2 = b;
                r.bracket.FX2 = fb;
                r.bracket.SG1 = search_sign(fa);
                bool znal = false;
                FalsiStats st;
                const auto fx = [this](double x) { return f(x); };
                falsi_refine(fx, r.bracket, tol_, znal, r.root, &st);
                r.converged = st.converged;
                // Where the scan's refinement stalls, one that always
                // converges, on the same bracket.
                if (!r.converged) {
                    r.converged = illinois_refine(fx, r.bracket, tol_, r.root);
                    r.grid_bracket = false;
                }
                return r;
            }
            if ((fa < 0.0) != (fb < 0.0)) {
                // values too small for single precision: their double signs
                r.bracket = FalsiBracket{true, a, fa, b, fb, search_sign(fa)};
                r.grid_bracket = false;
                r.converged = illinois_refine([this](double x) { return f(x); }, r.bracket, tol_, r.root);
                return r;
            }
            // The count and the sign disagree near an end (the count's root
            // and the characteristic function's differ by the integrator's
            // asymmetry): narrow in from the end farther from the root.
            r.grid_bracket = false;
            const double m = 0.5 * (a + b);
            if (counted(m) >= need)
                b = m;
            else
                a = m;
        }
        // Where the integrator's stiffness is far from symmetric (steps long
        // against the section's waves), the count's root and the
        // characteristic function's part by more than a step: the latter is
        // looked for ever wider around the former.
        const double c = 0.5 * (a + b);
        r.grid_bracket = false;
        for (double d = 1.0E-6; d <= 1.1E-2; d *= 10.0) {
            const double xl = c * (1.0 - d), xr = c * (1.0 + d);
            const double fl = f(xl), fr = f(xr);
            if ((fl < 0.0) != (fr < 0.0)) {
                r.bracket = FalsiBracket{true, xl, fl, xr, fr, search_sign(fl)};
                r.converged = illinois_refine([this](double x) { return f(x); }, r.bracket, tol_, r.root);
                return r;
            }
        }
        r.root = c;
        r.converged = false;
        return r;
    }

    const CountedStats& stats() const { return stats_; }

private:
    double f(double x) {
        ++stats_.evaluations;
        return fz_(x);
    }
    int counted(double X) {
        ++stats_.counts;
        const CountResult c = count_(X);
        if (!c.guaranteed) failed_ = true;
        return c.guaranteed ? c.below : -1;
    }
    int end_count() {
        if (end_count_ == -2) end_count_ = counted(end_);
        return end_count_;
    }
    int grid_count(long k) {
        const auto it = grid_counts_.find(k);
        if (it != grid_counts_.end()) return it->second;
        const int c = counted(grid_.at(k));
        grid_counts_[k] = c;
        return c;
    }

    Fz fz_;
    Count count_;
    ScanGrid grid_;
    float start_, end_, tol_;
    int base_ = 0;
    bool failed_ = false;
    int end_count_ = -2;  // roots counted at the window's end, once asked
    std::map<long, int> grid_counts_;
    CountedStats stats_;
};

template <class Fz, class Count>
CountedSearch<Fz, Count> make_counted_search(Fz fz, Count count, float start, float end, float step,
                                             float tolerance) {
    return CountedSearch<Fz, Count>(fz, count, start, end, step, tolerance);
}

}  // namespace sekcja
