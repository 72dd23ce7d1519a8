#include "capacity/mechanism.hpp"

#include <cmath>

#include "output/stop.hpp"

namespace sekcja {

namespace {

// Elementary functions of single-precision quantities: evaluated in double
// and rounded once to single.
float sinf1(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float cosf1(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float tanf1(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float acosf1(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float sqrtf1(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

constexpr int kRotations = 201;  // rotation steps of 0.025 degrees
constexpr float kStepDegrees = 0.025f;

}  // namespace

// The two flanges (widths a1, a4) are joined by a web of width b.  For unequal
// flanges the web is inclined at fi0 to the flange plane and its projected
// depth is bp.
MechanismGeometry make_mechanism_geometry(float a1, float b, float l, float a4, float h, float sigy) {
    MechanismGeometry g;
    g.a1 = a1;
    g.b = b;
    g.l = l;
    g.a4 = a4;
    g.h = h;
    g.sigy = sigy;
    g.pi = 3.1415927f;
    g.fi0 = acosf1((a1 - a4) / (b * 2.0f));
    g.bp = sinf1(g.fi0) * b;
    g.mp = ((h * h) * sigy) / 4.0f;
    return g;
}

// Energy dissipated in the plastic hinges of the folding mechanism at hinge
// rotation theta: stationary hinge lines in the flanges and webs (T1-T4, T8,
// T9), the inclined hinge lines of the web fold through gamma (T5), and the
// travelling hinge lines rolling over the radius r (T6, T7).  psi is the
// rotation of the web fold, y the depth of the fold, beta and gamma the angles
// of the inclined hinge lines, found from the two edge vectors U and V of the
// folded web.
float ENERGRO(const MechanismGeometry& g, float theta) {
    const float a1 = g.a1, a4 = g.a4, b = g.b, l = g.l, bp = g.bp, mp = g.mp, pi = g.pi;

    const float psi = acosf1(1.0f - sinf1(theta) * ((bp * 2.0f) / l));
    const float cpsi = cosf1(psi);
    const float u =
        sqrtf1(1.0f - ((1.0f - cpsi) * (1.0f - cpsi)) * ((l * l) / ((bp * bp) * 4.0f))) * bp;
    const float z = u - sinf1(psi) * (l / 2.0f);
    const float y = ((bp * bp) - (z * z)) / (((b * 2.0f) + a1) - a4);
    const float beta = acosf1((((y * 2.0f) + a1) - a4) / ((b - y) * 2.0f));

    const float U1 = cosf1(theta) * ((a1 - a4) * (l / 4.0f));
    const float U2 = sinf1(theta) * ((a1 - a4) * (l / 4.0f));
    const float U3 = -((bp * l) / 2.0f);
    const float V1 = sinf1(theta) * ((((y * 2.0f) + a1) - a4) * (bp / 2.0f)) - (a1 - a4) * (l / 4.0f);
    const float V2 = sinf1(psi) * ((a4 - a1) * (l / 4.0f)) - cosf1(theta) * (bp * y);
    const float V3 = cosf1(psi - theta) * ((bp * l) / 2.0f);

    const float uv = U3 * V3 + U2 * V2 + U1 * V1;
    const float uu = U3 * U3 + U2 * U2 + U1 * U1;
    const float vv = V3 * V3 + V2 * V2 + V1 * V1;
    const float gamma = acosf1(uv / sqrtf1(uu * vv));

    // The rolling radius of the travelling hinges shrinks as the fold closes.
    const float r = (0.07f - theta / 35.0f) * (l / 2.0f);

    const float T1 = ((a1 * 2.0f) * (((pi / 2.0f) - psi) - theta)) * mp;
    const float T2 = ((pi - (psi * 2.0f)) * a1) * mp;
    const float T3 = ((y * 2.0f) * (pi - (psi * 2.0f))) * mp;
    const float T4 = (pi * l) * mp;
    const float T5 = ((b * 4.0f) * gamma) * mp;
    const float T6 = ((l * y) / r) * mp;
    const float T7 = sqrtf1(((b - y) * (b - y)) + ((l * 0.25f) * l)) * ((y / r) * (mp * 2.6666667f));
    const float T8 = ((a1 * 2.0f) * theta) * mp;
    const float T9 = ((l * 2.0f) * beta) * mp;

    // T1 and T8 partly cancel; the sum is kept in this order on purpose.
    float E = T2 + T1;
    E = E + T3;
    E = E + T4;
    E = E + T5;
    E = E + T6;
    E = E + T7;
    E = E + T8;
    E = E + T9;
    return E;
}

// The moment of the mechanism is dE/dtheta, taken as the central difference
// over two rotation steps; the end shortening of the column follows from the
// rotation of the web fold, (b/2)*tan(theta/2).
std::vector<MechanismPoint> mechanism_path(const MechanismGeometry& g, float delkr, float mkr) {
    const float pi = g.pi;
    const float dtheta = (pi * kStepDegrees) / 180.0f;

    float theta[kRotations + 1] = {};
    float thetad[kRotations + 1] = {};
    float energy[kRotations + 1] = {};
    for (int i = 1; i <= kRotations; ++i) {
        theta[i] = static_cast<float>(i) * dtheta;
        thetad[i] = (theta[i] * 180.0f) / pi;
        energy[i] = ENERGRO(g, theta[i]);
    }

    std::vector<MechanismPoint> path;
    path.reserve(kRotations - 2);
    for (int i = 2; i <= kRotations - 1; ++i) {
        const float D = (energy[i + 1] - energy[i - 1]) / (dtheta * 2.0f);
        MechanismPoint pt;
        pt.del = (tanf1(((pi * thetad[i]) / 180.0f) / 2.0f) * (g.b / 2.0f)) / delkr;
        pt.m = D / mkr;
        path.push_back(pt);
    }
    return path;
}

void MECHANIZM(Analysis& a, Output& out, float a1, float b, float l, float a4, float h, float sigy,
               MechanismResult& r) {
    r.DELKR = a.DELKR;
    r.MKR = std::ldexp(a.MKR, -a.stress_exp);
    r.path.clear();
    const MechanismGeometry g = make_mechanism_geometry(a1, b, l, a4, h, sigy);
    for (const MechanismPoint& pt : mechanism_path(g, a.DELKR, a.MKR)) {
        if (!std::isfinite(pt.del) || !std::isfinite(pt.m)) throw Stop(stops::kMechanism);
        out.mechanism_point(pt.del, pt.m);
        r.path.push_back({pt.del, pt.m});
    }
}

}  // namespace sekcja
