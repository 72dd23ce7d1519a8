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
};

// Scans fz(X) from XPOCZ upward in steps of XKROK (the scan points are XPOCZ
// plus multiples of the single-precision step, summed in double) up to XKON,
// and refines the first bracket with a sign change by regula falsi
// accelerated with averaged secant points, until the single-precision
// correction is within DOKL, a trial value repeats an end value exactly, or
// 50 trial points have been spent.  ZNAL tells whether a root was found; PIER
// (double) is the last trial point (or the first regula-falsi estimate when
// the first bracket already meets the tolerance), 0.0 when none was found.
template <class Fz>
void FALSI(Fz&& fz, float XPOCZ, float XKON, float XKROK, float DOKL, bool& ZNAL, double& PIER,
           FalsiStats* stats = nullptr) {
    PIER = 0.0;
    double XSR3 = 0.0, XSR2 = 0.0;
    ZNAL = false;
    int ITER = 0;

    double X2 = XPOCZ;
    double FX2 = fz(X2);
    double X1 = 0.0, FX1 = 0.0;
    float SG1 = 1.0f;
    for (;;) {
        FX1 = FX2;
        X1 = X2;
        X2 = X1 + static_cast<double>(XKROK);
        if (X2 > static_cast<double>(XKON)) return;
        FX2 = fz(X2);
        const float SG2 = search_sign(FX2);
        SG1 = search_sign(FX1);
        if (!(SG1 * SG2 > 0.0f)) break;
    }

    bool have_trial = false;
    double XM = 0.0;
    for (;;) {
        const double D = ((X2 - X1) * FX1) / (FX2 - FX1);
        ++ITER;
        if (stats) stats->refine_passes = ITER;
        if (std::fabs(static_cast<float>(D)) <= DOKL || ITER > 50) {
            PIER = have_trial ? XM : X1 - D;
            ZNAL = true;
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

}  // namespace sekcja
