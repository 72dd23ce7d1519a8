#include "buckling/mode.hpp"

#include <cmath>

#include "buckling/characteristic.hpp"
#include "buckling/integration.hpp"
#include "buckling/march.hpp"
#include "buckling/search.hpp"
#include "output/stop.hpp"

namespace sekcja {

void NORMA(int N, Mat4& ZR, Mat4& ZI) {
    for (int n = 0; n < N; ++n) {
        double SR = 0.0, SI = 0.0;
        for (int r = 0; r < N; ++r) {
            SR = SR + ZR[r][n] * ZR[r][n];
            SI = SI + ZI[r][n] * ZI[r][n];
        }
        const double S = SI + SR;
        const double f = S != 0.0 ? std::sqrt(1.0 / S) : 0.0;
        for (int r = 0; r < N; ++r) {
            ZI[r][n] = ZI[r][n] * f;
            ZR[r][n] = ZR[r][n] * f;
        }
    }
}

namespace {

// Keeps every state of the march and the orthonormalisation that produced it:
// state b is point b of the section in march order (state 0 the start
// vectors); RZ(b) holds the Gram-Schmidt rows 1..4 from the diagonal to
// column 5, the coefficients the backward sweep undoes.
struct KeepStates {
    static constexpr bool keeps = true;
    ModeRecoveryWork& w;
    int NST = 0;

    void store(const double (&Z)[kStates + 2][5]) {
        for (int m = 1; m <= kStates; ++m)
            for (int j = 1; j <= 5; ++j) w.WZ[NST][m - 1][j - 1] = Z[m + 1][j - 1];
    }
    void state(const double (&Z)[kStates + 2][5], const double (&GS)[5][5]) {
        ++NST;
        store(Z);
        int n = 1;
        for (int r = 0; r < 4; ++r)
            for (int c = r; c < 5; ++c) w.RZ[NST][n++] = GS[r][c];
    }
};

void unpack(const double* rz, GramSchmidt& GS) {
    int n = 1;
    for (int r = 1; r <= 4; ++r)
        for (int c = r; c <= 5; ++c) GS[r][c] = rz[n++];
}

void reload(const ModeRecoveryWork& w, int nst, SolutionSet& YW) {
    for (int m = 1; m <= kStates; ++m)
        for (int j = 1; j <= 5; ++j) YW[m][j] = w.WZ[nst][m - 1][j - 1];
}

}  // namespace

void FZZ(Analysis& a, Output& out, double PIER) {
    ModeRecoveryWork& w = a.work;
    Mat4 AR = {}, AI = {};
    a.AMAX = 0.0f;

    int NPKT = 0;
    for (int i = 1; i <= a.NR; ++i) NPKT += a.KR[i] + 1;
    if (NPKT > kMaxPoints) {
        out.points_warning(NPKT);
        throw Stop(stops::kPoints);
    }

    // Forward march with the particular-solution slot, every state kept.
    double Z[kStates + 2][5];
    start_lanes<5>(a, Z);
    KeepStates keep{w};
    keep.store(Z);
    march<5>(a, PIER, Z, keep);
    int NST = keep.NST;
    SolutionSet YW;
    reload(w, NST, YW);
    const int* IZER = KZERO[a.ISYM[2]];

    // Null vector of the end-condition matrix: the eigenvector of the
    // eigenvalue at zero.
    for (int r = 1; r <= 4; ++r)
        for (int n = 1; n <= 4; ++n) AR[r - 1][n - 1] = YW[IZER[r]][n];
    Vec4 WR = {}, WI = {}, FV1 = {}, FV2 = {}, FV3 = {};
    Mat4 ZR = {}, ZI = {};
    int IERR = 0;
    CG(4, 4, AR, AI, WR, WI, 1, ZR, ZI, FV1, FV2, FV3, IERR);
    NORMA(4, ZR, ZI);
    if (IERR != 0) throw Stop(stops::kEigen);

    // Among the eigenvalues whose real part is within 1.0E-5 of zero take the
    // one with the smallest imaginary part (the later on a tie).  The root is
    // a sign change of the determinant, so one eigenvalue is always close to
    // zero; should none fall inside the window, the eigenvalue of least
    // modulus is the best available null direction.
    double AMIN = 1.0E30;
    int IMIN = 0;
    for (int l = 1; l <= 4; ++l) {
        if (std::fabs(WR[l - 1]) <= 1.0E-5 && std::fabs(WI[l - 1]) <= AMIN) {
            AMIN = std::fabs(WI[l - 1]);
            IMIN = l;
        }
    }
    a.trace.IMIN_by_least_modulus = IMIN == 0;
    if (IMIN == 0) {
        double least = 0.0;
        for (int l = 1; l <= 4; ++l) {
            const double modulus = std::hypot(WR[l - 1], WI[l - 1]);
            if (IMIN == 0 || modulus <= least) {
                least = modulus;
                IMIN = l;
            }
        }
    }
    a.trace.IMIN = IMIN;
    a.trace.WR_chosen = WR[IMIN - 1];
    a.trace.WI_chosen = WI[IMIN - 1];
    for (int r = 1; r <= 4; ++r) w.CZ[NST + 1][r] = ZR[r - 1][IMIN - 1];

    // Backward sweep: undo every orthonormalisation to carry the combination
    // coefficients from the last edge to the first point, and rebuild the
    // mode from the stored vectors at every point.
    GramSchmidt GS = {};
    for (int i = a.NR; i >= 1; --i) {
        for (int p = a.KR[i] + 1; p >= 1; --p) {
            if (!(i == a.NR && p == a.KR[a.NR] + 1)) {
                unpack(w.RZ[NST + 1], GS);
                for (int r = 4; r >= 1; --r) {
                    double t = w.CZ[NST + 2][r] - GS[r][5];
                    for (int s = 4; s >= r + 1; --s) t = t - GS[r][s] * w.CZ[NST + 1][s];
                    w.CZ[NST + 1][r] = t / GS[r][r];
                }
                reload(w, NST, YW);
            }
            for (int m = 1; m <= kStates; ++m) {
                double sum = 0.0;
                for (int r = 1; r <= 4; ++r) sum = sum + w.CZ[NST + 1][r] * YW[m][r];
                a.mode(i, m, p) = YW[m][5] + sum;
            }
            if (std::fabs(a.AMAX) < std::fabs(a.mode(i, 5, p))) a.AMAX = static_cast<float>(a.mode(i, 5, p));
            --NST;
        }
    }
}

void reverse_chain(const Analysis& a, Analysis& r) {
    const int n = a.NR;
    r.NR = n;
    r.PI = a.PI;
    r.L = a.L;
    r.EPS0 = a.EPS0;
    r.SKALA = a.SKALA;
    r.stress_exp = a.stress_exp;
    r.stretch_terms = a.stretch_terms;
    r.NPL = n + 1 - a.NPL;
    r.ISYM[1] = a.ISYM[2];
    r.ISYM[2] = a.ISYM[1];
    r.M = a.M;
    r.MPOCZ = a.MPOCZ;
    r.MKON = a.MKON;
    r.MKROK = a.MKROK;
    r.XPOCZ = a.XPOCZ;
    r.XKON = a.XKON;
    r.XKROK = a.XKROK;
    r.DOKL = a.DOKL;
    for (int i = 1; i <= n; ++i) {
        const int j = n + 1 - i;
        r.BP[i] = a.BP[j];
        r.HP[i] = a.HP[j];
        r.KR[i] = a.KR[j];
        r.ETA1[i] = 1.0f - a.ETA2[j];
        r.ETA2[i] = 1.0f - a.ETA1[j];
        r.SIG1[i] = a.SIG2[j];
        r.SIG2[i] = a.SIG1[j];
        r.R[i] = -a.R[j];
        r.LAM[i] = a.LAM[j];
        const int nw = a.NW[j];
        r.NW[i] = nw;
        for (int k = 1; k <= nw; ++k) {
            const int l = nw + 1 - k;
            r.GRUB[i][k] = a.GRUB[j][l];
            r.TETA[i][k] = -a.TETA[j][l];
            r.TETAR[i][k] = -a.TETAR[j][l];
            r.E1[i][k] = a.E1[j][l];
            r.E2[i][k] = a.E2[j][l];
            r.G[i][k] = a.G[j][l];
            r.NI12[i][k] = a.NI12[j][l];
            r.NI21[i][k] = a.NI21[j][l];
        }
        if (i < n) r.FI[i] = -a.FI[n - i];
    }
}

void take_reversed_mode(Analysis& a, const Analysis& r) {
    // u, v, n_y, n_xy, w, slope, m_y, Kirchhoff shear in the turned frame.
    static const double sign[kStates + 1] = {0.0, 1.0, -1.0, 1.0, -1.0, -1.0, 1.0, -1.0, 1.0};
    a.AMAX = 0.0f;
    for (int i = a.NR; i >= 1; --i) {
        const int j = a.NR + 1 - i;
        for (int p = a.KR[i] + 1; p >= 1; --p) {
            const int q = a.KR[i] + 2 - p;
            for (int m = 1; m <= kStates; ++m) a.mode(i, m, p) = sign[m] * r.mode(j, m, q);
            if (std::fabs(a.AMAX) < std::fabs(a.mode(i, 5, p))) a.AMAX = static_cast<float>(a.mode(i, 5, p));
        }
    }
}

bool mode_from_the_other_end(Analysis& a, Output& out, double PIER) {
    auto rp = make_analysis();
    Analysis& r = *rp;
    reverse_chain(a, r);
    prepare_march(r);
    // The reversed chain's own root, within 1e-4 of PIER on a fine scan: so
    // close that no other root of the section lies between the two.
    const auto fz = [&r](double x) {
        double det;
        FZ(r, x, det);
        return det;
    };
    const float d = static_cast<float>(PIER * 1.0E-4);
    // A root so small that its scan step vanishes (or is no number) has no
    // scan: the reversed chain takes PIER itself.
    const FalsiBracket b = d / 32.0f > 0.0f
                               ? falsi_scan(fz, static_cast<float>(PIER) - d, static_cast<float>(PIER) + d, d / 32.0f)
                               : FalsiBracket{};
    double root = PIER;
    if (b.found) {
        bool found = false;
        falsi_refine(fz, b, r.DOKL, found, root);
        if (!found) root = PIER;
    }
    FZZ(r, out, root);
    if (r.trace.IMIN_by_least_modulus || r.AMAX == 0.0f) return false;
    take_reversed_mode(a, r);
    return true;
}

}  // namespace sekcja
