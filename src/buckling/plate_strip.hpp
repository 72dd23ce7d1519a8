// The plate-strip differential system of a buckling increment.
#pragma once

#include "buckling/kernel.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// The first-order system across a plate: the state z1..z8 (displacements u,
// v; forces n_y, n_xy*(1-omega); deflection w, slope, moment m_y, Kirchhoff
// shear), forces per plate thickness and moments per its square, over the
// relative coordinate eta across the plate, at load parameter X.  Double
// precision; the curvature and the relative pre-buckling stress are
// single-precision quantities.
//
// Everything of the system that depends only on the plate, the step midpoint
// and the load, not on the state: the same for every solution vector and for
// all four stages of an integration step, so the march forms it once per
// step.  Each value is the very sub-expression of the derivatives (same
// operands, same order of operations), so the derivatives come out to the bit
// as if they were formed in full at every call.
struct StripCoefficients {
    // es = e*s; for a curved plate, whose position terms take the integral
    // of s across it, e times that integral (and bbt = b*b, tb = b; see
    // step_coefficients).
    double b, h, lam, kap, es, x, k21, k22;
    double c12, c14, c15, c21, c22, c24, c25, c33, c36, c42, c45, c51, c52, c54, c55, c63, c66, c11;
    double psi1;     // psi + 1
    double stretch;  // 1 - omega
    double kh;       // kap*h
    double m6a;      // -(((h*2)/(b*b))*lam)
    double m6b;      // ((kap*h)/b)*lam
    double lb;       // lam/b
    double r41;      // a41/a11
    double l2hb;     // (lam*lam)*(h/(b*b))
    double mden;     // a44 - (a41*a41)/a11
    double d8a;      // ((h*2)/b)*lam
    double tbphi1;   // (t*b)*phi1
    double tbphi2;   // (t*b)*phi2
    double phi1t;    // phi1*t
    double psi1lam;  // (psi + 1)*lam
    double tlphi1;   // (t*lam)*phi1
    double bb;       // b*b
    double nhbk;     // -((h/b)*kap)
    double l2nxs;    // (lam*lam)*((x*nx0)*s)
    double bbt;      // (b*b)*t
    double kk;       // kap*kap
    double tb;       // t*b
    double eskx;     // (e*s)*(kap*x)
    double l2;       // lam*lam
    double sxn;      // (s*x)*nx0
    double hb;       // h/b
    double kb;       // kap*b
    // Reciprocals of the divisors, for the derivatives' multiplying form
    // (set_reciprocals; the march divides).
    double ipsi1, istretch, ic66, imden, ic11, ib, ih, ik22;
};

// The reciprocals of the coefficients the derivatives divide by.
inline void set_reciprocals(StripCoefficients& c) {
    c.ipsi1 = 1 / c.psi1;
    c.istretch = 1 / c.stretch;
    c.ic66 = 1 / c.c66;
    c.imden = 1 / c.mden;
    c.ic11 = 1 / c.c11;
    c.ib = 1 / c.b;
    c.ih = 1 / c.h;
    c.ik22 = 1 / c.k22;
}

// x / d, or, in the multiplying form, x times the reciprocal of d: the same
// to a rounding, at a fraction of the cost of a division.
template <bool Divide>
SEKCJA_ALWAYS_INLINE double over(double x, double d, double reciprocal) {
    if constexpr (Divide)
        return x / d;
    else
        return x * reciprocal;
}

// The coefficients of plate p at load parameter x in two parts: those that stay the same across plate p at load
// parameter x, formed once per plate, and those that vary with the step
// midpoint t (the pre-buckling stress and strains there), formed at every step
// on top of the first.
void plate_coefficients(const Analysis& a, int p, double x, StripCoefficients& c);
void step_coefficients(const Analysis& a, int p, float t, StripCoefficients& c);

// Derivatives DZ[2..9] of L state vectors at once: Z[m][v] is Y[m] of vector v
// (the state z1..z8 in m = 2..9; row 1, the position, is unused).  Every vector
// goes through exactly the scalar operations of the system written for one
// vector; the lanes only let the compiler process several vectors per
// instruction.  With Divide = false every division is a multiplication by the
// divisor's reciprocal (set_reciprocals): the count's stiffness needs the
// system to a rounding only, and the march's own operations are kept for the
// characteristic function and the mode.  Flat = true (count only, a plate
// with R = 0) leaves out the curvature's terms, which are products with an
// exact zero there: the same values, but for the sign of a zero.
template <int L, bool Divide = true, bool Flat = false>
SEKCJA_ALWAYS_INLINE void strip_derivatives(const StripCoefficients& c, const double (&Z)[kStates + 2][L],
                              double (&DZ)[kStates + 2][L]) {
    for (int v = 0; v < L; ++v) {
        const double z1 = Z[2][v], z2 = Z[3][v], z3 = Z[4][v], z4 = Z[5][v];
        const double z5 = Z[6][v], z6 = Z[7][v], z7 = Z[8][v], z8 = Z[9][v];
        // Resultants of the increment.
        const double ny = over<Divide>(Flat ? z3 : c.kh * z7 + z3, c.psi1, c.ipsi1);
        const double nxy = over<Divide>(z4, c.stretch, c.istretch);
        const double mxy = over<Divide>((Flat ? c.m6a * z6 : c.m6a * z6 - c.m6b * z2) - nxy * c.c63, c.c66, c.ic66);
        const double u1 = c.stretch * (c.lb * z1);
        const double mx = over<Divide>(
            (u1 + (z7 * c.c15 + ny * c.c12)) * c.r41 + c.l2hb * z5 - ny * c.c42 - z7 * c.c45, c.mden, c.imden);
        const double nx = over<Divide>(-u1 - ny * c.c12 - mx * c.c14 - z7 * c.c15, c.c11, c.ic11);

        const double eps_y = z7 * c.c25 + (mx * c.c24 + (ny * c.c22 + nx * c.c21));
        const double kappa_y = z7 * c.c55 + (mx * c.c54 + (ny * c.c52 + nx * c.c51));
        DZ[6][v] = z6;
        if constexpr (Flat) {
            DZ[8][v] = over<Divide>((c.d8a * mxy + z8) * c.b, c.h, c.ih);
            const double d3 = over<Divide>(eps_y * c.b, c.psi1, c.ipsi1);
            DZ[3][v] = d3;
            DZ[2][v] = over<Divide>(((mxy * c.c36 + nxy * c.c33) - over<Divide>(c.psi1lam * z2, c.b, c.ib)) * c.b,
                                    c.stretch, c.istretch);
            DZ[7][v] = over<Divide>(c.bb * -kappa_y, c.h, c.ih);
            DZ[5][v] = over<Divide>(c.l2nxs * z1, c.b, c.ib) - (c.stretch * nx) * c.lam;
            DZ[4][v] = (c.psi1 * nxy) * c.lam + over<Divide>(c.l2nxs * z2, c.b, c.ib);
            DZ[9][v] = over<Divide>(c.l2 * (c.sxn * z5), c.b, c.ib) + c.l2 * (c.hb * mx);
        } else {
            DZ[8][v] = over<Divide>((c.d8a * mxy + z8 - c.tbphi1 * ny) * c.b, c.h, c.ih);
            const double d3 =
                over<Divide>((c.kap * z5 + eps_y - c.tbphi2 * z2 - c.phi1t * z6) * c.b, c.psi1, c.ipsi1);
            DZ[3][v] = d3;
            DZ[2][v] = over<Divide>(
                ((mxy * c.c36 + nxy * c.c33) - over<Divide>(c.psi1lam * z2, c.b, c.ib) - c.tlphi1 * z5) * c.b,
                c.stretch, c.istretch);
            DZ[7][v] = over<Divide>(c.bb * (c.nhbk * d3 - kappa_y), c.h, c.ih);
            DZ[5][v] = over<Divide>(c.l2nxs * z1, c.b, c.ib) - (c.stretch * nx) * c.lam;
            DZ[4][v] = c.bbt * (c.es * (over<Divide>((c.kk * ny) * c.k21, c.k22, c.ik22) * c.x)) +
                       ((c.psi1 * nxy) * c.lam + over<Divide>(c.l2nxs * z2, c.b, c.ib) - (c.kh * mxy) * c.lam);
            DZ[9][v] = ((over<Divide>(c.tb * ((c.eskx * nxy) * c.k21), c.k22, c.ik22) * c.lam +
                         (over<Divide>(c.l2 * (c.sxn * z5), c.b, c.ib) + c.l2 * (c.hb * mx))) -
                        c.kb * ny);
        }
    }
}

}  // namespace sekcja
