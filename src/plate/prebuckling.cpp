#include "plate/prebuckling.hpp"

namespace sekcja {

void DOKRYTYCZ(Analysis& a, float eps) {
    const double e = eps;
    for (int i = 1; i <= a.NR; ++i) {
        for (int j = 1; j <= 6; ++j) {
            // Resultant j of the strain (-eps, eps*A21/A22, 0, 0, 0, 0): the
            // transverse strain is the free Poisson expansion that keeps Ny = 0.
            a.N0[i][j] = -((a.ABD[i][j][1] - a.ABD[i][j][2] * a.ABD[i][2][1] / a.ABD[i][2][2]) * e);
        }
        a.N0[i][2] = 0.0;  // zero up to rounding by construction; make it exact
    }
}

}  // namespace sekcja
