/*
 * Orthonormalises the columns of YW in order by classical Gram-Schmidt, keeping in GS the
 * coefficients that rebuild each entering vector from the new ones.
 */
#include "buckling/integration.hpp"

#include <cmath>

namespace sekcja {

void ORTOGO(SolutionSet& YW, GramSchmidt& GS, int NS, int NV) {
    for (int j = 1; j <= NV; ++j) {
        // All products with the vector as it entered (classical Gram-Schmidt).
        for (int k = 1; k <= j; ++k) {
            double sum = 0.0;
            for (int i = 1; i <= NS; ++i) sum = sum + YW[i][k] * YW[i][j];
            GS[k][j] = sum;
        }
        for (int k = 1; k <= j - 1; ++k) {
            // The squared length minus the squared projections leaves the squared length that
            // remains.
            GS[j][j] = GS[j][j] - GS[k][j] * GS[k][j];
            for (int i = 1; i <= NS; ++i) YW[i][j] = YW[i][j] - YW[i][k] * GS[k][j];
        }
        GS[j][j] = std::sqrt(GS[j][j]);
        // The last vector is only orthogonalised: a length of 1 leaves the division below exact.
        if (j == NV) GS[j][j] = 1.0;
        for (int i = 1; i <= NS; ++i) YW[i][j] = YW[i][j] / GS[j][j];
    }
}

}  // namespace sekcja
