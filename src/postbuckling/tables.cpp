#include "postbuckling/tables.hpp"

namespace sekcja {

// The post-buckling integrals need only the two in-plane displacements and the
// deflection of the mode; they are kept in single precision like every other
// quantity of the capacity stages.
void SILY(Analysis& a, int i, int p, int k) {
    a.U1[i][p][k] = static_cast<float>(a.mode(i, 1, p));
    a.V1[i][p][k] = static_cast<float>(a.mode(i, 2, p));
    a.W1[i][p][k] = static_cast<float>(a.mode(i, 5, p));
}

}  // namespace sekcja
