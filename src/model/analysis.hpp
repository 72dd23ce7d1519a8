// The shared record of one section analysis.
//
// Every stage of the analysis receives this one object by reference and reads
// what the earlier stages left in it.  It is plain data: no behaviour, no
// hidden state elsewhere, so several analyses can run side by side, each with
// its own record.
//
// Tables are indexed from 1, as the method is written: an array declared
// with extent N+1 holds entries 1..N and slot 0 is never used.  Capacities are
// fixed (20 plates, 10 layers, 8 state components, 501 integration points in
// the section, 41 points per plate in the post-buckling tables, 5 modes, 50
// half-wave numbers).  A new record is zero everywhere.
//
// Precision is part of the method: "float" quantities are single precision,
// "double" quantities double precision, and every stage rounds between them
// exactly where its routine says so.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace sekcja {

constexpr int kMaxPlates = 20;     // plates in the chain
constexpr int kMaxLayers = 10;     // layers per plate
constexpr int kStates = 8;         // state components of a plate strip
constexpr int kMaxPoints = 501;    // integration points in the whole section
constexpr int kMaxPlatePoints = 41;  // points of one plate in the post-buckling tables
constexpr int kMaxModes = 5;       // modes carried to the post-buckling stage
constexpr int kMaxHalfWaves = 50;  // half-wave numbers of the search

// Working storage of the buckling-mode recovery: the march is repeated at the
// root and every state of it is kept so the null vector can be carried back.
// No member initialisers: inside an Analysis it is zero because the record's
// storage is allocated zero-filled (see Analysis::operator new), and the
// pages the analysis never reaches are then never touched.
struct ModeRecoveryWork {
    double WZ[kMaxPoints + 1][kStates][5];      // YW of state b (b = 0..501): [b][component-1][vector-1]
    double RZ[kMaxPoints + 2][15];              // packed Gram-Schmidt rows of state b
    double CZ[kMaxPoints + 3][5];               // combination coefficients of state b, in slot b+1
};

// A table of single-precision values whose zero fill costs nothing until a
// value is written: the storage comes zero-filled from the system, so only
// the pages actually used are ever touched.  Indexed from 0.
class ZeroFilledFloats {
public:
    ZeroFilledFloats() = default;
    ZeroFilledFloats(const ZeroFilledFloats& o) { copy_from(o); }
    ZeroFilledFloats& operator=(const ZeroFilledFloats& o) {
        if (this != &o) copy_from(o);
        return *this;
    }
    ~ZeroFilledFloats() { std::free(p_); }

    // n values, all equal to `value`.
    void assign(std::size_t n, float value) {
        reset(n);
        if (!(value == 0.0f && !std::signbit(value)))
            for (std::size_t i = 0; i < n; ++i) p_[i] = value;
    }
    float& operator[](std::size_t i) { return p_[i]; }
    const float& operator[](std::size_t i) const { return p_[i]; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    float* data() { return p_; }
    const float* data() const { return p_; }

private:
    void reset(std::size_t n) {
        std::free(p_);
        p_ = nullptr;
        n_ = 0;
        if (n == 0) return;
        p_ = static_cast<float*>(std::calloc(n, sizeof(float)));
        if (p_ == nullptr) throw std::bad_alloc();
        n_ = n;
    }
    void copy_from(const ZeroFilledFloats& o) {
        reset(o.n_);
        if (o.n_ != 0) std::memcpy(p_, o.p_, o.n_ * sizeof(float));
    }
    float* p_ = nullptr;
    std::size_t n_ = 0;
};

// Values observed inside the analysis, kept for diagnostics and tests; no
// stage reads them back.
struct Trace {
    long NFZ = 0;                // characteristic-function evaluations of the last search
    int FALSI_refine_passes = 0; // refinement passes of the last search
    int IMIN = 0;                // eigenvalue chosen for the null vector
    double WR_chosen = 0.0, WI_chosen = 0.0;
    bool IMIN_by_least_modulus = false;  // no eigenvalue inside the zero window
    float AMAX_raw = 0.0f;       // signed largest deflection before scaling (governing mode)
    float sigma_kr = 0.0f, Io = 0.0f, Mkr = 0.0f, My = 0.0f;
    long MMKR_steps = 0;         // passes of the moment-ratio loop
    float MMKR_limit = 0.0f, DEL_limit = 0.0f, X_limit = 0.0f, SIG_limit = 0.0f;
    bool limit_reached = false;
};

struct Analysis {
    // ---- section scalars -------------------------------------------------
    int NR = 0;          // plates in the chain
    float PI = 0.0f;     // 4*atan(1) in single precision
    float L = 0.0f, A = 0.0f, B = 0.0f, HA = 0.0f, HB = 0.0f, E = 0.0f, SIGY = 0.0f;
    int NPL = 0;         // reference plate
    float EPS0 = 0.0f;   // reference strain: load parameter X means strain X*EPS0
    double SKALA = 0.0;  // factor on the characteristic matrix
    int ISYM[3] = {};    // boundary codes at the start (1) and the end (2) of the chain
    int M = 0;           // current half-wave number
    float EPSX = 0.0f;   // critical strain
    // E, G, SIGY and every stress, force and moment inside the analysis are
    // the deck's values times 2^stress_exp (an exact scaling, 0 for moduli
    // between 1e2 and 1e7, e.g. in MPa); see build_section.
    int stress_exp = 0;
    // Every length of a section of any shape is the caller's times
    // 2^length_exp (0 unless its widest plate lies outside 1 to 16384 of the
    // caller's unit; see scaled_lengths in the driver).
    int length_exp = 0;
    // The pre-buckling shortening and the free transverse expansion of each
    // plate enter the plate-strip system as stretch factors (1 - omega) and
    // (1 + psi).  Off for a closed section (see build_section): there the
    // stretched membrane shear couples with the shear flow round the cell.
    bool stretch_terms = true;

    // half-wave range and search window
    int MPOCZ = 0, MKON = 0, MKROK = 0;
    float XPOCZ = 0.0f, XKON = 0.0f, XKROK = 0.0f, DOKL = 0.0f;

    // ---- plate table (1..20) ---------------------------------------------
    float BP[kMaxPlates + 1] = {};    // width
    float HP[kMaxPlates + 1] = {};    // thickness
    int KR[kMaxPlates + 1] = {};      // integration steps across the plate
    float ETA1[kMaxPlates + 1] = {};  // start of the modelled strip (fraction of BP)
    float ETA2[kMaxPlates + 1] = {};  // end of the modelled strip
    float SIG1[kMaxPlates + 1] = {};  // relative pre-buckling stress at fraction 0
    float SIG2[kMaxPlates + 1] = {};  // relative pre-buckling stress at fraction 1
    float R[kMaxPlates + 1] = {};     // radius of curvature, 0 = flat
    int NW[kMaxPlates + 1] = {};      // layer count
    float LAM[kMaxPlates + 1] = {};   // M*PI*BP/L

    // ---- junctions (1..19) -------------------------------------------------
    float FI[kMaxPlates + 1] = {};    // degrees
    float FIR[kMaxPlates + 1] = {};   // radians

    // ---- layer table [plate][layer] ----------------------------------------
    float GRUB[kMaxPlates + 1][kMaxLayers + 1] = {};
    float TETA[kMaxPlates + 1][kMaxLayers + 1] = {};
    float TETAR[kMaxPlates + 1][kMaxLayers + 1] = {};
    float E1[kMaxPlates + 1][kMaxLayers + 1] = {};
    float E2[kMaxPlates + 1][kMaxLayers + 1] = {};
    float G[kMaxPlates + 1][kMaxLayers + 1] = {};
    float NI12[kMaxPlates + 1][kMaxLayers + 1] = {};
    float NI21[kMaxPlates + 1][kMaxLayers + 1] = {};

    // ---- laminate tables (double) -----------------------------------------
    double ABD[kMaxPlates + 1][7][7] = {};   // non-dimensional stiffness
    double ABDI[kMaxPlates + 1][7][7] = {};  // its inverse
    double N0[kMaxPlates + 1][7] = {};       // pre-buckling resultants per unit load

    // ---- buckling mode ------------------------------------------------------
    // Stored point by point (all eight components of a point together), so a
    // plate's mode occupies a few contiguous pages; read and write it through
    // mode(plate, component, point).
    double MODE[kMaxPlates + 1][kMaxPoints + 1][kStates + 1];  // zero-filled storage
    double& mode(int i, int j, int p) { return MODE[i][p][j]; }
    const double& mode(int i, int j, int p) const { return MODE[i][p][j]; }
    int NMOD = 0;
    int MMOD[kMaxModes + 1] = {};
    double PMOD[kMaxModes + 1] = {};
    float LAMMOD[kMaxPlates + 1][kMaxModes + 1] = {};

    // ---- buckling phase bookkeeping -----------------------------------------
    double PIER = 0.0;
    double PIERM[kMaxHalfWaves + 1] = {};
    bool PIERM_found[kMaxHalfWaves + 1] = {};  // the search of half-wave number m found a root
    double PMIN = 0.0;
    int MMIN = 0;
    // Scaled mode per half-wave number of the search range, single precision:
    // the eight components of every point of the section, plate after plate
    // (plate i starts at point MODM_offset[i]), for each half-wave number.
    // Sized by the buckling phase for the section and the range it searches
    // (at most 50 half-wave numbers of at most 501 points), so the store
    // holds just what is used.
    ZeroFilledFloats MODM;
    int MODM_first = 1, MODM_step = 1;
    int MODM_points = 0;
    int MODM_offset[kMaxPlates + 1] = {};
    float& modm(int m, int i, int j, int p) {
        const std::size_t slot = static_cast<std::size_t>((m - MODM_first) / MODM_step);
        const std::size_t point = slot * static_cast<std::size_t>(MODM_points) +
                                  static_cast<std::size_t>(MODM_offset[i] + (p - 1));
        return MODM[point * kStates + (j - 1)];
    }

    // ---- mode recovery --------------------------------------------------------
    float AMAX = 0.0f;  // signed largest deflection of the raw mode
    ModeRecoveryWork work;

    // ---- mode displacement tables [plate][point][mode] ------------------------
    // (zero-filled storage, like MODE and work)
    float U1[kMaxPlates + 1][kMaxPlatePoints + 1][kMaxModes + 1];
    float V1[kMaxPlates + 1][kMaxPlatePoints + 1][kMaxModes + 1];
    float W1[kMaxPlates + 1][kMaxPlatePoints + 1][kMaxModes + 1];

    // ---- post-buckling coefficients ---------------------------------------------
    float A0 = 0.0f, A1 = 0.0f, A1111 = 0.0f, B1111 = 0.0f, A1B1111 = 0.0f;
    float A1A0 = 0.0f, A1A1111 = 0.0f, ETA = 0.0f;

    // ---- limit state hand-over ----------------------------------------------------
    float EPSXGR = 0.0f;  // critical strain at the limit state
    float MKRGR = 0.0f;   // critical moment at the limit state
    float DELKR = 0.0f;   // critical end shortening L*EPSXGR
    float MKR = 0.0f;     // critical moment

    Trace trace;

    // The record is always allocated zero-filled.  The large tables (MODE,
    // work, U1, V1, W1) have no member initialisers, so constructing the
    // record writes only the small members and the big tables stay zero
    // without being touched: an analysis reaches only a small part of them,
    // and every page that is not reached costs nothing.
    static void* operator new(std::size_t n) {
        void* p = std::calloc(1, n);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) { std::free(p); }
};

// A new, zero-filled record on the heap (it is over a megabyte).  Always create
// the record on the heap (this or new Analysis), never as a local variable:
// only its allocation makes the large tables zero.
std::unique_ptr<Analysis> make_analysis();

}  // namespace sekcja
