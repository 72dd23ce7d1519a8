#include "buckling/characteristic.hpp"

#include <cmath>

#include "buckling/march.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"

namespace sekcja {

void prepare_march(Analysis& a) {
    SZTYWNOSC(a);
    DOKRYTYCZ(a, a.EPS0);
    for (int j = 1; j <= a.NR - 1; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;
}

void set_half_waves(Analysis& a, int M) {
    a.M = M;
    for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
}

const int KZERO[9][5] = {
    {0, 0, 0, 0, 0},
    {0, 1, 3, 5, 7},  // 1 antisymmetry
    {0, 2, 4, 6, 8},  // 2 symmetry
    {0, 3, 4, 7, 8},  // 3 free edge
    {0, 3, 4, 5, 7},  // 4 simple support, free in plane
    {0, 2, 4, 5, 7},  // 5 simple support, transverse in-plane displacement held
    {0, 3, 4, 5, 6},  // 6 clamped, free in plane
    {0, 2, 4, 5, 6},  // 7 clamped, transverse in-plane displacement held
    {0, 1, 2, 5, 6},  // 8 clamped, both in-plane displacements held
};

const int KFREE[9][5] = {
    {0, 0, 0, 0, 0},
    {0, 2, 4, 6, 8},
    {0, 1, 3, 5, 7},
    {0, 1, 2, 5, 6},
    {0, 1, 2, 6, 8},
    {0, 1, 3, 6, 8},
    {0, 1, 2, 7, 8},
    {0, 1, 3, 7, 8},
    {0, 3, 4, 7, 8},
};

void WEZEL(const Analysis& a, const double* V, double* VN, int p) {
    const double cs = static_cast<float>(std::cos(static_cast<double>(a.FIR[p])));
    const double sn = static_cast<float>(std::sin(static_cast<double>(a.FIR[p])));
    const double rh = static_cast<double>(a.HP[p]) / static_cast<double>(a.HP[p + 1]);
    const double rb = static_cast<double>(a.BP[p + 1]) / static_cast<double>(a.BP[p]);
    VN[1] = V[1];
    VN[2] = cs * V[2] + sn * V[5];
    VN[5] = cs * V[5] - sn * V[2];
    VN[3] = (rh * V[8]) * sn + (rh * V[3]) * cs;
    VN[8] = (rh * V[8]) * cs - (rh * V[3]) * sn;
    VN[4] = rh * V[4];
    VN[6] = rb * V[6];
    VN[7] = (rh * rh) * V[7];
}

void WYZN(double (&A)[5][5], int N, double& DET) {
    DET = 1.0;
    for (int K = 1; K <= N; ++K) {
        double PIV = 0.0;
        int IP = K;
        for (int I = K; I <= N; ++I) {
            if (std::fabs(A[I][K]) > std::fabs(PIV)) {
                PIV = A[I][K];
                IP = I;
            }
        }
        DET = PIV * DET;
        if (std::fabs(PIV) < 1.0E-50) return;
        if (IP != K) DET = -DET;
        if (K == N) return;
        // Row K moves into row IP; the multiplier is the pivot row's entry
        // over the pivot and scales column K.
        A[IP][K] = A[K][K];
        for (int J = K + 1; J <= N; ++J) {
            const double T = A[IP][J] / PIV;
            A[IP][J] = A[K][J];
            for (int I = K + 1; I <= N; ++I) A[I][J] = A[I][J] - T * A[I][K];
        }
    }
}

PlateSteps plate_steps(const Analysis& a, int p) {
    PlateSteps st;
    st.deta = std::fabs(a.ETA2[p] - a.ETA1[p]) / static_cast<float>(a.KR[p]);
    st.half = st.deta / 2;
    st.krok = st.deta;
    return st;
}

// The characteristic function needs only the four independent solutions: the
// particular-solution slot (vector 5) takes part in no entry of AK, and
// orthogonalising it against the others leaves them unchanged.  Its one
// contribution to the march, the position at which each step ends, does not
// depend on any state (see rkg_position).  So the march here carries vectors
// 1..4 only, and gives the same AK to the bit as a march of all five.
//
// Forced inline into each kernel below, so that the whole march (integrator,
// derivatives, orthonormalisation) is compiled with that kernel's
// instruction set.
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define SEKCJA_HAVE_AVX2_KERNEL 1
#else
#define SEKCJA_HAVE_AVX2_KERNEL 0
#endif

SEKCJA_ALWAYS_INLINE void characteristic_march(const Analysis& a, double X, double& DET) {
    double Z[kStates + 2][4];
    start_lanes<4>(a, Z);
    MarchSilent silent;
    march<4>(a, X, Z, silent);
    const int* IZER = KZERO[a.ISYM[2]];
    double AK[5][5] = {};
    for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= 4; ++i) AK[i][k] = Z[IZER[i] + 1][k - 1];
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 4; ++k) AK[i][k] = AK[i][k] * a.SKALA;
    WYZN(AK, 4, DET);
}

void characteristic_baseline(const Analysis& a, double X, double& DET) { characteristic_march(a, X, DET); }

#if SEKCJA_HAVE_AVX2_KERNEL
__attribute__((target("avx2"))) void characteristic_avx2(const Analysis& a, double X, double& DET) {
    characteristic_march(a, X, DET);
}
#endif

}  // namespace

bool march_kernel_available(MarchKernel k) {
    switch (k) {
        case MarchKernel::baseline:
            return true;
        case MarchKernel::avx2:
#if SEKCJA_HAVE_AVX2_KERNEL
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

void FZ(const Analysis& a, double X, double& DET, MarchKernel k) {
#if SEKCJA_HAVE_AVX2_KERNEL
    if (k == MarchKernel::avx2) {
        characteristic_avx2(a, X, DET);
        return;
    }
#endif
    (void)k;
    characteristic_baseline(a, X, DET);
}

void FZ(const Analysis& a, double X, double& DET) {
    FZ(a, X, DET, march_kernel_available(MarchKernel::avx2) ? MarchKernel::avx2 : MarchKernel::baseline);
}

}  // namespace sekcja
