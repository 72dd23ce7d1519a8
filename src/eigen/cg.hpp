// Eigenvalues and eigenvectors of a small complex general matrix, after the
// published EISPACK driver CG and the routines behind it.
//
// Matrices are 4 x 4 arrays indexed [row][column] from 0 (entry (i,j) of the
// algorithm is M[i-1][j-1]); vectors have 4 elements.  The order N of the
// problem is at most 4.  All real quantities are double precision.
#pragma once

namespace sekcja {

using Mat4 = double[4][4];
using Vec4 = double[4];

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double PYTHAG(double a, double b);
// Complex division (cr + i ci) = (ar + i ai)/(br + i bi).
void CDIV(double ar, double ai, double br, double bi, double& cr, double& ci);
// Complex square root (yr + i yi) = sqrt(xr + i xi).
void CSROOT(double xr, double xi, double& yr, double& yi);

void CBAL(int N, Mat4& AR, Mat4& AI, int& LOW, int& IGH, Vec4& SCALE);
void CORTH(int N, int LOW, int IGH, Mat4& AR, Mat4& AI, Vec4& ORTR, Vec4& ORTI);
void COMQR(int N, int LOW, int IGH, Mat4& HR, Mat4& HI, Vec4& WR, Vec4& WI, int& IERR);
void COMQR2(int N, int LOW, int IGH, Vec4& ORTR, Vec4& ORTI, Mat4& HR, Mat4& HI, Vec4& WR,
            Vec4& WI, Mat4& ZR, Mat4& ZI, int& IERR);
void CBABK2(int N, int LOW, int IGH, Vec4& SCALE, int M, Mat4& ZR, Mat4& ZI);

// Driver.  IERR = 10*N when N > NM (nothing computed); IERR = j > 0 when
// eigenvalue j did not converge in 30*N iterations (no eigenvectors then);
// IERR = 0 on success: WR(j) + i WI(j) is eigenvalue j and column j of ZR, ZI
// its eigenvector, not normalised.  AR and AI are destroyed.
void CG(int NM, int N, Mat4& AR, Mat4& AI, Vec4& WR, Vec4& WI, int MATZ, Mat4& ZR, Mat4& ZI,
        Vec4& FV1, Vec4& FV2, Vec4& FV3, int& IERR);

}  // namespace sekcja
