// Post-failure path of the plastic folding mechanism.
#pragma once

#include <vector>

#include "model/analysis.hpp"
#include "model/outcome.hpp"
#include "output/results.hpp"

namespace sekcja {

// Geometry and material of the mechanism, single precision.
struct MechanismGeometry {
    float a1 = 0.0f, b = 0.0f, l = 0.0f, a4 = 0.0f, h = 0.0f, sigy = 0.0f;
    float pi = 0.0f;    // 3.1415927
    float fi0 = 0.0f;   // arccos((a1 - a4)/(2b))
    float bp = 0.0f;    // sin(fi0)*b
    float mp = 0.0f;    // plastic moment per unit length h^2*sigy/4
};

MechanismGeometry make_mechanism_geometry(float a1, float b, float l, float a4, float h, float sigy);

// Plastic energy of the mechanism at hinge rotation theta (radians).
float ENERGRO(const MechanismGeometry& g, float theta);

// One point of the post-failure path: end-shortening ratio and moment ratio.
struct MechanismPoint {
    float del = 0.0f;  // end shortening / critical end shortening
    float m = 0.0f;    // moment / critical moment
};

// The 199 points of the path for rotations 0.05, 0.075, ..., 5.0 degrees,
// normalised by the critical end shortening `delkr` and moment `mkr`.  The
// values are returned as computed, non-finite ones included.
std::vector<MechanismPoint> mechanism_path(const MechanismGeometry& g, float delkr, float mkr);

// Writes the 199 records of the mechanism path (0.05 to 5.0 degrees) using
// DELKR and MKR of the record, and returns them in `r` as they are written
// (MKR in the caller's units).  Stops with "BLAD W MECHANIZMIE" before the
// first record holding a non-finite value (a zero DELKR or MKR, or a section
// whose geometry the mechanism cannot follow); earlier records stay written,
// and `r` holds them.
void MECHANIZM(Analysis& a, Output& out, float a1, float b, float l, float a4, float h, float sigy,
               MechanismResult& r);

}  // namespace sekcja
