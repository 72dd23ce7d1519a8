// Junctions of the plate chain and the characteristic determinant.
#pragma once

#include "buckling/integration.hpp"
#include "model/analysis.hpp"

namespace sekcja {

// Boundary-condition codes 1..8 (antisymmetry, symmetry, free edge, two simple
// supports, three clamped edges): KZERO lists the four state components that
// vanish at such an edge, KFREE the four that are free (the start vectors).
// Indexed [code][1..4].
extern const int KZERO[9][5];
extern const int KFREE[9][5];

// Carries the state V[1..8] at the end of plate p into the frame of the start
// of plate p+1: displacements and forces rotate by the junction angle FIR(p),
// forces rescale by HP(p)/HP(p+1), moments by its square, the slope by
// BP(p+1)/BP(p).
void WEZEL(const Analysis& a, const double* V, double* VN, int p);

// Every solution vector of YW through the junction after plate p.
void carry_across_junction(const Analysis& a, SolutionSet& YW, int p);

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

// Advances the five solution vectors over one integration step of plate
// a.IPL starting at xi (updated to the position reached by the fifth vector).
void march_step(Analysis& a, SolutionSet& YW, double& xi, const PlateSteps& st);

// Start vectors of the chain: vector k is unit component KFREE(ISYM(1), k);
// vector 5 is zero.
void start_vectors(const Analysis& a, SolutionSet& YW);

// Marches the start vectors YW across the chain at load parameter X and forms
// AK(i,k) = component KZERO(ISYM(2), i) of vector k at the end of the chain.
void FZ1(Analysis& a, SolutionSet& YW, const int* IZER, double X, double (&AK)[5][5]);

// The characteristic function: determinant of the 4 x 4 end-condition matrix
// of the chain at load parameter X (double).
void FZ(Analysis& a, double X, double& DET);

// The march of FZ is compiled for the baseline instruction set and, on
// x86-64, once more for AVX2, whose four-wide registers hold the four solution
// vectors of a step side by side; FZ takes the widest the processor offers.
// Both perform the same IEEE operations in the same order (no contraction into
// fused multiply-adds), so they give the same determinant to the bit.
enum class MarchKernel { baseline, avx2 };
bool march_kernel_available(MarchKernel k);
// FZ with a chosen kernel, which must be available.
void FZ(Analysis& a, double X, double& DET, MarchKernel k);

}  // namespace sekcja
