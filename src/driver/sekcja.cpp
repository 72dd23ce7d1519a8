#include "driver/sekcja.hpp"

#include <cmath>

#include "buckling/characteristic.hpp"
#include "buckling/search.hpp"
#include "capacity/mechanism.hpp"
#include "capacity/tables.hpp"
#include "capacity/ultimate.hpp"
#include "output/stop.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"
#include "postbuckling/coefficients.hpp"
#include "postbuckling/mode.hpp"

namespace sekcja {

void validate_section(Analysis& a) {
    for (int i = 1; i <= a.NR; ++i) {
        if (a.NW[i] <= 0 || a.NW[i] > kMaxLayers) throw Stop(stops::kLayers);
        for (int k = 1; k <= a.NW[i]; ++k) {
            a.NI21[i][k] = a.E2[i][k] * a.NI12[i][k] / a.E1[i][k];
            a.TETAR[i][k] = (a.TETA[i][k] / 180.0f) * a.PI;
        }
        float S = 0.0f;
        for (int k = 1; k <= a.NW[i]; ++k) S = S + a.GRUB[i][k];
        // The layers must make up the wall within 1 %; a quotient that is not
        // a number (zero thickness) fails too.
        if (!(std::fabs(a.HP[i] - S) / a.HP[i] <= 0.01f)) throw Stop(stops::kThickness);
    }
    // Buckling strain of the reference plate with a buckling coefficient of 1:
    // pi^2 (h/b)^2 / (12 (1 - nu12 nu21)).
    const int n = a.NPL;
    const float r = a.PI * a.HP[n] / a.BP[n];
    a.EPS0 = (r * r) / ((1.0f - a.NI12[n][1] * a.NI21[n][1]) * 12.0f);
}

// The plate-strip state mixes displacements with forces of the order of the
// modulus, and the orthonormalisation of the march weighs them together: with
// moduli in Pa (2e11) the displacement components keep only a few digits and
// the post-buckling coefficients go wrong in the second digit.  Every result is
// a ratio or a stress proportional to the modulus, so the analysis works with
// the modulus and the yield stress scaled by a power of two into the range of
// moduli in MPa; such a scaling is exact in binary arithmetic, and stresses
// are scaled back exactly where they are written.  Moduli between 1e2 and 1e7
// are used as they are.
int stress_scale_exponent(float E) {
    if (!(E > 0.0f) || !std::isfinite(E) || (E >= 1.0E2f && E <= 1.0E7f)) return 0;
    int e2 = 0;
    std::frexp(E, &e2);
    return 18 - e2;  // E * 2^k in [2^17, 2^18)
}

void build_section(Analysis& a, float L, float A, float B, float HA, float HB, float E, float NI,
                   float SIGY) {
    a.stress_exp = stress_scale_exponent(E);
    E = std::ldexp(E, a.stress_exp);
    SIGY = std::ldexp(SIGY, a.stress_exp);
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.L = L;
    a.A = A;
    a.B = B;
    a.HA = HA;
    a.HB = HB;
    a.E = E;
    a.SIGY = SIGY;

    // Half of a box in bending, cut along the flange centre lines: half
    // tension flange, web, half compression flange, symmetric at both cuts.
    a.NR = 3;
    if (a.NR > kMaxPlates) throw Stop(stops::kNr);
    a.MPOCZ = 1;
    a.MKON = 1;
    a.MKROK = 1;
    const float bp[3] = {A, B, A};
    const float hp[3] = {HA, HB, HA};
    const float eta2[3] = {0.5f, 1.0f, 0.5f};
    const float sig1[3] = {-1.0f, -1.0f, 1.0f};
    const float sig2[3] = {-1.0f, 1.0f, 1.0f};
    const int kr[3] = {20, 40, 20};
    const float g = (E / 2.0f) / (NI + 1.0f);
    for (int i = 1; i <= 3; ++i) {
        a.BP[i] = bp[i - 1];
        a.HP[i] = hp[i - 1];
        a.ETA1[i] = 0.0f;
        a.ETA2[i] = eta2[i - 1];
        a.SIG1[i] = sig1[i - 1];
        a.SIG2[i] = sig2[i - 1];
        a.KR[i] = kr[i - 1];
        a.NW[i] = 1;
        a.R[i] = 0.0f;
        a.E1[i][1] = E;
        a.E2[i][1] = E;
        a.NI12[i][1] = NI;
        a.G[i][1] = g;
        a.GRUB[i][1] = hp[i - 1];
        a.TETA[i][1] = 0.0f;
    }
    a.FI[1] = 90.0f;
    a.FI[2] = 90.0f;
    a.ISYM[1] = 2;
    a.ISYM[2] = 2;
    a.NPL = 1;
    a.XPOCZ = 0.0f;
    a.XKON = 1.0E5f;
    a.XKROK = 0.2f;
    a.DOKL = 1.0E-12f;
    a.SKALA = 1.0;

    validate_section(a);
}

float scan_end(const Analysis& a) {
    // The pre-buckling shortening of a fibre at relative stress s is
    // omega = (EPS0*s)*X, and the plate-strip equations divide by the stretch
    // factor 1 - omega.  It vanishes first in the most compressed fibre, at
    // X = 1/(EPS0*smax); beyond it the strip model means nothing, and at it the
    // characteristic determinant changes sign through its pole, which is no
    // buckling load.  The window therefore ends at the largest single-precision
    // X whose product with EPS0*smax, rounded as the march rounds it, stays
    // below 1.  Every step midpoint has s <= smax and rounding is monotonic, so
    // no scan point and no refinement point inside a bracket reaches the pole.
    float smax = 0.0f;
    for (int i = 1; i <= a.NR; ++i) {
        if (a.SIG1[i] > smax) smax = a.SIG1[i];
        if (a.SIG2[i] > smax) smax = a.SIG2[i];
    }
    const double es = static_cast<double>(a.EPS0) * static_cast<double>(smax);
    if (!(es > 0.0)) return a.XKON;  // no compressed fibre: no pole
    float xpole = static_cast<float>(1.0 / es);
    while (xpole > 0.0f && !(es * static_cast<double>(xpole) < 1.0))
        xpole = std::nextafter(xpole, 0.0f);
    return xpole < a.XKON ? xpole : a.XKON;
}

void buckling_phase(Analysis& a, Output& out) {
    SZTYWNOSC(a);
    DOKRYTYCZ(a, a.EPS0);
    for (int j = 1; j <= a.NR - 1; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;

    bool has_root[kMaxHalfWaves + 1] = {};
    const int passes = (a.MKON - a.MPOCZ + a.MKROK) / a.MKROK;
    a.MODM_first = a.MPOCZ;
    a.MODM_step = a.MKROK;
    a.MODM_points = 0;
    for (int i = 1; i <= a.NR; ++i) {
        a.MODM_offset[i] = a.MODM_points;
        a.MODM_points += a.KR[i] >= 0 ? a.KR[i] + 1 : 0;
    }
    a.MODM.assign(static_cast<std::size_t>(passes > 0 ? passes : 0) * static_cast<std::size_t>(a.MODM_points) *
                      kStates,
                  0.0f);
    const float xkon = scan_end(a);
    a.M = a.MPOCZ;
    for (int pass = 1; pass <= passes; ++pass) {
        for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;

        bool ZNAL = false;
        FalsiStats stats;
        a.trace.NFZ = 0;
        FALSI([&a](double x) { double det; FZ(a, x, det); return det; }, a.XPOCZ, xkon, a.XKROK,
              a.DOKL, ZNAL, a.PIER, &stats);
        a.trace.FALSI_refine_passes = stats.refine_passes;
        if (ZNAL) {
            a.EPSX = static_cast<float>(a.PIER) * a.EPS0;
            FZZ(a, out, a.PIER);
            a.trace.AMAX_raw = a.AMAX;
            // A mode without deflection cannot be scaled to the wall thickness.
            if (a.AMAX == 0.0f) throw Stop(stops::kZeroMode);
            a.PIERM[a.M] = a.PIER;
            has_root[a.M] = true;
            // Scale the mode so its largest deflection is +HP(1), whatever its
            // sign was, and keep a single-precision copy per half-wave number.
            const double amax = a.AMAX;
            const double h1 = a.HP[1];
            for (int i = 1; i <= a.NR; ++i)
                for (int p = 1; p <= a.KR[i] + 1; ++p)
                    for (int j = 1; j <= kStates; ++j) {
                        a.mode(i, j, p) = (a.mode(i, j, p) / amax) * h1;
                        a.modm(a.M, i, j, p) = static_cast<float>(a.mode(i, j, p));
                    }
        }
        a.M += a.MKROK;
    }

    // The governing mode is the lowest root; a later half-wave number with an
    // equal root replaces an earlier one.  Half-wave numbers whose search
    // found no root take no part.
    a.PMIN = static_cast<double>(1.0E30f);
    a.MMIN = 0;
    a.M = a.MPOCZ;
    for (int pass = 1; pass <= passes; ++pass) {
        if (has_root[a.M] && !(a.PMIN < a.PIERM[a.M])) {
            a.MMIN = a.M;
            a.PMIN = a.PIERM[a.M];
        }
        a.M += a.MKROK;
    }
    if (a.MMIN == 0) throw Stop(stops::kNoCriticalLoad);

    a.M = a.MMIN;
    a.MMOD[1] = a.MMIN;
    a.PMOD[1] = a.PMIN;
    a.EPSX = static_cast<float>(static_cast<double>(a.EPS0) * a.PMOD[1]);
    a.NMOD = 1;
    // From here on the mode carries single-precision content.
    for (int i = 1; i <= a.NR; ++i)
        for (int p = 1; p <= a.KR[i] + 1; ++p)
            for (int j = 1; j <= kStates; ++j) a.mode(i, j, p) = a.modm(a.MMIN, i, j, p);
}

void postbuckling_phase(Analysis& a, Output& out) {
    const int k = 1;
    for (int i = 1; i <= a.NR; ++i) {
        a.LAM[i] = ((static_cast<float>(a.MMOD[k]) * a.PI) * a.BP[i]) / a.L;
        a.LAMMOD[i][k] = a.LAM[i];
    }
    for (int i = 1; i <= a.NR; ++i)
        for (int p = 1; p <= a.KR[i] + 1; ++p) SILY(a, i, p, k);
    WSPOL(a);
    SZEROKOSC(a, out);
}

void SEKCJA(Analysis& a, Output& out, float L, float A, float B, float HA, float HB, float E,
            float NI, float SIGY) {
    build_section(a, L, A, B, HA, HB, E, NI, SIGY);
    buckling_phase(a, out);
    postbuckling_phase(a, out);
}

void run_deck(Analysis& a, Output& out, const Deck& d) {
    SEKCJA(a, out, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
    // Without a limit state there is no critical end shortening or moment to
    // normalise the mechanism path by.
    if (!a.trace.limit_reached) throw Stop(stops::kNoLimitState);
    a.DELKR = d.L * a.EPSXGR;
    a.MKR = a.MKRGR;
    MECHANIZM(a, out, d.A, d.B, d.L, d.A, d.H, a.SIGY);  // a.SIGY: scaled like MKR
}

}  // namespace sekcja
