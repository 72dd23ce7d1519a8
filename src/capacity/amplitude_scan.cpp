#include "capacity/amplitude_scan.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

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

}  // namespace sekcja
