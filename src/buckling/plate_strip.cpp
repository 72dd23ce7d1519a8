#include "buckling/plate_strip.hpp"

namespace sekcja {

void plate_coefficients(const Analysis& a, int p, double x, StripCoefficients& c) {
    const double b = a.BP[p];
    const double h = a.HP[p];
    const double lam = a.LAM[p];
    const auto& d = a.ABDI[p];

    // Curvature of a plate curved across its width (0 for a flat plate).
    const float kappa_f = a.R[p] == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(a.R[p]));
    const double kap = kappa_f;

    c.b = b;
    c.h = h;
    c.lam = lam;
    c.kap = kap;
    c.x = x;
    c.k21 = a.ABD[p][2][1];
    c.k22 = a.ABD[p][2][2];
    c.c11 = d[1][1];
    c.c12 = d[1][2];
    c.c14 = d[1][4];
    c.c15 = d[1][5];
    c.c21 = d[2][1];
    c.c22 = d[2][2];
    c.c24 = d[2][4];
    c.c25 = d[2][5];
    c.c33 = d[3][3];
    c.c36 = d[3][6];
    c.c42 = d[4][2];
    c.c45 = d[4][5];
    c.c51 = d[5][1];
    c.c52 = d[5][2];
    c.c54 = d[5][4];
    c.c55 = d[5][5];
    c.c63 = d[6][3];
    c.c66 = d[6][6];
    c.kh = kap * h;
    c.m6a = -(((h * 2) / (b * b)) * lam);
    c.m6b = ((kap * h) / b) * lam;
    c.lb = lam / b;
    c.r41 = d[4][1] / d[1][1];
    c.l2hb = (lam * lam) * (h / (b * b));
    c.mden = d[4][4] - (d[4][1] * d[4][1]) / d[1][1];
    c.d8a = ((h * 2) / b) * lam;
    c.bb = b * b;
    c.nhbk = -((h / b) * kap);
    c.kk = kap * kap;
    c.l2 = lam * lam;
    c.hb = h / b;
    c.kb = kap * b;
}

void step_coefficients(const Analysis& a, int p, float etas, StripCoefficients& c) {
    const double b = c.b;
    const double lam = c.lam;
    const double kap = c.kap;
    const double x = c.x;
    const double k21 = c.k21;
    const double k22 = c.k22;
    const double e = a.EPS0;
    const double t = etas;
    const double nx0 = a.N0[p][1];
    // Relative pre-buckling stress at the step midpoint.
    const double s = static_cast<float>(
        (static_cast<double>(a.SIG2[p]) - static_cast<double>(a.SIG1[p])) * t + static_cast<double>(a.SIG1[p]));

    // Pre-buckling strains at the point: the shortening omega and the free
    // transverse expansion psi enter as stretch factors (1 - omega), (1 + psi).
    const double es = e * s;
    const double omega = a.stretch_terms ? es * x : 0.0;
    const double psi = a.stretch_terms ? ((es * x) * k21) / k22 : 0.0;
    const double phi1 = ((es * (kap * x)) * k21) / k22;
    const double phi2 = ((es * ((kap * kap) * x)) * k21) / k22;

    c.es = es;
    c.psi1 = psi + 1;
    c.stretch = 1 - omega;
    c.tbphi1 = (t * b) * phi1;
    c.tbphi2 = (t * b) * phi2;
    c.phi1t = phi1 * t;
    c.psi1lam = (psi + 1) * lam;
    c.tlphi1 = (t * lam) * phi1;
    // (lam*lam) times the longitudinal pre-buckling force (x*nx0)*s at the point.
    c.l2nxs = (lam * lam) * ((x * nx0) * s);
    c.bbt = (b * b) * t;
    c.tb = t * b;
    c.eskx = es * (kap * x);
    c.sxn = (s * x) * nx0;
    if (kap != 0.0) {
        // The position terms of a curved plate come from its pre-buckling
        // transverse displacement, the Poisson strain integrated across it
        // from the plate's start edge: e times the integral of s over 0..t,
        // not s*t (the two agree only under a uniform stress).  (A flat plate
        // has none.)
        const double s1 = a.SIG1[p], s2 = a.SIG2[p];
        const double ei = e * (s1 * t + (s2 - s1) * (t * t) / 2);
        const double pos1 = ((ei * (kap * x)) * k21) / k22;
        const double pos2 = ((ei * ((kap * kap) * x)) * k21) / k22;
        c.tbphi1 = b * pos1;
        c.tbphi2 = b * pos2;
        c.phi1t = pos1;
        c.tlphi1 = lam * pos1;
        c.bbt = b * b;
        c.es = ei;
        c.tb = b;
        c.eskx = ei * (kap * x);
    }
}

}  // namespace sekcja
