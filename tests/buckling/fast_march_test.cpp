// The optimised march against a plain one written straight from the
// plate-strip equations: for sections the bundled decks never reach (curved
// plates, an angle-ply laminate, unequal walls, other junction angles and edge
// codes) the characteristic function must agree to the last bit, in every
// instruction-set variant of the march.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "buckling/characteristic.hpp"
#include "buckling/integration.hpp"
#include "buckling/plate_strip.hpp"
#include "driver/sekcja.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"

namespace sekcja {
namespace {

// The derivatives formed in full at every call, every product in the order
// of the equations.  A curved plate's system is the matrix its step's
// coefficients build (the matrix itself is checked against its energy and
// the flat system in curved_plate_test and count_test); here only its product.
void plain_fpr(const Analysis& a, int p, float etas, double X, const double* Y, double* DY) {
    DY[1] = 1;
    if (a.R[p] != 0.0f) {
        StripCoefficients cs;
        plate_coefficients(a, p, X, cs);
        step_coefficients(a, p, etas, cs);
        for (int i = 0; i < kStates; ++i) {
            double d = 0.0;
            for (int j = 0; j < kStates; ++j) d += cs.S[i][j] * Y[j + 2];
            DY[i + 2] = d;
        }
        return;
    }
    const double b = a.BP[p];
    const double h = a.HP[p];
    const double lam = a.LAM[p];
    const double e = a.EPS0;
    const double t = etas;
    const double x = X;
    const double k21 = a.ABD[p][2][1];
    const double k22 = a.ABD[p][2][2];
    const double nx0 = a.N0[p][1];
    const auto& c = a.ABDI[p];

    // Relative pre-buckling stress at the step midpoint.
    const double s = static_cast<float>(
        (static_cast<double>(a.SIG2[p]) - static_cast<double>(a.SIG1[p])) * t + static_cast<double>(a.SIG1[p]));

    const double z1 = Y[2], z2 = Y[3], z3 = Y[4], z4 = Y[5], z5 = Y[6], z6 = Y[7], z7 = Y[8], z8 = Y[9];

    // Pre-buckling strains at the point: the shortening omega and the free
    // transverse expansion psi enter as stretch factors (1 - omega), (1 + psi).
    const double es = e * s;
    const double omega = es * x;
    const double psi = ((es * x) * k21) / k22;
    const double stretch = 1 - omega;

    // Resultants of the increment.
    const double ny = z3 / (psi + 1);
    const double nxy = z4 / stretch;
    const double mxy = (-(((h * 2) / (b * b)) * lam) * z6 - nxy * c[6][3]) / c[6][6];
    const double mx = ((stretch * ((lam / b) * z1) + (z7 * c[1][5] + ny * c[1][2])) * (c[4][1] / c[1][1]) +
                       ((lam * lam) * (h / (b * b))) * z5 - ny * c[4][2] - z7 * c[4][5]) /
                      (c[4][4] - (c[4][1] * c[4][1]) / c[1][1]);
    const double nx = (-(stretch * ((lam / b) * z1)) - ny * c[1][2] - mx * c[1][4] - z7 * c[1][5]) / c[1][1];

    // Longitudinal pre-buckling force at the point.
    const double nxs = (x * nx0) * s;

    DY[6] = z6;
    DY[8] = ((((h * 2) / b) * lam) * mxy + z8) * b / h;
    const double eps_y = z7 * c[2][5] + (mx * c[2][4] + (ny * c[2][2] + nx * c[2][1]));
    DY[3] = eps_y * b / (psi + 1);
    DY[2] = ((mxy * c[3][6] + nxy * c[3][3]) - (((psi + 1) * lam) * z2) / b) * b / stretch;
    const double kappa_y = z7 * c[5][5] + (mx * c[5][4] + (ny * c[5][2] + nx * c[5][1]));
    DY[7] = ((b * b) * -kappa_y) / h;
    DY[5] = (((lam * lam) * nxs) * z1) / b - (stretch * nx) * lam;
    DY[4] = ((psi + 1) * nxy) * lam + (((lam * lam) * nxs) * z2) / b;
    DY[9] = ((lam * lam) * (((s * x) * nx0) * z5)) / b + (lam * lam) * ((h / b) * mx);
}

// The march of every vector one by one with the generic integrator.
double plain_characteristic(Analysis& a, double X) {
    SolutionSet YW = {};
    for (int k = 1; k <= 4; ++k) YW[KFREE[a.ISYM[1]][k]][k] = 1.0;
    GramSchmidt GS;
    for (int p = 1; p <= a.NR; ++p) {
        const float deta = std::fabs(a.ETA2[p] - a.ETA1[p]) / static_cast<float>(a.KR[p]);
        const float half = deta / 2;
        double xi = a.ETA1[p];
        for (int k = 1; k <= a.KR[p]; ++k) {
            const double xi0 = xi;
            if (a.R[p] != 0.0f) {
                // A curved plate's step is the exact map of its frozen system.
                StripCoefficients cs;
                plate_coefficients(a, p, X, cs);
                step_coefficients(a, p, half + static_cast<float>(xi), cs);
                curved_step_map(cs, static_cast<double>(deta));
                for (int j = 1; j <= 5; ++j) {
                    double Y[kStates + 1];
                    for (int m = 1; m <= kStates; ++m) {
                        double d = 0.0;
                        for (int n = 1; n <= kStates; ++n) d += cs.Phi[m - 1][n - 1] * YW[n][j];
                        Y[m] = d;
                    }
                    for (int m = 1; m <= kStates; ++m) YW[m][j] = Y[m];
                }
                xi = rkg_position(xi, static_cast<double>(deta));
                ORTOGO(YW, GS, kStates, 5);
                continue;
            }
            for (int j = 1; j <= 5; ++j) {
                double Y[10], DY[10], QG[10] = {};
                Y[1] = xi;
                for (int m = 1; m <= kStates; ++m) Y[m + 1] = YW[m][j];
                const float etas = half + static_cast<float>(xi);
                RKG(Y, DY, 9, static_cast<double>(deta), QG,
                    [&](const double* y, double* dy) { plain_fpr(a, p, etas, X, y, dy); });
                for (int m = 1; m <= kStates; ++m) YW[m][j] = Y[m + 1];
                xi = Y[1];
                if (j < 5) xi = xi0;
            }
            ORTOGO(YW, GS, kStates, 5);
        }
        if (p < a.NR) {
            for (int j = 1; j <= 5; ++j) {
                double V[kStates + 1], VN[kStates + 1];
                for (int m = 1; m <= kStates; ++m) V[m] = YW[m][j];
                WEZEL(a, V, VN, p);
                for (int m = 1; m <= kStates; ++m) YW[m][j] = VN[m];
            }
            ORTOGO(YW, GS, kStates, 5);
        }
    }
    double AK[5][5];
    for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= 4; ++i) AK[i][k] = YW[KZERO[a.ISYM[2]][i]][k] * a.SKALA;
    double DET = 0.0;
    WYZN(AK, 4, DET);
    return DET;
}

struct General {
    const char* what;
    float radius;          // of plates 1 and 3, 0 = flat
    float angle1, angle2;  // fibre angles of the two layers of every plate
    float web_thickness;
    float junction;        // degrees
    int code1, code2;
    int steps;             // per plate
};

TEST(FastMarch, AgreesToTheBitWithThePlainMarch) {
    const General cases[] = {
        {"fixed half-box", 0.0f, 0.0f, 0.0f, 1.0f, 90.0f, 2, 2, 20},
        {"curved flanges", 150.0f, 0.0f, 0.0f, 1.0f, 90.0f, 2, 2, 20},
        {"angle-ply walls", 0.0f, 45.0f, -45.0f, 1.0f, 90.0f, 2, 2, 20},
        {"curved angle-ply, thick web, 60 degrees, codes 1 and 5", -80.0f, 30.0f, -60.0f, 1.7f, 60.0f, 1, 5, 13},
        {"clamped and free edges", 0.0f, 0.0f, 90.0f, 0.6f, 120.0f, 8, 3, 9},
    };
    for (const General& g : cases) {
        SCOPED_TRACE(g.what);
        auto ap = make_analysis();
        Analysis& a = *ap;
        build_section(a, 300.0f, 100.0f, 200.0f, 1.0f, g.web_thickness, 2.1E5f, 0.3f, 235.0f);
        for (int i = 1; i <= a.NR; ++i) {
            a.NW[i] = 2;
            for (int k = 1; k <= 2; ++k) {
                a.E1[i][k] = 1.4E5f;
                a.E2[i][k] = 1.0E4f;
                a.G[i][k] = 5.0E3f;
                a.NI12[i][k] = 0.3f;
                a.GRUB[i][k] = a.HP[i] / 2.0f;
            }
            a.TETA[i][1] = g.angle1;
            a.TETA[i][2] = g.angle2;
            a.KR[i] = g.steps;
        }
        a.R[1] = a.R[3] = g.radius;
        a.FI[1] = a.FI[2] = g.junction;
        a.ISYM[1] = g.code1;
        a.ISYM[2] = g.code2;
        validate_section(a);
        SZTYWNOSC(a);
        DOKRYTYCZ(a, a.EPS0);
        for (int j = 1; j < a.NR; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;
        a.M = 1;
        for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
        for (double X : {0.0, 0.6, 3.3, 17.25}) {
            const double plain = plain_characteristic(a, X);
            // Every compiled variant of the march the processor can run, and
            // the one FZ picks by itself.
            for (MarchKernel k : {MarchKernel::baseline, MarchKernel::avx2}) {
                if (!march_kernel_available(k)) continue;
                double fast = 0.0;
                FZ(a, X, fast, k);
                EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
                    << "kernel " << static_cast<int>(k) << ", X = " << X << ": " << fast << " vs " << plain;
            }
            double chosen = 0.0;
            FZ(a, X, chosen);
            EXPECT_EQ(std::memcmp(&chosen, &plain, sizeof chosen), 0) << "X = " << X;
        }
    }
}

}  // namespace
}  // namespace sekcja
