// The curved plate: its rigid motions strain nothing, its beam bending
// energy falls with the fourth power of the half-wave parameter, and its
// system tends to the flat plate's as the radius grows.
#include <gtest/gtest.h>

#include <cmath>

#include "buckling/characteristic.hpp"
#include "buckling/plate_strip.hpp"
#include "buckling/strip_stiffness.hpp"
#include "driver/sekcja.hpp"
#include "model/section.hpp"
#include "test_sections.hpp"

namespace sekcja {
namespace {

using test_sections::plate;

std::unique_ptr<Analysis> one_plate(float width, float t, int steps, float radius, float length, float sig1 = 1.0f,
                                    float sig2 = 1.0f) {
    Section s;
    s.length = length;
    s.plates = {plate(width, t, steps, radius, sig1, sig2)};
    auto a = make_analysis();
    build_section(*a, s);
    prepare_march(*a);
    set_half_waves(*a, 1);
    return a;
}

// Edge displacements (u, v, w, theta at the start edge, then at the end) of
// an arc of radius R and width b, in each edge's own axes.  The arc turns
// towards +w (kappa = 1/R): r(s) = R sin(s/R) t0 + R (1 - cos(s/R)) n0.
// A translation d = (dt, dn) of the section (in the start edge's axes) with
// its plane-section warping u = -alpha d.r, which leaves no shear strain.
void translation(double R, double b, double alpha, double dt, double dn, double (&q)[8]) {
    for (int e = 0; e < 2; ++e) {
        const double s = e * b, phi = s / R;
        const double rt = R * std::sin(phi), rn = R * (1.0 - std::cos(phi));
        q[4 * e + 0] = -alpha * (dt * rt + dn * rn);
        q[4 * e + 1] = dt * std::cos(phi) + dn * std::sin(phi);
        q[4 * e + 2] = -dt * std::sin(phi) + dn * std::cos(phi);
        q[4 * e + 3] = 0.0;  // a translation turns no line
    }
}

double norm(const double* v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

// Against a column so long that the half-wave parameter is 1e-6 of the arc's
// width: a translation (with its warping) and a turn about the arc's centre
// (v = R theta, w = 0, the line turned by theta), each with its warping,
// move the edges without a force, for any sweep and either sign of the radius.  With the slope dw/dy
// in place of the rotation, or Donnell's twist, the translation bends the arc.
TEST(CurvedPlate, RigidMotionsOfAnArcStrainNothing) {
    const struct {
        double R, sweep_degrees;
    } table[] = {{50.0, 10.0}, {50.0, 60.0}, {50.0, 120.0}, {-50.0, 90.0}, {400.0, 30.0}};
    for (const auto& row : table) {
        const double b = std::fabs(row.R) * row.sweep_degrees * M_PI / 180.0;
        auto a = one_plate(static_cast<float>(b), 2.0f, 8, static_cast<float>(row.R), 1.0E8f);
        const double alpha = a->LAM[1] / a->BP[1];
        Matrix8 K;
        ASSERT_TRUE(strip_stiffness(*a, 1, 0.0, 0, a->KR[1], K));
        double big = 0.0;
        for (auto& r : K)
            for (double v : r) big = std::max(big, std::fabs(v));
        double q[3][8];
        translation(row.R, a->BP[1], alpha, 1.0, 0.0, q[0]);
        translation(row.R, a->BP[1], alpha, 0.3, -1.0, q[1]);
        // the turn with its warping u = -alpha theta R s (R the distance of
        // every tangent from the centre)
        const double Rf = a->R[1], th = 1e-2;
        const double turn[8] = {0.0, Rf * th, 0.0, th, -alpha * th * Rf * a->BP[1], Rf * th, 0.0, th};
        for (int i = 0; i < 8; ++i) q[2][i] = turn[i];
        for (int m = 0; m < 3; ++m) {
            double f[8];
            for (int i = 0; i < 8; ++i) {
                f[i] = 0.0;
                for (int j = 0; j < 8; ++j) f[i] += K[i][j] * q[m][j];
            }
            EXPECT_LT(norm(f, 8), 1e-8 * big * norm(q[m], 8))
                << "R = " << row.R << ", " << row.sweep_degrees << " degrees, motion " << m;
        }
    }
}

// A long arc bent as a beam (a translation varying as sin(pi x / L), with its
// warping) stores the energy of beam bending, E I (pi / L)^4 per unit
// amplitude squared: doubling L divides it by 16.  A twist that does not
// vanish for a rigid motion would store energy falling only as 1/L^2.
TEST(CurvedPlate, BeamBendingEnergyFallsWithTheFourthPowerOfTheHalfWave) {
    for (double R : {40.0, -120.0}) {
        const double b = 60.0;
        double energy[2];
        for (int k = 0; k < 2; ++k) {
            auto a = one_plate(static_cast<float>(b), 1.5f, 8, static_cast<float>(R), 4000.0f * (k + 1));
            Matrix8 K;
            ASSERT_TRUE(strip_stiffness(*a, 1, 0.0, 0, a->KR[1], K));
            double q[8];
            translation(R, a->BP[1], a->LAM[1] / a->BP[1], 0.6, 0.8, q);
            energy[k] = 0.0;
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j) energy[k] += q[i] * K[i][j] * q[j];
        }
        EXPECT_NEAR(energy[0] / energy[1], 16.0, 0.16) << "R = " << R;
    }
}

// As the radius grows the curved system (built from its energy) becomes the
// flat one (written out term by term), loaded and under a stress gradient.
TEST(CurvedPlate, TheSystemTendsToTheFlatOneAsTheRadiusGrows) {
    for (double X : {0.0, 3.0, 40.0}) {
        auto flat = one_plate(80.0f, 1.5f, 10, 0.0f, 150.0f, 1.0f, -0.4f);
        auto curved = one_plate(80.0f, 1.5f, 10, 1.0E9f, 150.0f, 1.0f, -0.4f);
        StripCoefficients cf, cc;
        plate_coefficients(*flat, 1, X, cf);
        step_coefficients(*flat, 1, 0.35f, cf);
        plate_coefficients(*curved, 1, X, cc);
        step_coefficients(*curved, 1, 0.35f, cc);
        ASSERT_TRUE(cc.curved);
        double Z[kStates + 2][8] = {}, DF[kStates + 2][8], DC[kStates + 2][8];
        for (int v = 0; v < 8; ++v) Z[v + 2][v] = 1.0;
        strip_derivatives<8>(cf, Z, DF);
        strip_derivatives<8>(cc, Z, DC);
        for (int m = 2; m <= kStates + 1; ++m) {
            double big = 0.0;
            for (int v = 0; v < 8; ++v) big = std::max(big, std::fabs(DF[m][v]));
            for (int v = 0; v < 8; ++v)
                EXPECT_NEAR(DC[m][v], DF[m][v], 1e-6 * big) << "X = " << X << ", row " << m << ", column " << v;
        }
    }
}

}  // namespace
}  // namespace sekcja
