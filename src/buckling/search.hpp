// Search for the lowest sign change of the characteristic function.
#pragma once

#include <cmath>

namespace sekcja {

// Sign of a characteristic value as the search sees it: -1 when the value,
// rounded to single precision, is negative; +1 otherwise (zero, and negative
// values too small to survive the rounding, count as positive).
inline float search_sign(double v) { return static_cast<float>(v) < 0.0f ? -1.0f : 1.0f; }

struct FalsiStats {
    int refine_passes = 0;
    // The refinement met its tolerance, or a trial value repeated an end
    // value; false when it ended on its pass limit.
    bool converged = false;
};

// The first bracket of the scan: adjacent scan points X1 < X2 whose values
// FX1, FX2 differ in sign as the search sees it (found), SG1 the sign of FX1.
struct FalsiBracket {
    bool found = false;
    double X1 = 0.0, FX1 = 0.0, X2 = 0.0, FX2 = 0.0;
    float SG1 = 1.0f;
};

// Where a scan that found no sign change stopped: its last point and value,
// and whether that was the end of the window.
struct FalsiScanEnd {
    double X = 0.0, FX = 0.0;
    long points = 0;  // points evaluated
    bool window_end = false;
};

// The scan of FALSI: fz(X) from XPOCZ upward in steps of XKROK (the scan
// points are XPOCZ plus multiples of the single-precision step, summed in
// double), no point beyond XKON, up to the first sign change.  The points are
// the same whatever XKON is, so a shorter window finds the same first bracket
// wherever that lies inside it.  With `end`, the scan evaluates at most
// `max_points` points and reports where it stopped; `resume` continues a
// scan from such a point (its X and FX), on the same grid.
template <class Fz>
FalsiBracket falsi_scan(Fz&& fz, float XPOCZ, float XKON, float XKROK, long max_points = -1,
                        FalsiScanEnd* end = nullptr, const FalsiScanEnd* resume = nullptr) {
    FalsiBracket b;
    double X2 = resume ? resume->X : static_cast<double>(XPOCZ);
    double FX2 = resume ? resume->FX : fz(X2);
    long points = resume ? 0 : 1;
    double X1 = 0.0, FX1 = 0.0;
    float SG1 = 1.0f;
    for (;;) {
        FX1 = FX2;
        X1 = X2;
        X2 = X1 + static_cast<double>(XKROK);
        if (X2 > static_cast<double>(XKON) || (max_points >= 0 && points >= max_points)) {
            if (end) {
                end->X = X1;
                end->FX = FX1;
                end->points = points;
                end->window_end = X2 > static_cast<double>(XKON);
            }
            return b;
        }
        FX2 = fz(X2);
        ++points;
        const float SG2 = search_sign(FX2);
        SG1 = search_sign(FX1);
        if (!(SG1 * SG2 > 0.0f)) break;
    }
    b.found = true;
    b.X1 = X1;
    b.FX1 = FX1;
    b.X2 = X2;
    b.FX2 = FX2;
    b.SG1 = SG1;
    return b;
}

// The refinement of FALSI on a bracket of falsi_scan: regula falsi
// accelerated with averaged secant points, until the single-precision
// correction is within DOKL, a trial value repeats an end value exactly, or
// 50 trial points have been spent.  PIER (double) is the last trial point, or
// the first regula-falsi estimate when the bracket already meets the
// tolerance; every trial point lies inside the bracket.
template <class Fz>
void falsi_refine(Fz&& fz, const FalsiBracket& b, float DOKL, bool& ZNAL, double& PIER,
                  FalsiStats* stats = nullptr) {
    PIER = 0.0;
    ZNAL = false;
    if (!b.found) return;
    double XSR3 = 0.0, XSR2 = 0.0;
    int ITER = 0;
    double X1 = b.X1, FX1 = b.FX1, X2 = b.X2, FX2 = b.FX2;
    const float SG1 = b.SG1;
    bool have_trial = false;
    double XM = 0.0;
    for (;;) {
        const double D = ((X2 - X1) * FX1) / (FX2 - FX1);
        ++ITER;
        if (stats) stats->refine_passes = ITER;
        if (std::fabs(static_cast<float>(D)) <= DOKL || ITER > 50) {
            PIER = have_trial ? XM : X1 - D;
            ZNAL = true;
            if (stats) stats->converged = std::fabs(static_cast<float>(D)) <= DOKL;
            return;
        }
        XM = X1 - D;
        if (X1 < XSR3 && XSR3 < X2) XM = XSR3;
        if (X1 < XSR2 && XSR2 < X2) XM = XSR2;
        const double FM = fz(XM);
        have_trial = true;
        if (FM == FX1 || FM == FX2) {
            PIER = XM;
            ZNAL = true;
            if (stats) stats->converged = true;
            return;
        }
        const double XA = X1 - ((XM - X1) * FX1) / (FM - FX1);
        const double XB = XM - ((X2 - XM) * FM) / (FX2 - FM);
        XSR3 = ((XA + XM) + XB) / 3.0;
        XSR2 = (XB + XA) / 2.0;
        const float SGM = search_sign(FM);
        if (SGM * SG1 > 0.0f) {
            X1 = XM;
            FX1 = FM;
        } else {
            X2 = XM;
            FX2 = FM;
        }
    }
}

// A refinement that always converges, for a bracket on which falsi_refine
// did not (a root with a second root just outside the bracket bends the
// function so that its trial points stall): the Illinois variant of regula
// falsi, halving the bracket whenever three trial points have not halved
// it, until the bracket or the last correction is within DOKL (or a trial
// value is exactly zero).  It reads signs in double precision, so it also
// takes a bracket whose values are too small for the scan's single-precision
// signs.  Evaluates at most 200 trial points; false when the
// bracket holds no sign change or that was not enough.
template <class Fz>
bool illinois_refine(Fz&& fz, const FalsiBracket& b, float DOKL, double& root) {
    if (!b.found) return false;
    // Signs in double precision: values too small for single precision
    // still have one.
    const auto negative = [](double v) { return v < 0.0; };
    double x1 = b.X1, f1 = b.FX1, x2 = b.X2, f2 = b.FX2;
    if (negative(f1) == negative(f2)) return false;
    const double tol = static_cast<double>(DOKL);
    int side = 0, since_halved = 0;
    double width = x2 - x1, xm = x1;
    for (int it = 0; it < 200; ++it) {
        double x = (x1 * f2 - x2 * f1) / (f2 - f1);
        if (since_halved >= 3 || !(x > x1 && x < x2)) {
            x = 0.5 * (x1 + x2);
            since_halved = 0;
        }
        const double fx = fz(x);
        const double step = std::fabs(x - xm);
        xm = x;
        if (fx == 0.0) {
            root = x;
            return true;
        }
        if (negative(fx) == negative(f1)) {
            x1 = x;
            f1 = fx;
            if (side == -1) f2 *= 0.5;
            side = -1;
        } else {
            x2 = x;
            f2 = fx;
            if (side == 1) f1 *= 0.5;
            side = 1;
        }
        if (x2 - x1 <= 0.5 * width) {
            width = x2 - x1;
            since_halved = 0;
        } else {
            ++since_halved;
        }
        if (x2 - x1 <= tol || (it > 0 && step <= tol) || !(x1 < 0.5 * (x1 + x2) && 0.5 * (x1 + x2) < x2)) {
            root = x;
            return true;
        }
    }
    return false;
}

// The critical-load search: the scan, then the refinement of its first
// bracket.  ZNAL tells whether a root was found; PIER (double) is the root,
// 0.0 when none was found.
template <class Fz>
void FALSI(Fz&& fz, float XPOCZ, float XKON, float XKROK, float DOKL, bool& ZNAL, double& PIER,
           FalsiStats* stats = nullptr) {
    const FalsiBracket b = falsi_scan(fz, XPOCZ, XKON, XKROK);
    falsi_refine(fz, b, DOKL, ZNAL, PIER, stats);
}

}  // namespace sekcja
