// The exact (dynamic-stiffness style) stiffness of a plate strip at a load
// parameter, from the plate-strip system and its integrator.
//
// Across a plate the state z1..z8 obeys z' = A(eta) z.  Split it into the
// edge displacements q and their work-conjugate edge forces f:
//
//   q = (u, v, w, theta)            = (z1, z2, z5, z6/b)
//   f = (h z4, h z3, h z8, -h^2 z7)
//
// (b, h: the plate's width and thickness; z4 already carries the pre-buckling
// stretch (1 - omega), z3, z8 are forces per thickness, z7 a moment per
// thickness squared, z6 the rotation per unit eta: the slope, and on a curved
// plate the slope plus v/R).  In these variables A is Hamiltonian to
// rounding, for any load, stress gradient and curvature: the pre-buckling
// stretch terms keep it so because the shear force is carried as
// n_xy (1 - omega), which is the conjugate of u, and a curved plate's system
// is built from its energy in these very variables (plate_strip.hpp).  A
// transfer matrix of such a system is symplectic and the stiffness made from
// it symmetric.
//
// The integrator of a flat plate (fourth-order Runge-Kutta steps,
// coefficients frozen at each step's midpoint; a curved plate's steps are
// exact, see curved_step_map) is not a symplectic map: its transfer matrix is
// symplectic only to its truncation error, of the fifth order in the step
// times the system's rates.  The stiffness below is therefore symmetric to
// that error (5e-7 of its largest entry for a flat plate in one sub-strip of
// 20 steps at L = 1.2 b, falling with the fifth power of the step), and is
// returned as its symmetric part.  It is made from the steps and the frozen
// coefficients of the march of the characteristic function, whose step map
// it reproduces to rounding (see march_steps in the .cpp), so its singular
// points are those of the characteristic function.
//
// All functions need the laminate tables, N0, EPS0 and LAM of the record
// (the stiffness and pre-buckling stages, and the half-wave number set).
#pragma once

#include <vector>

#include "model/analysis.hpp"

namespace sekcja {

// Degrees of freedom of an edge: u, v, w, theta, in the plate's own axes (v
// along the plate's width in the direction of increasing eta, w normal to it,
// to the left of v).
constexpr int kEdgeDofs = 4;

using Matrix8 = double[8][8];

// Transfer matrix of steps k0+1..k1 of plate p (0 <= k0 < k1 <= KR(p)) at
// load parameter X: z(end) = T z(start), T[i][j] for components i+1, j+1.
// The steps are those of the march: same positions, same frozen coefficients.
void strip_transfer(const Analysis& a, int p, double X, int k0, int k1, Matrix8& T);

// Stiffness of that sub-strip: the edge forces (start edge u, v, w, theta,
// then end edge) produced by the edge displacements, in the variables
// above, the symmetric part.  Returns false when the sub-strip with both
// edges clamped is singular at X (a pole of its stiffness).
bool strip_stiffness(const Analysis& a, int p, double X, int k0, int k1, Matrix8& K);

// Largest relative asymmetry max|K - K^T| / max|K| of the sub-strip's
// stiffness before it is symmetrised (the integrator's truncation error).
double strip_asymmetry(const Analysis& a, int p, double X, int k0, int k1);

// Steps per sub-strip that keep the clamped buckling load of every sub-strip
// of plate p above X: 0 when not even one step does (the count is then not
// guaranteed at X), else between 1 and KR(p).  The bound is a lower bound of
// a clamped strip's lowest bending and membrane eigenvalues (see the .cpp),
// with a factor of safety of 2; and no sub-strip wider than two lengths on
// which the solutions grow by e (its transfer matrix would lose the
// stiffness to rounding).
int substrip_steps(const Analysis& a, int p, double X);
// The largest X at which one step of plate p is narrow enough (+inf when the
// plate has no compressed fibre).
double plate_count_limit(const Analysis& a, int p);

// Whether every plate of the record, flat and with all its edges free,
// buckles only above X, by lower bounds of its bending and membrane
// eigenvalues with a factor of safety of 1.25 (see the .cpp).  Where it
// does, the section, its plates joined and its edges held, has no buckling
// load below X, and no count is needed to say so.  A curved plate is not
// covered (holds is false).  The stiffness floors, which do not depend on the
// half-wave number, are worked out once; holds takes the number set in `a`.
class FreePlateBound {
public:
    explicit FreePlateBound(const Analysis& a);
    bool holds(const Analysis& a, double X) const;

private:
    struct Plate {
        bool compressed = false, curved = false, coupled = false;
        double mu_b = 0.0, mu_m = 0.0, sigma_x = 0.0, omega_x = 0.0, width = 0.0;
    };
    std::vector<Plate> plates_;
};

// The half-wavelength of the plate likeliest to buckle first, each taken as
// simply supported on both long edges under its own stress pattern: a rough
// guess of where the section's lowest local mode lies (0 when no plate is
// compressed).
double local_half_wavelength(const Analysis& a);

// The stiffness of a whole plate between its start and end edges (in its own
// axes at those edges), its interior sub-strip edges eliminated.  `negative`
// is the number of negative pivots met while eliminating them (the plate's
// clamped eigenvalues below X that its sub-strips do not hold), `substrips`
// how many sub-strips it took.  Returns false when not even one step is
// narrow enough (substrip_steps = 0), a sub-strip is singular, or its
// stiffness is more than 1 % unsymmetric (steps too long against the
// half-wavelength: no stiffness, and no count, can be made of them).
struct PlateStiffness {
    Matrix8 K;
    int negative = 0;
    int det_sign = 1;  // sign of the determinant of the eliminated interior part
    int substrips = 0;
};
bool plate_stiffness(const Analysis& a, int p, double X, PlateStiffness& out);

}  // namespace sekcja
