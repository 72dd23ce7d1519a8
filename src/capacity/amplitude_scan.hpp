// The amplitude of the post-buckling path at a given moment ratio: the
// equilibrium function F and its root search FALSI3.
//
// FALSI3 is regula falsi whose trial point is replaced, while it lies inside the
// bracket, by the mean of the secant point and the two secant points formed
// with each end.  The averaging keeps the bracket shrinking from both sides,
// which plain regula falsi does not when the function is strongly convex (as
// the equilibrium function of the post-buckling path is).  Everything is
// single precision.
#pragma once

#include <cmath>

namespace sekcja {

// The equilibrium record shared by the moment-ratio loop and F.
struct EquilibriumState {
    float X0 = 0.0f;      // initial imperfection amplitude
    float MMKR = 0.0f;    // current moment ratio M/Mkr
    float A1A0 = 0.0f;
    float A1A1111 = 0.0f;
};

// F(x) = MMKR - ((x^2/A1A1111 + 1)*x)/(X0 + x), single precision.
float F(const EquilibriumState& s, float x);


// The first bracket of the scan: x1 < x2 adjacent scan points whose values f1,
// f2 differ in sign (found), or no such pair up to XKON.
struct Falsi3Bracket {
    bool found = false;
    float x1 = 0.0f, f1 = 0.0f, x2 = 0.0f, f2 = 0.0f;
};

// Bracketing: walk up from XPOCZ (x2 = x1 + XKROK, summed in single
// precision) until the sign changes; zero counts as positive.  No point
// beyond XKON is evaluated.
template <class Fn>
Falsi3Bracket falsi3_scan(Fn&& f, float XPOCZ, float XKON, float XKROK) {
    Falsi3Bracket b;
    float x1 = 0.0f, f1 = 0.0f;
    float x2 = XPOCZ;
    float f2 = f(x2);
    float s1 = 0.0f, s2 = 0.0f;
    do {
        x1 = x2;
        f1 = f2;
        x2 = x1 + XKROK;
        if (x2 > XKON) return b;
        f2 = f(x2);
        s2 = (f2 < 0.0f) ? -1.0f : 1.0f;
        s1 = (f1 < 0.0f) ? -1.0f : 1.0f;
    } while (s1 == s2);
    b.found = true;
    b.x1 = x1;
    b.f1 = f1;
    b.x2 = x2;
    b.f2 = f2;
    return b;
}

// Refinement of a bracket until the correction is within DOKL or 50 passes
// have been spent; the sign of the left end stays fixed.
template <class Fn>
void falsi3_refine(Fn&& f, const Falsi3Bracket& b, float DOKL, bool& found, float& root) {
    float x1 = b.x1, f1 = b.f1, x2 = b.x2, f2 = b.f2;
    const float s1 = (f1 < 0.0f) ? -1.0f : 1.0f;
    float xm = 0.0f;  // averaged point of the previous pass
    int n = 0;
    bool have_x3 = false;
    float x3 = 0.0f;
    for (;;) {
        const float delta = ((x2 - x1) * f1) / (f2 - f1);
        ++n;
        if (std::fabs(delta) <= DOKL) {
            root = have_x3 ? x3 : x1 - delta;
            found = true;
            return;
        }
        if (n > 50) {
            found = true;
            root = x3;
            return;
        }
        x3 = x1 - delta;
        if (x1 < xm && xm < x2) x3 = xm;
        have_x3 = true;
        const float f3 = f(x3);
        const float xa = x1 - ((x3 - x1) * f1) / (f3 - f1);
        const float xb = x3 - ((x2 - x3) * f3) / (f2 - f3);
        xm = (xa + x3 + xb) / 3.0f;
        const float s3 = (f3 < 0.0f) ? -1.0f : 1.0f;
        if (s3 == s1) {
            x1 = x3;
            f1 = f3;
        } else {
            x2 = x3;
            f2 = f3;
        }
    }
}

// Regula falsi with averaged secant points, single precision, on f(x):
// scans from XPOCZ upward in steps of XKROK (not beyond XKON) for the first
// sign change, then refines it to |correction| <= DOKL or 50 passes.
template <class Fn>
void FALSI3(Fn&& f, float XPOCZ, float XKON, float XKROK, float DOKL, bool& found, float& root) {
    root = 0.0f;
    found = false;
    const Falsi3Bracket b = falsi3_scan(f, XPOCZ, XKON, XKROK);
    if (b.found) falsi3_refine(f, b, DOKL, found, root);
}

// The amplitude scan of the moment-ratio loop: falsi3_scan and FALSI3 on the
// equilibrium function F, for one section (X0, A1A1111) and one window (XKON,
// XKROK) at a changing moment ratio and start.  For a perfect section (X0 = 0)
// it gives the same bracket without evaluating every scan point (see
// amplitude_scan.cpp), and falls back to the plain scan wherever its argument does
// not hold.  What stays the same from step to step is worked out once; the
// object remembers the spacing of the scan points in the last two binades it
// visited.
class AmplitudeScan {
public:
    AmplitudeScan(float X0, float A1A1111, float XKON, float XKROK);

    // The bracket of falsi3_scan on F at moment ratio MMKR from XPOCZ.
    Falsi3Bracket bracket(float MMKR, float XPOCZ);
    // FALSI3 on F at moment ratio MMKR from XPOCZ: the same found and root.
    void root(float MMKR, float XPOCZ, float DOKL, bool& found, float& root);

private:
    float certain_start(float MMKR, float x);
    bool certainly_positive(float MMKR, float x) const;

    EquilibriumState s_;
    float XKON_, XKROK_;
    bool skipping_;  // the section and window allow skipping at all
    // Scan points in the binade [2^e, top): x + XKROK is x + step, unless the
    // step is a tie there or the sum leaves the binade.  Two binades are kept,
    // by the parity of e, since a scan from 0.8 X to X often spans two.
    struct Binade {
        int e = -1000;
        float top = 0.0f;
        bool tie = false;
        bool step_known = false;
        float step = 0.0f;
        double inv_step = 0.0;
    };
    Binade binades_[2];
};

// One scan with a new AmplitudeScan: the same bracket as falsi3_scan on F.
Falsi3Bracket equilibrium_scan(const EquilibriumState& s, float XPOCZ, float XKON, float XKROK);

// FALSI3 on F with the scan of equilibrium_scan: the same found and root.
void equilibrium_root(const EquilibriumState& s, float XPOCZ, float XKON, float XKROK, float DOKL,
                      bool& found, float& root);

}  // namespace sekcja
