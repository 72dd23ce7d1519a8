// Critical loads of plates and sections whose buckling coefficients plate
// theory knows, through the general section model.  EPS0 is the buckling
// strain of the reference plate with k = 1, so the root of the search is k.
#include <gtest/gtest.h>

#include <cmath>

#include "buckling/characteristic.hpp"
#include "buckling/search.hpp"
#include "driver/sekcja.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"

namespace sekcja {
namespace {

// One isotropic steel plate, b/h = 200, with the given edge codes, edge
// stresses and length; integrated over its whole width in 40 steps.
void single_plate(Analysis& a, int code1, int code2, float sig1, float sig2, float length) {
    const float E = 2.1E5f, nu = 0.3f;
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.NR = 1;
    a.NPL = 1;
    a.L = length;
    a.BP[1] = 100.0f;
    a.HP[1] = 0.5f;
    a.KR[1] = 40;
    a.ETA1[1] = 0.0f;
    a.ETA2[1] = 1.0f;
    a.SIG1[1] = sig1;
    a.SIG2[1] = sig2;
    a.NW[1] = 1;
    a.E1[1][1] = a.E2[1][1] = E;
    a.NI12[1][1] = nu;
    a.G[1][1] = (E / 2.0f) / (nu + 1.0f);
    a.GRUB[1][1] = a.HP[1];
    a.ISYM[1] = code1;
    a.ISYM[2] = code2;
    a.SKALA = 1.0;
    validate_section(a);
}

// Lowest root of the characteristic function for one half-wave.
double critical_parameter(Analysis& a) {
    SZTYWNOSC(a);
    DOKRYTYCZ(a, a.EPS0);
    for (int j = 1; j < a.NR; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;
    a.M = 1;
    for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
    bool found = false;
    double root = 0.0;
    FALSI([&a](double x) { double det; FZ(a, x, det); return det; }, 0.0f, 100.0f, 0.2f, 1.0E-12f,
          found, root);
    EXPECT_TRUE(found);
    return root;
}

struct PlateCase {
    const char* what;
    int code1, code2;
    float sig1, sig2;
    float length;     // plate width is 100
    double k;         // buckling coefficient from plate theory
    double rel_tol;
};

class PlateBuckling : public ::testing::TestWithParam<PlateCase> {};

TEST_P(PlateBuckling, RootIsTheBucklingCoefficient) {
    const PlateCase& c = GetParam();
    auto ap = make_analysis();
    Analysis& a = *ap;
    single_plate(a, c.code1, c.code2, c.sig1, c.sig2, c.length);
    const double k = critical_parameter(a);
    EXPECT_NEAR(k, c.k, c.k * c.rel_tol) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    PlateTheory, PlateBuckling,
    ::testing::Values(
        // k = (b/L + L/b)^2 for a simply supported plate in uniform compression.
        PlateCase{"simply supported, compression, L = b", 4, 4, 1.0f, 1.0f, 100.0f, 4.00, 1e-3},
        PlateCase{"simply supported, compression, L = b/2", 4, 4, 1.0f, 1.0f, 50.0f, 6.25, 1e-3},
        PlateCase{"simply supported, compression, L = 2b", 4, 4, 1.0f, 1.0f, 200.0f, 6.25, 1e-3},
        // Both edges clamped: minimum k = 6.97 near L/b = 0.66.
        PlateCase{"clamped, compression, L = 0.66 b", 6, 6, 1.0f, 1.0f, 66.0f, 6.97, 5e-3},
        // Pure in-plane bending, simply supported: minimum k = 23.9 at L/b = 2/3.
        PlateCase{"simply supported, bending, L = 2b/3", 4, 4, -1.0f, 1.0f, 200.0f / 3.0f, 23.9, 5e-3}));

TEST(SectionBuckling, UniformlyCompressedSquareHalfBoxBucklesLikeItsWalls) {
    // A square box with every wall compressed: the corners stay straight and
    // each wall buckles as a simply supported plate, k = 4 at L = A.
    auto ap = make_analysis();
    Analysis& a = *ap;
    build_section(a, 100.0f, 100.0f, 100.0f, 0.5f, 0.5f, 2.1E5f, 0.3f, 235.0f);
    for (int i = 1; i <= a.NR; ++i) a.SIG1[i] = a.SIG2[i] = 1.0f;
    EXPECT_NEAR(critical_parameter(a), 4.0, 4.0e-3);
}

}  // namespace
}  // namespace sekcja
