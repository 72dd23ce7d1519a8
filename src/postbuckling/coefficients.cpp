#include "postbuckling/coefficients.hpp"

#include <cmath>
#include <initializer_list>

#include "output/stop.hpp"

namespace sekcja {

void CALKA(float A, float B, int N, const float* F, float& RES) {
    const float h = (B - A) / static_cast<float>(N - 1);
    double sum = static_cast<double>(F[1]) + static_cast<double>(F[N]);
    int i = 2;
    for (int k = 1; k <= (N - 1) / 2; ++k, i += 2) sum += 4.0 * static_cast<double>(F[i]);
    i = 3;
    for (int k = 1; k <= (N - 3) / 2; ++k, i += 2) sum += 2.0 * static_cast<double>(F[i]);
    RES = h * static_cast<float>(sum) / 3.0f;
}

// Initial post-buckling behaviour of one buckling mode.  The energy of the
// section is expanded in the mode amplitude: A0 is the quadratic energy of the
// pre-buckling membrane state, A1 the work of the pre-buckling forces on the
// squared mode (it sets the critical load), and A1111 the quartic membrane
// energy of the deflection.  Eliminating the pre-buckling strain correction
// leaves the effective quartic coefficient B1111 = A1111 - A1^2/(2*A0), and
// ETA = 1/(1 + A1^2/(2*A0*B1111)) is the ratio of the axial stiffness after
// buckling to the stiffness before it.
//
// Each plate contributes an integral across its width of the membrane
// stiffness in the loaded direction (the transverse stress relieved through
// the Poisson coupling, rho = ABD12/ABD22) times the terms above.  The relative
// pre-buckling stress is taken at the middle of the p-th step of the 0..1
// coordinate across the plate (half a step beyond the edge at the last point),
// whatever part ETA1..ETA2 of the plate is integrated.
void WSPOL(Analysis& a) {
    float FA0[kMaxPlatePoints + 1] = {};
    float FA1[kMaxPlatePoints + 1] = {};
    float FA1111[kMaxPlatePoints + 1] = {};
    float PA0[kMaxPlates + 1] = {};
    float PA1[kMaxPlates + 1] = {};
    float PA1111[kMaxPlates + 1] = {};

    const float P = static_cast<float>(a.PMOD[1]);
    const double Pd = P;
    const double eps0 = a.EPS0;
    const double L = a.L;

    for (int i = 1; i <= a.NR; ++i) {
        const int n = a.KR[i] + 1;
        // Simpson's rule needs an even number of steps.
        if (n % 2 == 0) throw Stop(stops::kOddPoints);
        // The mode tables hold at most 41 points of a plate, and the rule at least 3.
        if (n < 3 || n > kMaxPlatePoints) throw Stop(stops::kCoefficients);

        const float rho = static_cast<float>(a.ABD[i][1][2] / a.ABD[i][2][2]);
        const double S = (a.ABD[i][1][1] - static_cast<double>(rho) * a.ABD[i][1][2]) *
                         static_cast<double>(a.HP[i]);
        const double lam = a.LAMMOD[i][1];
        const double lam2 = lam * lam;
        const double lam4 = lam2 * lam2;
        const double bp = a.BP[i];
        const double bp3 = (bp * bp) * bp;
        const float dsig = (a.SIG2[i] - a.SIG1[i]) / static_cast<float>(a.KR[i]);

        for (int p = 1; p <= n; ++p) {
            const float s = (static_cast<float>(p - 1) + 0.5f) * dsig + a.SIG1[i];
            const double sd = s;
            const double u = a.U1[i][p][1];
            const double v = a.V1[i][p][1];
            const double w = a.W1[i][p][1];
            const double se = sd * eps0;
            FA0[p] = static_cast<float>(-(se * se) * S * L * bp);
            FA1[p] = static_cast<float>(lam2 * (u * u + v * v + w * w) * S * Pd * eps0 * sd * L / 2.0);
            const double w2 = w * w;
            FA1111[p] = static_cast<float>((w2 * w2) * lam4 * S * L / (8.0 * bp3));
        }

        float res = 0.0f;
        CALKA(a.ETA1[i], a.ETA2[i], n, FA1, res);
        PA1[i] = res / a.BP[i];
        CALKA(a.ETA1[i], a.ETA2[i], n, FA1111, res);
        PA1111[i] = res;
        CALKA(a.ETA1[i], a.ETA2[i], n, FA0, res);
        PA0[i] = res;
    }

    float S0 = 0.0f, A1 = 0.0f, A1111 = 0.0f;
    for (int i = 1; i <= a.NR; ++i) {
        S0 = S0 + PA0[i];
        A1 = A1 + PA1[i];
        A1111 = A1111 + PA1111[i];
    }

    // A zero A0 (no load or no pre-buckling strain), A1111 (no deflection) or
    // B1111 leaves the post-buckling path undefined.
    const float A0 = P * P * (-S0);
    if (A0 == 0.0f) throw Stop(stops::kCoefficients);
    const float A1A0 = A1 / A0;
    if (A1111 == 0.0f) throw Stop(stops::kCoefficients);
    const float A1A1111 = A1 / A1111;
    const float B1111 = A1111 - (A1 * A1 * 0.5f) / A0;
    if (B1111 == 0.0f) throw Stop(stops::kCoefficients);
    const float A1B1111 = A1 / B1111;
    const float ETA = 1.0f / ((A1B1111 * A1A0) / 2.0f + 1.0f);

    a.A0 = A0;
    a.A1 = A1;
    a.A1111 = A1111;
    a.B1111 = B1111;
    a.A1B1111 = A1B1111;
    a.A1A0 = A1A0;
    a.A1A1111 = A1A1111;
    a.ETA = ETA;
}

namespace {

bool finite_floats(std::initializer_list<float> v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

}  // namespace

void section_coefficients(Analysis& a) {
    const double P = a.PMOD[1];
    const double eps0 = a.EPS0;
    const double L = a.L;
    // Every point of the modelled parts with its Simpson weight times the
    // measure L*b*d(eta) and the stiffness S: f(weight, thickness, e, k^2,
    // q^2 = u^2 + v^2 + w^2) for each.
    const auto each_point = [&](auto&& f) {
        for (int i = 1; i <= a.NR; ++i) {
            const int n = a.KR[i] + 1;
            if (n % 2 == 0) throw Stop(stops::kOddPoints);
            if (n < 3 || n > kMaxPlatePoints) throw Stop(stops::kCoefficients);
            const double b = a.BP[i];
            const double t = a.HP[i];
            const double S = (a.ABD[i][1][1] - a.ABD[i][1][2] * a.ABD[i][1][2] / a.ABD[i][2][2]) * t;
            const double k = static_cast<double>(a.LAMMOD[i][1]) / b;
            const double eta1 = a.ETA1[i], eta2 = a.ETA2[i];
            const double h = (eta2 - eta1) / a.KR[i];
            const double sig1 = a.SIG1[i], sig2 = a.SIG2[i];
            const double unit = S * L * b * h / 3.0;
            for (int p = 1; p <= n; ++p) {
                const double weight = unit * (p == 1 || p == n ? 1.0 : (p % 2 == 0 ? 4.0 : 2.0));
                const double eta = eta1 + (p - 1) * h;
                const double e = P * eps0 * ((sig2 - sig1) * eta + sig1);
                const double u = a.U1[i][p][1], v = a.V1[i][p][1], w = a.W1[i][p][1];
                f(weight, t, e, k * k, u * u + v * v + w * w);
            }
        }
    };
    // The amplitude of the mode: scaled so that its mean square displacement
    // over the section, <q^2, 1>/<1, 1>, is the square of the mean wall
    // thickness <t, 1>/<1, 1> (both weighted by the membrane stiffness, as
    // every integral here).  Integrals only, so the coefficients do not
    // depend on how the section is described: the order and direction of the
    // plates, a plate cut in two, a mirror image, chain or nodes.  The
    // tables' own scale (the largest deflection at the first plate's
    // thickness) is undone here.
    double one = 0.0, thick = 0.0, squares = 0.0;
    each_point([&](double weight, double t, double, double, double q2) {
        one += weight;
        thick += weight * t;
        squares += weight * q2;
    });
    if (!(one > 0.0 && squares > 0.0 && std::isfinite(one) && std::isfinite(squares) && std::isfinite(thick)))
        throw Stop(stops::kCoefficients);
    const double scale = (thick / one) * (thick / squares);
    // Weighted sums over the section: <e,e>, <e,d>, <d,d>, and after the
    // projection <r,r>.  Two passes: the projection needs <e,d>/<e,e>.
    double ee = 0.0, ed = 0.0, dd = 0.0;
    each_point([&](double weight, double, double e, double k2, double q2) {
        const double d = 0.25 * k2 * q2 * scale;
        ee += weight * e * e;
        ed += weight * e * d;
        dd += weight * d * d;
    });
    if (!(ee > 0.0 && dd > 0.0 && std::isfinite(ee) && std::isfinite(dd) && std::isfinite(ed)))
        throw Stop(stops::kCoefficients);
    const double c = ed / ee;
    double rr = 0.0;
    each_point([&](double weight, double, double e, double k2, double q2) {
        const double r = 0.25 * k2 * q2 * scale - c * e;
        rr += weight * r * r;
    });
    const double projected = ed * (ed / ee);
    const double eta = rr / (rr + projected);
    const float A0 = static_cast<float>(ee);
    const float A1 = static_cast<float>(2.0 * ed);
    const float A1111 = static_cast<float>(2.0 * dd);
    const float B1111 = static_cast<float>(2.0 * rr);
    const float A1A0 = static_cast<float>(2.0 * ed / ee);
    const float A1A1111 = static_cast<float>(ed / dd);
    const float ETA = static_cast<float>(eta);
    if (!finite_floats({A0, A1, A1111, B1111, A1A0, A1A1111, ETA}) || A0 == 0.0f || A1111 == 0.0f)
        throw Stop(stops::kCoefficients);
    a.A0 = A0;
    a.A1 = A1;
    a.A1111 = A1111;
    a.B1111 = B1111;
    a.A1B1111 = rr > 0.0 ? static_cast<float>(ed / rr) : 0.0f;
    a.A1A0 = A1A0;
    a.A1A1111 = A1A1111;
    a.ETA = ETA;
}

}  // namespace sekcja
