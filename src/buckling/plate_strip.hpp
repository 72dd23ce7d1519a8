// The plate-strip differential system of a buckling increment.
#pragma once

#include "buckling/kernel.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// The first-order system across a plate: the state z1..z8 (displacements u,
// v; forces n_y, n_xy*(1-omega); deflection w, rotation, moment m_y, Kirchhoff
// shear), forces per plate thickness and moments per its square, over the
// relative coordinate eta across the plate, at load parameter X.  Double
// precision; the curvature and the relative pre-buckling stress are
// single-precision quantities.  z6 is b times the rotation of the plate's
// line about the column axis: the slope dw/dy of a flat plate, dw/dy + v/R
// of a curved one (docs/curved_plates.md).
//
// A flat plate's system is written out below.  A curved plate's (radius R,
// the strains of Sanders and Koiter, under which a rigid motion of the
// section strains no arc) is built once per step as an 8 x 8 matrix from its
// energy (curved_system), so it is Hamiltonian in the conjugate variables of
// strip_stiffness.hpp by construction.
//
struct StripCoefficients {
    double b, h, lam, kap, es, x, k21, k22;  // es = e*s
    double c12, c14, c15, c21, c22, c24, c25, c33, c36, c42, c45, c51, c52, c54, c55, c63, c66, c11;
    double psi1;     // psi + 1
    double stretch;  // 1 - omega
    double m6a;      // -(((h*2)/(b*b))*lam)
    double lb;       // lam/b
    double r41;      // a41/a11
    double l2hb;     // (lam*lam)*(h/(b*b))
    double mden;     // a44 - (a41*a41)/a11
    double d8a;      // ((h*2)/b)*lam
    double psi1lam;  // (psi + 1)*lam
    double bb;       // b*b
    double l2nxs;    // (lam*lam)*((x*nx0)*s)
    double l2;       // lam*lam
    double sxn;      // (s*x)*nx0
    double hb;       // h/b
    // Reciprocals of the divisors, for the derivatives' multiplying form
    // (set_reciprocals; the march divides).
    double ipsi1, istretch, ic66, imden, ic11, ib, ih, ik22;
    // A curved plate: its laminate stiffness, the inverse of the compliance
    // the flat system uses (the blocks 1, 2, 4, 5 and 3, 6), per plate; the
    // system z' = S z of the step, S[i][j] for components i+1, j+1, and its
    // step map Phi = exp(h S) (curved_step_map).  S is built again only when
    // the plate or the step's pre-buckling stress differs from the last
    // curved step's, Phi when S or the step length h does.
    bool curved = false;
    double stiff[6][6];
    double S[8][8];
    double Phi[8][8];
    double S_stress, Phi_step;
    // What the curved system depends on besides the stress (see
    // plate_coefficients): b, h, kappa, lam, x, k21, k22, nx0, e.
    bool key_valid = false;
    double key[9];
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

// The step map of a curved plate over a step of length h in eta: Phi =
// exp(h S), the exact solution of the step's frozen system (scaling and
// squaring of its Taylor series to rounding).  A curved plate is integrated
// with it instead of a Runge-Kutta step: a rigid motion of an arc (cos and
// sin of the arc's angle in its components) is then carried to rounding,
// where a fourth-order step would strain it by its truncation error, an
// error that swamps the bending energy of a long column (which falls as
// 1/L^4).  Needs step_coefficients of the step first.
void curved_step_map(StripCoefficients& c, double h);

// Z <- Phi Z for the state rows 2..9 of L vectors.
template <int L>
SEKCJA_ALWAYS_INLINE void apply_step_map(const double (&Phi)[8][8], double (&Z)[kStates + 2][L]) {
    double Y[kStates][L];
    for (int i = 0; i < kStates; ++i)
        for (int v = 0; v < L; ++v) {
            double d = 0.0;
            for (int j = 0; j < kStates; ++j) d += Phi[i][j] * Z[j + 2][v];
            Y[i][v] = d;
        }
    for (int i = 0; i < kStates; ++i)
        for (int v = 0; v < L; ++v) Z[i + 2][v] = Y[i][v];
}

// Derivatives DZ[2..9] of L state vectors at once: Z[m][v] is Y[m] of vector v
// (the state z1..z8 in m = 2..9; row 1, the position, is unused).  Every vector
// goes through exactly the scalar operations of the system written for one
// vector; the lanes only let the compiler process several vectors per
// instruction.  With Divide = false every division is a multiplication by the
// divisor's reciprocal (set_reciprocals): the count's stiffness needs the
// system to a rounding only, and the march's own operations are kept for the
// characteristic function and the mode.  Flat = true (count only, a plate
// with R = 0) leaves out the test for a curved plate.
template <int L, bool Divide = true, bool Flat = false>
SEKCJA_ALWAYS_INLINE void strip_derivatives(const StripCoefficients& c, const double (&Z)[kStates + 2][L],
                              double (&DZ)[kStates + 2][L]) {
    if constexpr (!Flat) {
        if (c.curved) {
            for (int v = 0; v < L; ++v)
                for (int i = 0; i < kStates; ++i) {
                    double d = 0.0;
                    for (int j = 0; j < kStates; ++j) d += c.S[i][j] * Z[j + 2][v];
                    DZ[i + 2][v] = d;
                }
            return;
        }
    }
    for (int v = 0; v < L; ++v) {
        const double z1 = Z[2][v], z2 = Z[3][v], z3 = Z[4][v], z4 = Z[5][v];
        const double z5 = Z[6][v], z6 = Z[7][v], z7 = Z[8][v], z8 = Z[9][v];
        // Resultants of the increment.
        const double ny = over<Divide>(z3, c.psi1, c.ipsi1);
        const double nxy = over<Divide>(z4, c.stretch, c.istretch);
        const double mxy = over<Divide>(c.m6a * z6 - nxy * c.c63, c.c66, c.ic66);
        const double u1 = c.stretch * (c.lb * z1);
        const double mx = over<Divide>(
            (u1 + (z7 * c.c15 + ny * c.c12)) * c.r41 + c.l2hb * z5 - ny * c.c42 - z7 * c.c45, c.mden, c.imden);
        const double nx = over<Divide>(-u1 - ny * c.c12 - mx * c.c14 - z7 * c.c15, c.c11, c.ic11);

        const double eps_y = z7 * c.c25 + (mx * c.c24 + (ny * c.c22 + nx * c.c21));
        const double kappa_y = z7 * c.c55 + (mx * c.c54 + (ny * c.c52 + nx * c.c51));
        DZ[6][v] = z6;
        DZ[8][v] = over<Divide>((c.d8a * mxy + z8) * c.b, c.h, c.ih);
        DZ[3][v] = over<Divide>(eps_y * c.b, c.psi1, c.ipsi1);
        DZ[2][v] = over<Divide>(((mxy * c.c36 + nxy * c.c33) - over<Divide>(c.psi1lam * z2, c.b, c.ib)) * c.b,
                                c.stretch, c.istretch);
        DZ[7][v] = over<Divide>(c.bb * -kappa_y, c.h, c.ih);
        DZ[5][v] = over<Divide>(c.l2nxs * z1, c.b, c.ib) - (c.stretch * nx) * c.lam;
        DZ[4][v] = (c.psi1 * nxy) * c.lam + over<Divide>(c.l2nxs * z2, c.b, c.ib);
        DZ[9][v] = over<Divide>(c.l2 * (c.sxn * z5), c.b, c.ib) + c.l2 * (c.hb * mx);
    }
}

}  // namespace sekcja
