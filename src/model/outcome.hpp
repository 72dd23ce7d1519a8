// What an analysis computed, stage by stage, in the caller's units.
//
// Each stage fills its part as it finishes; a stop leaves the parts of the
// stages that did not finish empty and says why in `stop`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sekcja {

// The critical-load search of one half-wave number.
struct HalfWaveRoot {
    int half_waves = 0;
    bool found = false;
    double load_parameter = 0.0;  // the root, double; 0 when none was found
};

// The buckling mode across one plate: the KR+1 points at fractions
// eta1 + (p-1)*|eta2-eta1|/KR of the width, and the eight state components at
// each, component-major (states[j*(KR+1) + p-1], j = 0..7).  The mode is scaled
// so its largest deflection equals the thickness of plate 1.
struct PlateMode {
    float width = 0.0f, thickness = 0.0f, eta1 = 0.0f, eta2 = 0.0f;
    std::vector<double> eta;
    std::vector<double> states;
};

// A critical load lower than the one the console's scan refined, which the
// scan passed over (two roots closer than its step) and the count found.
struct PassedOver {
    int half_waves = 0;
    double load_parameter = 0.0;
    std::optional<float> critical_stress;  // for isotropic sections
};

struct BucklingResult {
    double load_parameter = 0.0;  // critical load parameter X (units of eps0)
    int half_waves = 0;           // half-wave number of the governing mode
    float eps0 = 0.0f;            // reference strain: buckling strain of the reference plate at k = 1
    float strain = 0.0f;          // EPSX = X*eps0: pre-buckling strain at relative stress 1
    // E of the reference plate times `strain`, for a section whose layers are
    // all isotropic; absent for laminates.
    std::optional<float> critical_stress;
    std::vector<HalfWaveRoot> searched;
    std::vector<PlateMode> mode;
    // The lowest buckling loads of the governing half-wave number, lowest
    // first (as many as asked for; NaN where the window holds fewer); the
    // first is load_parameter.  Critical stresses as critical_stress, for
    // isotropic sections.
    std::vector<double> load_parameters;
    std::vector<float> critical_stresses;
    // Lower roots the console's scan passed over (empty for the search by count).
    std::vector<PassedOver> passed_over;
};

// Post-buckling coefficients of the governing mode (energies in the caller's
// stress units).
struct CoefficientsResult {
    float A0 = 0.0f, A1 = 0.0f, A1111 = 0.0f, B1111 = 0.0f;
    float A1A0 = 0.0f, A1A1111 = 0.0f, ETA = 0.0f;
};

struct LimitStateResult {
    float moment_ratio = 0.0f;      // M/Mkr
    float shortening_ratio = 0.0f;  // Delta/Delta_kr
    float amplitude = 0.0f;         // mode amplitude X
    float stress = 0.0f;            // extreme-fibre stress at the limit step
};

// One point of a load-shortening path.
struct PathPoint {
    float shortening_ratio = 0.0f;
    float moment_ratio = 0.0f;
};

// The effective-width stage of the box.
struct CapacityResult {
    float critical_stress = 0.0f;  // E*EPSX, written as the first record
    float Io = 0.0f;               // second moment of area of the full section
    float Mkr = 0.0f;              // critical moment
    float My = 0.0f;               // yield moment
    std::optional<LimitStateResult> limit;  // the first limit state reached
    // Elastic post-buckling branch from M/Mkr = 1 to the limit state (which
    // is its last point); empty without a limit state.
    std::vector<PathPoint> elastic_path;
};

// The post-failure path of the plastic mechanism: the points written to the
// results file, up to the first that is not a finite number.
struct MechanismResult {
    float DELKR = 0.0f;  // critical end shortening
    float MKR = 0.0f;    // critical moment
    std::vector<PathPoint> path;
};

// The member's critical load over several half-waves (see member_search):
// the half-wave number of the lowest root found and that root.
struct MemberResult {
    int half_waves = 0;
    double load_parameter = 0.0;
    float strain = 0.0f;                   // the critical strain of that root
    std::optional<float> critical_stress;  // as BucklingResult::critical_stress
    // The search ended at 50 half-waves, or at the shortest half-wavelength
    // it considers, with the root still falling: the member's value is lower
    // still.
    bool capped = false;
};

struct Outcome {
    bool stopped = false;
    std::string stop;  // the stop text (may be empty) when stopped
    std::optional<BucklingResult> buckling;
    std::optional<MemberResult> member;  // when asked for
    std::optional<CoefficientsResult> coefficients;
    std::optional<CapacityResult> capacity;
    std::optional<MechanismResult> mechanism;
};

}  // namespace sekcja
