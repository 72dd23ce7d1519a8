// The march of the solution vectors across the plate chain.
//
// One march serves both the characteristic function (four independent
// solutions, nothing kept) and the recovery of the buckling mode (the
// particular-solution slot too, every state and every orthonormalisation
// kept).  The vectors sit side by side in lanes, Z[m][v] = component m - 1 of
// vector v + 1 (row 1 unused: the position does not depend on the state, see
// rkg_position), so every vector undergoes exactly the scalar operations of a
// march of that vector alone.
#pragma once

#include "buckling/characteristic.hpp"
#include "buckling/integration.hpp"
#include "buckling/kernel.hpp"
#include "buckling/plate_strip.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// What the march reports: nothing (the characteristic function), or every
// state it reaches together with the Gram-Schmidt coefficients that produced
// it (the mode recovery).
struct MarchSilent {
    static constexpr bool keeps = false;
    template <int L>
    void state(const double (&)[kStates + 2][L], const double (&)[5][5]) {}
};

// Start vectors of the chain: vector k (lane k - 1) is the unit vector of
// component KFREE(ISYM(1), k); the particular-solution lane, if any, is zero.
template <int L>
SEKCJA_ALWAYS_INLINE void start_lanes(const Analysis& a, double (&Z)[kStates + 2][L]) {
    for (int m = 0; m < kStates + 2; ++m)
        for (int v = 0; v < L; ++v) Z[m][v] = 0.0;
    for (int k = 1; k <= 4; ++k) Z[KFREE[a.ISYM[1]][k] + 1][k - 1] = 1.0;
}

// Marches Z from the first edge of plate 1 to the last edge of plate NR at
// load parameter X (double).  Across each plate: KR fixed Runge-Kutta-Gill
// steps of the plate-strip system, the coefficients frozen at each step's
// midpoint (a single-precision sum of the rounded start position and the half
// step), each step followed by the orthonormalisation; at each junction the
// vectors are carried into the next plate's frame and orthonormalised again.
// After every orthonormalisation the observer sees the new state.
template <int L, class Observer>
SEKCJA_ALWAYS_INLINE void march(const Analysis& a, double X, double (&Z)[kStates + 2][L], Observer& obs) {
    constexpr bool keep = Observer::keeps;
    double GS[5][5];
    StripCoefficients c;
    const auto deriv = [&c](const double (&z)[kStates + 2][L], double (&dz)[kStates + 2][L]) {
        strip_derivatives<L>(c, z, dz);
    };
    for (int p = 1; p <= a.NR; ++p) {
        const PlateSteps st = plate_steps(a, p);
        double xi = a.ETA1[p];
        plate_coefficients(a, p, X, c);
        for (int k = 1; k <= a.KR[p]; ++k) {
            const float etas = st.half + static_cast<float>(xi);
            step_coefficients(a, p, etas, c);
            if (c.curved) {
                curved_step_map(c, st.krok);
                apply_step_map<L>(c.Phi, Z);
            } else {
                rkg_states<L>(Z, st.krok, deriv);
            }
            xi = rkg_position(xi, st.krok);
            ortho_lanes<L, keep>(Z, GS);
            obs.state(Z, GS);
        }
        if (p < a.NR) {
            double V[kStates + 1];
            double VN[kStates + 1];
            for (int j = 0; j < L; ++j) {
                for (int m = 1; m <= kStates; ++m) V[m] = Z[m + 1][j];
                WEZEL(a, V, VN, p);
                for (int m = 1; m <= kStates; ++m) Z[m + 1][j] = VN[m];
            }
            ortho_lanes<L, keep>(Z, GS);
            obs.state(Z, GS);
        }
    }
}

}  // namespace sekcja
