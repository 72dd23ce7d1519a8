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
            GS[j][j] = GS[j][j] - GS[k][j] * GS[k][j];
            for (int i = 1; i <= NS; ++i) YW[i][j] = YW[i][j] - YW[i][k] * GS[k][j];
        }
        GS[j][j] = std::sqrt(GS[j][j]);
        if (j == NV) GS[j][j] = 1.0;
        for (int i = 1; i <= NS; ++i) YW[i][j] = YW[i][j] / GS[j][j];
    }
}

void ortho4(double (&Z)[kStates + 2][4]) {
    for (int j = 0; j < 4; ++j) {
        double g[4];
        for (int k = 0; k <= j; ++k) {
            double sum = 0.0;
            for (int m = 2; m <= kStates + 1; ++m) sum = sum + Z[m][k] * Z[m][j];
            g[k] = sum;
        }
        for (int k = 0; k < j; ++k) {
            g[j] = g[j] - g[k] * g[k];
            for (int m = 2; m <= kStates + 1; ++m) Z[m][j] = Z[m][j] - Z[m][k] * g[k];
        }
        g[j] = std::sqrt(g[j]);
        for (int m = 2; m <= kStates + 1; ++m) Z[m][j] = Z[m][j] / g[j];
    }
}

}  // namespace sekcja
