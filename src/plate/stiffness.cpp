#include "plate/stiffness.hpp"

#include <cmath>

#include "output/stop.hpp"

namespace sekcja {

void GAUS(double (&W)[7][13], int N, int MC, double& DETG) {
    DETG = 1.0;
    for (int k = 1; k <= N; ++k) {
        // The first row of largest magnitude is the pivot; an equal one below
        // it does not replace it.
        double piv = 0.0;
        int ip = k;
        for (int r = k; r <= N; ++r) {
            if (std::fabs(W[r][k]) > std::fabs(piv)) {
                piv = W[r][k];
                ip = r;
            }
        }
        DETG = piv * DETG;
        // A vanishing running determinant ends the elimination before any
        // division by the pivot.
        if (std::fabs(DETG) < 1.0E-100) return;
        if (ip != k) DETG = -DETG;
        W[ip][k] = W[k][k];
        // Column k of row k holds piv - 1, so the update below turns the
        // pivot row into W(k,j)/piv and clears column k from every other row.
        W[k][k] = piv - 1.0;
        for (int j = k + 1; j <= MC; ++j) {
            const double swap = W[ip][j];
            W[ip][j] = W[k][j];
            W[k][j] = swap;
            const double t = W[k][j] / piv;
            for (int r = 1; r <= N; ++r) W[r][j] = W[r][j] - t * W[r][k];
        }
    }
}

namespace {

// Layer stiffness in material axes (Q) and transformed to the plate axes (QB),
// layers 1..10, entries (1..3, 1..3).
struct LayerStiffness {
    double Q[4][4][kMaxLayers + 1] = {};
    double QB[4][4][kMaxLayers + 1] = {};
};

void layer_stiffness(const Analysis& a, int i, LayerStiffness& w) {
    for (int k = 1; k <= a.NW[i]; ++k) {
        const double si = std::sin(static_cast<double>(a.TETAR[i][k]));
        const double co = std::cos(static_cast<double>(a.TETAR[i][k]));
        const double ni21 = a.NI21[i][k];
        const double ni12 = a.NI12[i][k];
        const double e1 = a.E1[i][k];
        const double e2 = a.E2[i][k];
        const double d = 1.0 - ni21 * ni12;
        w.Q[1][1][k] = e1 / d;
        w.Q[2][2][k] = e2 / d;
        w.Q[1][2][k] = ni21 * e1 / d;
        w.Q[2][1][k] = w.Q[1][2][k];
        w.Q[3][3][k] = static_cast<double>(a.G[i][k]);

        const double Q11 = w.Q[1][1][k], Q12 = w.Q[1][2][k], Q22 = w.Q[2][2][k], Q66 = w.Q[3][3][k];
        const double S2 = si * si, C2 = co * co;
        const double S4 = S2 * S2, C4 = C2 * C2;
        const double S3 = S2 * si, C3 = C2 * co;
        w.QB[1][1][k] = S4 * Q22 + (S2 * (C2 * ((Q66 * 2 + Q12) * 2)) + C4 * Q11);
        w.QB[2][2][k] = C4 * Q22 + (S2 * (C2 * ((Q66 * 2 + Q12) * 2)) + S4 * Q11);
        w.QB[1][2][k] = (S4 + C4) * Q12 + S2 * (C2 * ((Q11 + Q22) - Q66 * 4));
        w.QB[2][1][k] = w.QB[1][2][k];
        w.QB[1][3][k] = S3 * ((Q66 * 2 + (Q12 - Q22)) * co) + (C3 * ((Q11 - Q12) - Q66 * 2)) * si;
        w.QB[3][1][k] = w.QB[1][3][k];
        w.QB[2][3][k] = (C3 * (Q66 * 2 + (Q12 - Q22))) * si + S3 * (((Q11 - Q12) - Q66 * 2) * co);
        w.QB[3][2][k] = w.QB[2][3][k];
        w.QB[3][3][k] = (S4 + C4) * Q66 + S2 * (C2 * (((Q11 + Q22) - Q12 * 2) - Q66 * 2));
    }
}

void integrate_through_thickness(Analysis& a, int i, const LayerStiffness& w) {
    const double h = a.HP[i];
    for (int r = 1; r <= 3; ++r) {
        for (int s = 1; s <= 3; ++s) {
            double AA = 0.0, BB = 0.0, DD = 0.0;
            double z0 = -h / 2;
            for (int k = 1; k <= a.NW[i]; ++k) {
                const double z1 = static_cast<double>(a.GRUB[i][k]) + z0;
                AA = (z1 - z0) * w.QB[r][s][k] + AA;
                BB = (z1 * z1 - z0 * z0) * w.QB[r][s][k] + BB;
                DD = ((z1 * z1) * z1 - (z0 * z0) * z0) * w.QB[r][s][k] + DD;
                z0 = z1;
            }
            a.ABD[i][r][s] = AA / h;
            a.ABD[i][r + 3][s + 3] = (DD / 3) / (h * h * h);
            a.ABD[i][r][s + 3] = (BB / 2) / (h * h);
            a.ABD[i][r + 3][s] = (BB / 2) / (h * h);
        }
    }
}

// Entries below 1.0E-9 of the largest one are rounding residue of the
// transformation (e.g. the shear couplings of a 0/90 layer): make them exact
// zeros so symmetric stacks keep an exactly uncoupled stiffness.
void clean_rounding_residue(Analysis& a, int i) {
    double SMAX = 0.0;
    for (int r = 1; r <= 6; ++r)
        for (int s = 1; s <= 6; ++s)
            if (!(std::fabs(a.ABD[i][r][s]) < SMAX)) SMAX = std::fabs(a.ABD[i][r][s]);
    for (int r = 1; r <= 6; ++r)
        for (int s = 1; s <= 6; ++s)
            if (std::fabs(a.ABD[i][r][s] / SMAX) < 1.0E-9) a.ABD[i][r][s] = 0.0;
}

}  // namespace

void SZTYWNOSC(Analysis& a) {
    LayerStiffness w;  // cleared once; layers beyond NW are never read
    for (int i = 1; i <= a.NR; ++i) {
        layer_stiffness(a, i, w);
        integrate_through_thickness(a, i, w);
        clean_rounding_residue(a, i);
    }
    for (int i = 1; i <= a.NR; ++i) {
        double W[7][13] = {};
        for (int r = 1; r <= 6; ++r) {
            for (int s = 1; s <= 6; ++s) W[r][s] = a.ABD[i][r][s];
            W[r][r + 6] = 1.0;
        }
        double DETG = 0.0;
        GAUS(W, 6, 12, DETG);
        if (!(std::fabs(DETG) > 1.0E-50)) throw Stop(stops::kDeterminant);
        for (int r = 1; r <= 6; ++r)
            for (int s = 1; s <= 6; ++s) a.ABDI[i][r][s] = W[r][s + 6];
    }
}

}  // namespace sekcja
