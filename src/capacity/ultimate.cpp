#include "capacity/ultimate.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "output/stop.hpp"

namespace sekcja {

// Equilibrium of the post-buckling path at moment ratio MMKR with amplitude x:
// MMKR = (1 + x^2/A1A1111) * x / (X0 + x).  With X0 = 0 (a perfect section)
// the amplitude grows from zero at MMKR = 1 as sqrt((MMKR - 1)*A1A1111).
namespace {
inline __attribute__((always_inline)) float equilibrium_value(const EquilibriumState& s, float x) {
    return s.MMKR - ((x * x / s.A1A1111 + 1.0f) * x) / (s.X0 + x);
}
}  // namespace

float F(const EquilibriumState& s, float x) { return equilibrium_value(s, x); }

// Skipping the amplitude scan.
//
// The scan walks x2 = x1 + XKROK in single precision from XPOCZ and stops at
// the first point whose value of F has the other sign than its predecessor.
// From the 0.8 X of the previous step to the new root that is 0.2 X / 1.0E-4
// points, tens of thousands for a slender section, at every step of the
// moment ratio.  All of them but the last few can be passed over, because
// their sign is certain without evaluating F:
//
// * With X0 = 0 and x > 0, F(x) = MMKR - q with q = ((v*x)/x) and
//   v = x*x/A1A1111 + 1, each operation rounded to single precision.  So
//   q = v (1 + e1)(1 + e2), |e1|, |e2| <= 2^-24, and the rounded difference
//   MMKR - q has the sign of the exact one.  Hence F(x) >= 0 (the scan's
//   "positive") whenever v (1 + 2^-21) < MMKR, a margin four times the
//   rounding bound, tested in double precision.
// * v is a chain of correctly rounded monotone operations of x (x*x for
//   x > 0, division by A1A1111 > 0, adding 1), so it never decreases as x
//   grows: once a scan point fails the test, every later one fails it, and
//   every earlier one passes it.
// * The scan points themselves: inside one binade [2^e, 2^(e+1)) every float
//   is a multiple of U = 2^(e-23), so x + XKROK rounds to x + d with the same
//   d = XKROK rounded to a multiple of U for every point x of the binade, as
//   long as no sum reaches the binade's top and XKROK is not exactly half-way
//   between two multiples of U (a tie would be broken by the parity of x).
//   There the k-th point is exactly x + k*d, with k*d and the sum exact in
//   single precision.  Across a binade boundary, or on a tie, the points are
//   formed one by one with the scan's own addition.
//
// So a scan point that is certainly positive (and not beyond XKON), close to
// where the test stops passing, can be found from the analytic estimate of
// that place, checked, or else by galloping and bisection over k.  Every
// point up to it would have been positive in the full scan, which therefore
// would have passed it without a sign change; running the full scan from that
// point on gives the very bracket, values and all, of the scan from XPOCZ.

AmplitudeScan::AmplitudeScan(float X0, float A1A1111, float XKON, float XKROK) : XKON_(XKON), XKROK_(XKROK) {
    s_.X0 = X0;
    s_.A1A1111 = A1A1111;
    skipping_ = X0 == 0.0f && A1A1111 > 0.0f && std::isfinite(A1A1111) && XKROK > 0.0f && std::isfinite(XKROK) &&
                std::isfinite(XKON);
}

inline bool AmplitudeScan::certainly_positive(float MMKR, float x) const {
    if (!(x <= XKON_)) return false;
    const float v = x * x / s_.A1A1111 + 1.0f;
    return static_cast<double>(v) * (1.0 + 0x1p-21) < static_cast<double>(MMKR);
}

// A scan point from x on, up to which every point is certainly positive, as
// close to the last such point as is cheap to find; x itself when x is not.
float AmplitudeScan::certain_start(float MMKR, float x) {
    if (!certainly_positive(MMKR, x)) return x;
    // Where v (1 + 2^-21) reaches MMKR, roughly.
    const double edge = static_cast<double>(MMKR) / (1.0 + 0x1p-21) - 1.0;
    const double guess = edge > 0.0 ? std::sqrt(edge * static_cast<double>(s_.A1A1111)) : 0.0;
    for (;;) {
        // Binade of x (a normal positive float): [2^e, top), unit 2^(e-23).
        std::uint32_t xb;
        std::memcpy(&xb, &x, sizeof xb);
        const int e = static_cast<int>(xb >> 23) - 127;
        if (e >= 126) return x;
        Binade& b = binades_[e & 1];
        if (e != b.e) {
            b.e = e;
            const std::uint32_t tb = static_cast<std::uint32_t>(e + 1 + 127) << 23;
            std::memcpy(&b.top, &tb, sizeof b.top);
            const std::uint64_t ub = static_cast<std::uint64_t>(1023 + 23 - e) << 52;
            double inv_unit;  // 2^(23-e)
            std::memcpy(&inv_unit, &ub, sizeof inv_unit);
            // XKROK in units of the binade; beyond 2^52 every double is an integer.
            const double r = static_cast<double>(XKROK_) * inv_unit;
            b.tie = r < 0x1p52 && r - static_cast<double>(static_cast<std::int64_t>(r)) == 0.5;
            b.step_known = false;
        }
        const float y = x + XKROK_;
        if (!b.step_known && !b.tie && y < b.top) {
            // Every point of the binade whose sum stays inside it moves by this.
            b.step = y - x;
            b.inv_step = 1.0 / static_cast<double>(b.step);
            b.step_known = b.step > 0.0f;
        }
        // How many steps fit below the top; the product with the reciprocal
        // may be a rounding off, which the margin of two steps absorbs.
        const double room =
            b.step_known ? (static_cast<double>(b.top) - static_cast<double>(x)) * b.inv_step : 0.0;
        if (b.tie || !(y < b.top) || !b.step_known || room < 4.0) {
            // One point at a time, exactly as the scan forms it.
            if (!(y > x) || !certainly_positive(MMKR, y)) return x;
            x = y;
            continue;
        }
        const float d = b.step;
        // Points x + k*d, k = 0..K, all below top - d.
        const long K = static_cast<long>(room) - 2;
        const auto point = [x, d](long k) { return x + static_cast<float>(k) * d; };
        const auto ok = [&](long k) { return certainly_positive(MMKR, point(k)); };
        long kg = 0;
        if (guess > static_cast<double>(x)) {
            const double g = (guess - static_cast<double>(x)) * b.inv_step;
            kg = g < static_cast<double>(K) ? static_cast<long>(g) : K;
        }
        // The scan needs only some certainly positive point to start from,
        // not the last one: from the estimate, or failing that from a couple
        // of steps below it, the full scan walks the rest, a few evaluations
        // of F, which costs less than pinning the last point down.
        const bool kg_ok = ok(kg);
        if (kg_ok && kg > 0 && kg < K) return point(kg);
        if (!kg_ok && kg > 2 && kg < K && ok(kg - 2)) return point(kg - 2);
        // Bracket the last passing k between lo (passes) and hi (fails, or K + 1).
        long lo = 0, hi = K + 1;
        if (kg_ok) {
            lo = kg;
            for (long step = 1; lo < K; step *= 2) {
                const long t = lo + step < K ? lo + step : K;
                if (!ok(t)) {
                    hi = t;
                    break;
                }
                lo = t;
            }
        } else {
            hi = kg;
            for (long step = 1;; step *= 2) {
                const long t = hi - step > 0 ? hi - step : 0;
                if (t == 0 || ok(t)) {
                    lo = t;
                    break;
                }
                hi = t;
            }
        }
        while (hi - lo > 1) {
            const long mid = lo + (hi - lo) / 2;
            if (ok(mid))
                lo = mid;
            else
                hi = mid;
        }
        if (lo < K) return point(lo);
        x = point(K);
    }
}

Falsi3Bracket AmplitudeScan::bracket(float MMKR, float XPOCZ) {
    s_.MMKR = MMKR;
    float start = XPOCZ;
    if (skipping_ && std::isfinite(MMKR) && XPOCZ >= 1.0E-30f && std::isfinite(XPOCZ))
        start = certain_start(MMKR, XPOCZ);
    const EquilibriumState& s = s_;
    return falsi3_scan([&s](float x) { return equilibrium_value(s, x); }, start, XKON_, XKROK_);
}

void AmplitudeScan::root(float MMKR, float XPOCZ, float DOKL, bool& found, float& root) {
    root = 0.0f;
    found = false;
    const Falsi3Bracket b = bracket(MMKR, XPOCZ);
    const EquilibriumState& s = s_;
    if (b.found) falsi3_refine([&s](float x) { return equilibrium_value(s, x); }, b, DOKL, found, root);
}

Falsi3Bracket equilibrium_scan(const EquilibriumState& s, float XPOCZ, float XKON, float XKROK) {
    return AmplitudeScan(s.X0, s.A1A1111, XKON, XKROK).bracket(s.MMKR, XPOCZ);
}

void equilibrium_root(const EquilibriumState& s, float XPOCZ, float XKON, float XKROK, float DOKL,
                      bool& found, float& root) {
    AmplitudeScan(s.X0, s.A1A1111, XKON, XKROK).root(s.MMKR, XPOCZ, DOKL, found, root);
}

// Model of the bent box: flanges of width A and thickness HA (one in
// compression, one in tension), webs of depth B and thickness HB, alpha the
// web-to-flange area ratio.  Once the compression flange buckles its stiffness
// falls to ETAX of the pre-buckling value; that is represented by an effective
// flange width KAPA*A, which shifts the neutral axis by e towards the tension
// flange and reduces the second moment of area to Io*ETAX.  The moment ratio is
// raised in small steps until the stress in the extreme fibre of the
// compression flange reaches the yield stress.
void SZEROKOSC(Analysis& a, Output& out) {
    EquilibriumState st;
    st.A1A0 = a.A1A0;
    st.A1A1111 = a.A1A1111;
    st.X0 = 0.0f;

    Trace& tr = a.trace;
    tr.MMKR_steps = 0;
    tr.limit_reached = false;
    tr.MMKR_limit = tr.DEL_limit = tr.X_limit = tr.SIG_limit = 0.0f;
    a.EPSXGR = 0.0f;
    a.MKRGR = 0.0f;

    // In the deck's units: the record's modulus carries an exact power-of-two scale.
    const float sigma_kr = std::ldexp(a.E * a.EPSX, -a.stress_exp);
    tr.sigma_kr = sigma_kr;
    out.critical_stress(sigma_kr);

    float start = 1.0f;
    const float end = 1000.0f;
    const float step = 0.0001f;

    const float alpha = (a.HB * a.B) / (a.HA * a.A);
    const float Io = (alpha / 3.0f + 1.0f) * (a.B * a.B * (a.HA * a.A)) / 2.0f;
    const float Mkr = (a.E * a.EPSX * Io * 2.0f) / a.B;
    const float My = ((a.SIGY * 2.0f) / a.B) * Io;
    tr.Io = Io;
    tr.Mkr = Mkr;
    tr.My = My;

    // The section yields before it buckles: there is no post-buckling path.
    if (Mkr / My > 1.0f) throw Stop(stops::kMkrAboveMy);

    float XPOCZ = 1.0E-7f;
    const float XKON = 100.5f;
    const float XKROK = 0.0001f;
    const float DOKL = 0.0001f;

    // At MMKR = 1 exactly the amplitude root is zero, where the equilibrium
    // function touches zero without a sign change: begin just above it.
    if (start == 1.0f) start = 1.0f + 1.0E-5f;
    st.MMKR = start;
    int NGR = 1;

    AmplitudeScan scan(st.X0, st.A1A1111, XKON, XKROK);
    for (;;) {
        ++tr.MMKR_steps;
        bool found = false;
        float root = 0.0f;
        scan.root(st.MMKR, XPOCZ, DOKL, found, root);
        if (!found) throw Stop(stops::kMinimum);
        const float X = root;
        const float ETAX = 1.0f / ((X * 0.5f + st.X0) * ((st.MMKR * st.A1A0) * X) + 1.0f);
        const float KAPA = ((alpha + 3.0f) * ((2.0f * alpha + 1.0f) * ETAX) -
                            (alpha + 2.0f) * (2.0f * alpha)) /
                           ((4.0f * alpha + 6.0f) - (alpha + 3.0f) * ETAX);
        if (!std::isfinite(KAPA)) throw Stop(stops::kUltimate);
        // A non-positive effective width means the web itself would have to
        // carry the buckled flange: the section has to be redesigned.
        if (KAPA <= 0.0f) {
            out.kapa_message();
            throw Stop(stops::kKapa);
        }
        const float e = ((1.0f - KAPA) / 2.0f) / ((2.0f * alpha + 1.0f) + KAPA) * a.B;
        const float Ired = Io * ETAX;
        const float Mg = st.MMKR * Mkr;
        const float SIG = ((a.B / 2.0f + e) * Mg) / Ired;
        const float DEL = (X * 0.5f + st.X0) * (X * st.A1A0) + st.MMKR;
        if (!std::isfinite(SIG) || !std::isfinite(DEL)) throw Stop(stops::kUltimate);

        if (!(SIG < a.SIGY) && NGR <= 2) {
            if (!tr.limit_reached) {
                tr.limit_reached = true;
                tr.MMKR_limit = st.MMKR;
                tr.DEL_limit = DEL;
                tr.X_limit = X;
                tr.SIG_limit = SIG;
            }
            a.EPSXGR = a.EPSX;
            a.MKRGR = Mkr;
            out.limit_state(a.ETA, st.MMKR, DEL);
            ++NGR;
            // A stress exactly at yield gives a second record set at the next step.
            if (SIG > a.SIGY) return;
        }
        if (st.MMKR > end) return;
        st.MMKR = st.MMKR + step;
        XPOCZ = X * 0.8f;
    }
}

}  // namespace sekcja
