#include "buckling/plate_strip.hpp"

namespace sekcja {

void FPR(const Analysis& a, const double* Y, double* DY) {
    const int p = a.IPL;
    const double b = a.BP[p];
    const double h = a.HP[p];
    const double lam = a.LAM[p];
    const double e = a.EPS0;
    const double t = a.ETAS;
    const double x = a.X;
    const double k21 = a.ABD[p][2][1];
    const double k22 = a.ABD[p][2][2];
    const double nx0 = a.N0[p][1];
    const auto& c = a.ABDI[p];

    // Curvature of a plate curved across its width (0 for a flat plate).
    const float kappa_f = a.R[p] == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(a.R[p]));
    const double kap = kappa_f;
    // Relative pre-buckling stress at the step midpoint.
    const double s = static_cast<float>(
        (static_cast<double>(a.SIG2[p]) - static_cast<double>(a.SIG1[p])) * t + static_cast<double>(a.SIG1[p]));

    const double z1 = Y[2], z2 = Y[3], z3 = Y[4], z4 = Y[5], z5 = Y[6], z6 = Y[7], z7 = Y[8], z8 = Y[9];

    // Pre-buckling strains at the point: the shortening omega and the free
    // transverse expansion psi enter as stretch factors (1 - omega), (1 + psi).
    const double es = e * s;
    const double omega = es * x;
    const double psi = ((es * x) * k21) / k22;
    const double phi1 = ((es * (kap * x)) * k21) / k22;
    const double phi2 = ((es * ((kap * kap) * x)) * k21) / k22;
    const double stretch = 1 - omega;

    DY[1] = 1;

    // Resultants of the increment.
    const double ny = ((kap * h) * z7 + z3) / (psi + 1);
    const double nxy = z4 / stretch;
    const double mxy = (-(((h * 2) / (b * b)) * lam) * z6 - (((kap * h) / b) * lam) * z2 - nxy * c[6][3]) / c[6][6];
    const double mx = ((stretch * ((lam / b) * z1) + (z7 * c[1][5] + ny * c[1][2])) * (c[4][1] / c[1][1]) +
                       ((lam * lam) * (h / (b * b))) * z5 - ny * c[4][2] - z7 * c[4][5]) /
                      (c[4][4] - (c[4][1] * c[4][1]) / c[1][1]);
    const double nx = (-(stretch * ((lam / b) * z1)) - ny * c[1][2] - mx * c[1][4] - z7 * c[1][5]) / c[1][1];

    // Longitudinal pre-buckling force at the point.
    const double nxs = (x * nx0) * s;

    DY[6] = z6;
    DY[8] = ((((h * 2) / b) * lam) * mxy + z8 - ((t * b) * phi1) * ny) * b / h;
    const double eps_y = z7 * c[2][5] + (mx * c[2][4] + (ny * c[2][2] + nx * c[2][1]));
    DY[3] = (kap * z5 + eps_y - ((t * b) * phi2) * z2 - (phi1 * t) * z6) * b / (psi + 1);
    DY[2] = ((mxy * c[3][6] + nxy * c[3][3]) - (((psi + 1) * lam) * z2) / b - ((t * lam) * phi1) * z5) * b / stretch;
    const double kappa_y = z7 * c[5][5] + (mx * c[5][4] + (ny * c[5][2] + nx * c[5][1]));
    DY[7] = ((b * b) * (-((h / b) * kap) * DY[3] - kappa_y)) / h;
    DY[5] = (((lam * lam) * nxs) * z1) / b - (stretch * nx) * lam;
    DY[4] = ((b * b) * t) * (es * (((((kap * kap) * ny) * k21) / k22) * x)) +
            (((psi + 1) * nxy) * lam + (((lam * lam) * nxs) * z2) / b - ((kap * h) * mxy) * lam);
    DY[9] = (((t * b) * ((((es * (kap * x)) * nxy) * k21)) / k22) * lam +
             (((lam * lam) * (((s * x) * nx0) * z5)) / b + (lam * lam) * ((h / b) * mx))) -
            (kap * b) * ny;
}

}  // namespace sekcja
