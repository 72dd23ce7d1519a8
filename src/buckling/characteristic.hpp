// Junctions of the plate chain and the characteristic determinant.
#pragma once

#include "buckling/integration.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// Readies a record built from a section for the march: the laminate
// stiffness (SZTYWNOSC), the pre-buckling state at the reference strain EPS0
// (DOKRYTYCZ) and the junction angles FIR in radians, single precision.
void prepare_march(Analysis& a);

// The half-wave number M of the march and each plate's LAM = M pi b / L,
// single precision as the march takes it.
void set_half_waves(Analysis& a, int M);

// Boundary-condition codes 1..8 (antisymmetry, symmetry, free edge, two simple
// supports, three clamped edges): KZERO lists the four state components that
// vanish at such an edge, KFREE the four that are free (the start vectors).
// Indexed [code][1..4].
extern const int KZERO[9][5];
extern const int KFREE[9][5];

// Carries the state V[1..8] at the end of plate p into the frame of the start
// of plate p+1: displacements and forces rotate by the junction angle FIR(p),
// forces rescale by HP(p)/HP(p+1), moments by its square, the rotation of
// the plate's line (the slope; on a curved plate dw/dy + v/R, so that arcs
// and flats turn together) by BP(p+1)/BP(p).
void WEZEL(const Analysis& a, const double* V, double* VN, int p);

// Determinant of A[1..N][1..N] (destroyed) by Gaussian elimination with row
// pivoting.  A pivot below 1.0E-50 in magnitude ends the elimination with the
// partial product.
void WYZN(double (&A)[5][5], int N, double& DET);

// Steps of the march across one plate: the step length DETA and its half are
// single precision, the step passed to the integrator double.
struct PlateSteps {
    float deta = 0.0f;
    float half = 0.0f;
    double krok = 0.0;
};
PlateSteps plate_steps(const Analysis& a, int p);

// The characteristic function: determinant of the 4 x 4 end-condition matrix
// of the chain at load parameter X (double), the matrix scaled by SKALA.
// Needs the laminate tables, N0, FIR and LAM of the record; writes nothing.
void FZ(const Analysis& a, double X, double& DET);

// The march of FZ is compiled for the baseline instruction set and, on
// x86-64, once more for AVX2, whose four-wide registers hold the four solution
// vectors of a step side by side; FZ takes the widest the processor offers.
// Both perform the same IEEE operations in the same order (no contraction into
// fused multiply-adds), so they give the same determinant to the bit.
enum class MarchKernel { baseline, avx2 };
bool march_kernel_available(MarchKernel k);
// FZ with a chosen kernel, which must be available.
void FZ(const Analysis& a, double X, double& DET, MarchKernel k);

}  // namespace sekcja
