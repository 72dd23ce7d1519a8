#include "driver/sekcja.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>

#include "buckling/characteristic.hpp"
#include "buckling/count.hpp"
#include "buckling/counted_search.hpp"
#include "buckling/mode.hpp"
#include "buckling/search.hpp"
#include "buckling/topology.hpp"
#include "capacity/mechanism.hpp"
#include "capacity/ultimate.hpp"
#include "output/stop.hpp"
#include "postbuckling/coefficients.hpp"
#include "postbuckling/tables.hpp"

namespace sekcja {

void validate_section(Analysis& a) {
    for (int i = 1; i <= a.NR; ++i) {
        if (a.NW[i] <= 0 || a.NW[i] > kMaxLayers) throw Stop(stops::kLayers);
        for (int k = 1; k <= a.NW[i]; ++k) {
            a.NI21[i][k] = a.E2[i][k] * a.NI12[i][k] / a.E1[i][k];
            a.TETAR[i][k] = (a.TETA[i][k] / 180.0f) * a.PI;
        }
        float S = 0.0f;
        for (int k = 1; k <= a.NW[i]; ++k) S = S + a.GRUB[i][k];
        // The layers must make up the wall within 1 %; a quotient that is not
        // a number (zero thickness) fails too.
        if (!(std::fabs(a.HP[i] - S) / a.HP[i] <= 0.01f)) throw Stop(stops::kThickness);
    }
    // Buckling strain of the reference plate with a buckling coefficient of 1:
    // pi^2 (h/b)^2 / (12 (1 - nu12 nu21)).
    const int n = a.NPL;
    const float r = a.PI * a.HP[n] / a.BP[n];
    a.EPS0 = (r * r) / ((1.0f - a.NI12[n][1] * a.NI21[n][1]) * 12.0f);
}

// The plate-strip state mixes displacements with forces of the order of the
// modulus, and the orthonormalisation of the march weighs them together: with
// moduli in Pa (2e11) the displacement components keep only a few digits and
// the post-buckling coefficients go wrong in the second digit.  Every result is
// a ratio or a stress proportional to the modulus, so the analysis works with
// the modulus and the yield stress scaled by a power of two into the range of
// moduli in MPa; such a scaling is exact in binary arithmetic, and stresses
// are scaled back exactly where they are written.  Moduli between 1e2 and 1e7
// are used as they are.
int stress_scale_exponent(float E) {
    if (!(E > 0.0f) || !std::isfinite(E) || (E >= 1.0E2f && E <= 1.0E7f)) return 0;
    int e2 = 0;
    std::frexp(E, &e2);
    return 18 - e2;  // E * 2^k in [2^17, 2^18)
}

void build_section(Analysis& a, const Section& s) {
    const int nr = static_cast<int>(s.plates.size());
    a.NR = nr;
    if (a.NR > kMaxPlates) throw Stop(stops::kNr);
    const bool has_reference = s.reference >= 1 && s.reference <= nr &&
                               !s.plates[static_cast<std::size_t>(s.reference - 1)].layers.empty();
    a.stress_exp =
        stress_scale_exponent(has_reference ? s.plates[static_cast<std::size_t>(s.reference - 1)].layers[0].E1 : 0.0f);
    const auto scaled = [&a](float v) { return std::ldexp(v, a.stress_exp); };
    a.PI = 4.0f * static_cast<float>(std::atan(1.0));
    a.L = s.length;
    a.MPOCZ = s.half_waves.first;
    a.MKON = s.half_waves.last;
    a.MKROK = s.half_waves.step;
    for (int i = 1; i <= nr; ++i) {
        const Plate& p = s.plates[static_cast<std::size_t>(i - 1)];
        a.BP[i] = p.width;
        a.HP[i] = p.thickness;
        a.ETA1[i] = p.eta1;
        a.ETA2[i] = p.eta2;
        a.SIG1[i] = p.sig1;
        a.SIG2[i] = p.sig2;
        a.KR[i] = p.steps;
        a.R[i] = p.radius;
        a.NW[i] = static_cast<int>(p.layers.size());
        if (a.NW[i] > kMaxLayers) throw Stop(stops::kLayers);
        for (int k = 1; k <= a.NW[i]; ++k) {
            const Layer& l = p.layers[static_cast<std::size_t>(k - 1)];
            a.E1[i][k] = scaled(l.E1);
            a.E2[i][k] = scaled(l.E2);
            a.NI12[i][k] = l.NI12;
            a.G[i][k] = scaled(l.G);
            a.GRUB[i][k] = l.thickness;
            a.TETA[i][k] = l.angle;
        }
    }
    for (int j = 1; j <= nr - 1 && j <= static_cast<int>(s.angles.size()); ++j)
        a.FI[j] = s.angles[static_cast<std::size_t>(j - 1)];
    a.ISYM[1] = static_cast<int>(s.start);
    a.ISYM[2] = static_cast<int>(s.end);
    a.NPL = s.reference;
    a.XPOCZ = s.window.start;
    a.XKON = s.window.end;
    a.XKROK = s.window.step;
    a.DOKL = s.window.tolerance;
    a.SKALA = 1.0;
    // A closed cell (as many plates as nodes, or more: the graph has a loop)
    // is analysed without the pre-buckling stretch factors.  They are of the
    // order of the strain against the membrane stiffness, which is nothing in
    // an open section; round a closed cell they act on the shear flow that
    // carries its torsion (Bredt), and in a long mode that twists the member
    // they raised the lateral-torsional moment by the factor
    // 1/sqrt(1 - (1 + nu) G J / (E Iy)) (+15 % for a tube 100 x 300), with
    // none of the pre-buckling curvature that would go with them in a
    // consistent second-order theory.  Without them a long tube buckles at
    // the classical moment (pi/L) sqrt(E Iz G J), as the finite strip has it;
    // local modes move by parts in 1e7.
    a.stretch_terms = !(has_nodes(s) && s.plates.size() >= s.nodes.size());

    validate_section(a);
}

namespace {

// The plate-strip state mixes displacements with forces per thickness, and
// the recovery of the mode weighs them together (the orthonormalisation of
// the march, the null vector of the end conditions): with lengths in metres
// (plates of 0.01) the mode and the post-buckling coefficients of a stocky
// plate came out 0.5 % off what millimetres give.  A section whose widest
// plate lies outside 1 to 16384 of its unit is therefore analysed with
// every length scaled by a power of two that puts that plate between 64 and
// 128, exactly, and the results with a length in them are scaled back
// where they are returned.  Sections in millimetres are analysed as given.
int length_scale_exponent(const Section& s) {
    float widest = 0.0f;
    for (const Plate& p : s.plates) widest = std::max(widest, p.width);
    if (!(widest > 0.0f) || !std::isfinite(widest) || (widest >= 1.0f && widest <= 16384.0f)) return 0;
    int e2 = 0;
    std::frexp(widest, &e2);
    return 7 - e2;
}

Section scaled_lengths(const Section& s, int k) {
    Section c = s;
    const auto scaled = [k](float v) { return std::ldexp(v, k); };
    c.length = scaled(c.length);
    for (Plate& p : c.plates) {
        p.width = scaled(p.width);
        p.thickness = scaled(p.thickness);
        p.radius = scaled(p.radius);
        for (Layer& l : p.layers) l.thickness = scaled(l.thickness);
    }
    for (Node& n : c.nodes) {
        n.x = scaled(n.x);
        n.y = scaled(n.y);
    }
    return c;
}

// build_section of a section of any shape: its lengths scaled first, and
// the scale kept in the record.
void build_any_section(Analysis& a, const Section& s) {
    const int k = length_scale_exponent(s);
    if (k == 0) {
        build_section(a, s);
    } else {
        build_section(a, scaled_lengths(s, k));
    }
    a.length_exp = k;
}

}  // namespace

float scan_end(const Analysis& a) {
    // The pre-buckling shortening of a fibre at relative stress s is
    // omega = (EPS0*s)*X, and the plate-strip equations divide by the stretch
    // factor 1 - omega.  It vanishes first in the most compressed fibre, at
    // X = 1/(EPS0*smax); beyond it the strip model means nothing, and at it the
    // characteristic determinant changes sign through its pole, which is no
    // buckling load.  The window therefore ends at the largest single-precision
    // X whose product with EPS0*smax, rounded as the march rounds it, stays
    // below 1.  Every step midpoint has s <= smax and rounding is monotonic, so
    // no scan point and no refinement point inside a bracket reaches the pole.
    // Only the modelled part of a plate counts, as in check_section: the
    // stress at its ends, formed as the march forms it.
    float smax = 0.0f;
    for (int i = 1; i <= a.NR; ++i)
        for (float t : {a.ETA1[i], a.ETA2[i]}) {
            const float s = static_cast<float>(
                (static_cast<double>(a.SIG2[i]) - static_cast<double>(a.SIG1[i])) * t + static_cast<double>(a.SIG1[i]));
            if (s > smax) smax = s;
        }
    const double es = static_cast<double>(a.EPS0) * static_cast<double>(smax);
    if (!(es > 0.0)) return a.XKON;  // no compressed fibre: no pole
    float xpole = static_cast<float>(1.0 / es);
    while (xpole > 0.0f && !(es * static_cast<double>(xpole) < 1.0))
        xpole = std::nextafter(xpole, 0.0f);
    return xpole < a.XKON ? xpole : a.XKON;
}

namespace {

// The smallest single-precision value not below v.
float float_at_least(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, INFINITY);
    return f;
}

// The characteristic function and the count of the record's current
// half-wave number.
struct RecordFz {
    Analysis* a;
    double operator()(double x) const {
        double det;
        FZ(*a, x, det);
        ++a->trace.NFZ;
        return det;
    }
};
struct RecordCount {
    const Analysis* a;
    const Connectivity* c;
    CountResult operator()(double x) const { return count_roots(*a, *c, x); }
};
using RecordSearch = CountedSearch<RecordFz, RecordCount>;

RecordSearch record_search(Analysis& a, const Connectivity& c, float end) {
    return RecordSearch(RecordFz{&a}, RecordCount{&a, &c}, a.XPOCZ, end, a.XKROK, a.DOKL);
}

// End of the window the count covers: the scan's end, or the largest
// single-precision load below the count's limit where that comes first.
float counted_end(const Analysis& a, float xkon) {
    const double lim = count_limit(a);
    if (!(lim < static_cast<double>(xkon))) return xkon;
    float f = static_cast<float>(lim);
    if (static_cast<double>(f) > lim) f = std::nextafter(f, 0.0f);
    return f;
}

// The lowest root of the current half-wave number of the march, bracketed by
// the march's own count.  Where that count cannot be formed (a step too long
// for its stiffness, or beyond the load at which one step of some plate
// could buckle on its own) the result is not certified: a stop.  Throws the
// stop of a refinement that does not converge.
bool counted_lowest(Analysis& a, const Connectivity& c, float xkon, double& root) {
    const float end = counted_end(a, xkon);
    RecordSearch cs = record_search(a, c, end > a.XPOCZ ? end : a.XPOCZ);
    const CountedRoot r = end > a.XPOCZ ? cs.root(1) : CountedRoot{};
    if (r.uncounted || (!r.found && end < xkon)) throw Stop(stops::kUncounted);
    if (!r.found) return false;
    if (!r.converged) throw Stop(stops::kNoConvergence);
    root = r.root;
    return true;
}

// The console's scan gives the count this many points before the count
// brackets its first sign change instead.  Every deck whose root is nearer
// keeps its scan evaluation for evaluation.  After the first kScanPrefix
// points, two counts tell whether the rest of them hold a root at all; where
// they hold none, they are not evaluated.
constexpr long kScanPoints = 1000;
constexpr long kScanPrefix = 64;

// The lowest root the count finds below `X` (the scan's root, or the end of
// what it scanned), when there is one: a root the scan passed over.
void note_passed_over(Analysis& a, const Connectivity& c, float end, double X, std::vector<PassedOver>* out) {
    if (out == nullptr) return;
    RecordSearch cs = record_search(a, c, end);
    const long nfz = a.trace.NFZ;
    const CountedRoot r = cs.root(1);
    a.trace.NFZ = nfz;  // the check is not the scan's work
    if (r.found && r.converged && r.root < X) {
        PassedOver p;
        p.half_waves = a.M;
        p.load_parameter = r.root;
        out->push_back(p);
    }
}

// Whether the scan, gone on from its last point `se` to the window's end,
// would find no sign change, by the certified count: where it counts no root
// of the section between the two and the characteristic function has one
// sign at both, the march has none either but a pair closer together than
// its own error, which its steps of the window could not part anyway.
bool no_sign_change_left(Analysis& a, const Connectivity& c, const FalsiScanEnd& se, float xkon) {
    ScanGrid grid(a.XPOCZ, a.XKROK);
    // the scan's last point inside the window
    long lo = 0, hi = 1;
    while (grid.at(hi) <= static_cast<double>(xkon)) lo = hi, hi *= 2;
    while (hi - lo > 1) {
        const long m = lo + (hi - lo) / 2;
        (grid.at(m) <= static_cast<double>(xkon) ? lo : hi) = m;
    }
    const double last = grid.at(lo);
    if (!(last > se.X)) return false;
    const int at_start = topology_count(a, c, se.X);
    if (at_start < 0) return false;
    const int at_end = topology_count(a, c, last);
    if (at_end != at_start) return false;
    double d;
    FZ(a, last, d);
    ++a.trace.NFZ;
    return search_sign(d) == search_sign(se.FX);
}

// The console's search of the current half-wave number: the scan and the
// refinement of FALSI, checked and, for a far root, shortened by the count.
bool console_search(Analysis& a, const Connectivity& c, float xkon, std::vector<PassedOver>* passed_over) {
    a.trace.NFZ = 0;
    RecordFz fz{&a};
    const std::size_t noted = passed_over != nullptr ? passed_over->size() : 0;
    const auto unnoted = [&] { return passed_over != nullptr && passed_over->size() == noted; };
    const auto count = [&a, &c](double x) { return count_roots(a, c, x); };
    const float cend = counted_end(a, xkon);
    FalsiScanEnd se;
    FalsiBracket b = falsi_scan(fz, a.XPOCZ, xkon, a.XKROK, kScanPrefix, &se);
    if (!b.found && !se.window_end) {
        // The characteristic function changes sign only at a root: where the
        // count finds none up to the last of the first points, the scan
        // would find no sign change there, and those points are skipped.
        ScanGrid grid(a.XPOCZ, a.XKROK);
        const double upto = grid.at(kScanPoints - 1);
        bool none = false;
        if (grid.at(kScanPoints) <= static_cast<double>(xkon) && upto <= static_cast<double>(cend)) {
            const CountResult c0 = count(se.X), c1 = count(upto);
            none = c0.guaranteed && c1.guaranteed && c0.below == c1.below;
        }
        if (none) {
            se.X = upto;
            se.FX = fz(upto);
            se.points = kScanPoints;
        } else {
            b = falsi_scan(fz, a.XPOCZ, xkon, a.XKROK, kScanPoints - se.points, &se, &se);
        }
    }
    if (!b.found && !se.window_end) {
        // No sign change in the first points.  Where the count covers what
        // follows, the first sign change of the scan is the first grid
        // interval that holds an odd number of roots, and the scan's values
        // on it are its ends' values.
        bool resume = true;
        if (se.X < static_cast<double>(cend)) {
            RecordSearch cs = record_search(a, c, cend);
            const int below = cs.below(se.X);
            int j = below + 1;
            resume = below < 0;
            if (below > 0) note_passed_over(a, c, cend, se.X, passed_over);
            while (!resume) {
                const RecordSearch::GridInterval g = cs.locate(j);
                if (g.uncounted) {
                    resume = true;
                    break;
                }
                if (!g.found) {
                    // No root up to the count's end: the scan's window ends
                    // there too, or the scan goes on from its last point
                    // below it, where nothing can have changed sign.
                    if (cend >= xkon) return false;
                    ScanGrid grid(a.XPOCZ, a.XKROK);
                    long k = 0;
                    while (grid.at(k + 1) <= static_cast<double>(cend)) ++k;
                    se.X = grid.at(k);
                    se.FX = fz(se.X);
                    break;
                }
                if (g.hi < 0) {  // between the last grid point and the count's end
                    if (cend >= xkon) return false;
                    se.X = cs.grid_point(g.lo);
                    se.FX = fz(se.X);
                    break;
                }
                if ((g.count_hi - g.count_lo) % 2 == 0) {
                    // an even number of roots in one step: passed over
                    if (unnoted()) note_passed_over(a, c, cend, 1.0E300, passed_over);
                    j = g.count_hi + 1;
                    continue;
                }
                const double x1 = cs.grid_point(g.lo), x2 = cs.grid_point(g.hi);
                const double f1 = fz(x1), f2 = fz(x2);
                if (search_sign(f1) == search_sign(f2)) {  // the count and the sign disagree
                    se.X = x1;
                    se.FX = f1;
                    break;
                }
                b.found = true;
                b.X1 = x1;
                b.FX1 = f1;
                b.X2 = x2;
                b.FX2 = f2;
                b.SG1 = search_sign(f1);
                break;
            }
        }
        if (!b.found && no_sign_change_left(a, c, se, xkon)) return false;
        if (!b.found) b = falsi_scan(fz, a.XPOCZ, xkon, a.XKROK, -1, nullptr, &se);
    }
    if (!b.found) return false;
    bool ZNAL = false;
    FalsiStats stats;
    falsi_refine(fz, b, a.DOKL, ZNAL, a.PIER, &stats);
    a.trace.FALSI_refine_passes = stats.refine_passes;
    // Did the scan pass over a lower root?
    if (unnoted() && b.X2 <= static_cast<double>(cend)) {
        const CountResult at1 = count(b.X1), at2 = count(b.X2);
        if (at1.guaranteed && at2.guaranteed && (at1.below > 0 || at2.below > 1))
            note_passed_over(a, c, cend, a.PIER, passed_over);
    }
    return ZNAL;
}

// True when the mode in MODE deflects the plates: its largest deflection
// above 1e-6 of its largest displacement.  The null vector of the assembled
// stiffness is never exactly free of deflection where the mode lies in the
// plates' own planes (a strip buckling in its plane): rounding leaves some,
// which scaled to the wall thickness made u and v of 1e29.
bool deflects(const Analysis& a) {
    double w = 0.0, any = 0.0;
    for (int i = 1; i <= a.NR; ++i)
        for (int p = 1; p <= a.KR[i] + 1; ++p) {
            w = std::max(w, std::fabs(a.mode(i, 5, p)));
            any = std::max({any, std::fabs(a.mode(i, 1, p)), std::fabs(a.mode(i, 2, p)), std::fabs(a.mode(i, 5, p))});
        }
    return a.AMAX != 0.0f && w > 1.0E-6 * any;
}

// The mode of the root PIER for any section: FZZ, and where its march cannot
// resolve the mode (no eigenvalue at zero, or no deflection), the march from
// the other end.  Returns the stop text when neither gives a mode with
// deflection, and an empty text otherwise.
std::string section_mode(Analysis& a, Output& out) {
    std::string text = stops::kZeroMode;
    bool other_end = true;
    try {
        FZZ(a, out, a.PIER);
        other_end = a.trace.IMIN_by_least_modulus || a.AMAX == 0.0f;
    } catch (const Stop& stop) {
        text = stop.text();
        a.AMAX = 0.0f;
    }
    if (!other_end) return {};
    try {
        if (mode_from_the_other_end(a, out, a.PIER)) return {};
    } catch (const Stop&) {
    }
    return a.AMAX != 0.0f ? std::string() : text;
}

}  // namespace

namespace {

// The largest ratio, over the plates, of the compressive pre-buckling force
// at load parameter X to the plate's in-plane shear stiffness (the force
// over the shear compliance of its membrane, so the same in any units).
double shear_ratio(const Analysis& a, double X) {
    double most = 0.0;
    for (int i = 1; i <= a.NR; ++i) {
        double smax = 0.0;
        for (float t : {a.ETA1[i], a.ETA2[i]}) {
            const double s = (static_cast<double>(a.SIG2[i]) - static_cast<double>(a.SIG1[i])) * t +
                             static_cast<double>(a.SIG1[i]);
            smax = std::max(smax, s);
        }
        const double r = std::fabs(static_cast<double>(a.N0[i][1])) * smax * X * std::fabs(a.ABDI[i][3][3]);
        most = std::max(most, r);
    }
    return most;
}

// Whether the root X of half-wave number M is a singular point of the
// plate-strip system rather than a buckling load.  The stretched membrane of
// a plate loses its shear stiffness where the compressive force reaches the
// order of its shear modulus (the pre-buckling shortening is then of order
// one: about a third for an isotropic plate, the ratio G12/E1 for a fibre
// layer along the column), and there the characteristic function changes
// sign and the count jumps at a load that does not depend on the length, the
// edges or the widths.  Beyond the shear modulus itself nothing the system
// gives is a buckling load.  Below it, from a quarter of it up, a root is the
// singular point where the count of another half-wave number jumps at the
// same load: a buckling load moves with the half-wavelength, the singular
// point does not.  The two counts lie at a relative distance far above the
// refinement's tolerance and far below the spacing of the roots of two
// half-wave numbers.  Ordinary loads, far below a quarter of the shear
// modulus, take no count.
bool at_singular_point(Analysis& a, const Connectivity& c, int M, double X) {
    const double ratio = shear_ratio(a, X);
    if (ratio >= 1.0) return true;
    if (ratio < 0.25) return false;
    const int other = M < kMaxHalfWaves ? M + 1 : M - 1;
    if (other < 1 || !(X > 0.0)) return false;
    constexpr double d = 1.0E-6;
    set_half_waves(a, other);
    const int below = topology_count(a, c, X * (1.0 - d));
    const int above = below < 0 ? -1 : topology_count(a, c, X * (1.0 + d));
    set_half_waves(a, M);
    return below >= 0 && above > below;
}

// Whether the count resolves the lowest root X of half-wave number M: none
// above the window's start just below it, at least one just above, at a
// relative distance of 1e-2 on either side.  Far past a few hundred widths of
// its widest plate a member's bending stiffness drowns in the rounding of its
// plates' membrane stiffness: the count there reads noise near the root (0/0
// or 1/0 a per cent from it), and the root, up to a fifth off, is no answer.
bool resolved(Analysis& a, const Connectivity& c, int M, double X) {
    constexpr double d = 1.0E-2;
    set_half_waves(a, M);
    const int base = a.XPOCZ > 0.0f ? topology_count(a, c, a.XPOCZ) : 0;
    // (not below the window's start, where the count is the base itself)
    const double under = std::max(X * (1.0 - d), static_cast<double>(a.XPOCZ));
    const int below = under > static_cast<double>(a.XPOCZ) ? topology_count(a, c, under) : base;
    const int above = topology_count(a, c, X * (1.0 + d));
    return base >= 0 && below == base && above > below;
}

}  // namespace

std::string buckling_phase(Analysis& a, Output& out, bool any_section, RootSearch how,
                           std::vector<PassedOver>* passed_over, const Connectivity* topology) {
    prepare_march(a);

    for (int m = 0; m <= kMaxHalfWaves; ++m) a.PIERM_found[m] = false;
    const int passes = half_wave_count(HalfWaveRange{a.MPOCZ, a.MKON, a.MKROK});
    a.MODM_first = a.MPOCZ;
    a.MODM_step = a.MKROK;
    a.MODM_points = 0;
    for (int i = 1; i <= a.NR; ++i) {
        a.MODM_offset[i] = a.MODM_points;
        a.MODM_points += a.KR[i] >= 0 ? a.KR[i] + 1 : 0;
    }
    a.MODM.assign(static_cast<std::size_t>(passes > 0 ? passes : 0) * static_cast<std::size_t>(a.MODM_points) *
                      kStates,
                  0.0f);
    const float xkon = scan_end(a);
    const Connectivity chain = chain_connectivity(a);
    // Any section, chain or nodes, takes the one certified search.
    if (any_section && how == RootSearch::count && topology == nullptr) topology = &chain;
    bool cut_short = false;  // a half-wave number's window ended where the count does
    std::string mode_stop[kMaxHalfWaves + 1];  // why a root has no mode
    a.M = a.MPOCZ;
    for (int pass = 1; pass <= passes; ++pass) {
        set_half_waves(a, a.M);

        bool ZNAL = false;
        if (topology) {
            // Any topology: the lowest root bracketed by the count, up to
            // where the count holds.
            a.trace.NFZ = 0;
            bool short_here = false;
            const std::vector<double> roots = topology_roots(a, *topology, xkon, 1, &a.trace.NFZ, &short_here);
            ZNAL = !roots.empty();
            cut_short = cut_short || (short_here && !ZNAL);
            a.PIER = ZNAL ? roots[0] : 0.0;
        } else if (how == RootSearch::count) {
            a.trace.NFZ = 0;
            a.PIER = 0.0;
            ZNAL = counted_lowest(a, chain, xkon, a.PIER);
        } else {
            ZNAL = console_search(a, chain, xkon, passed_over);
        }
        if (ZNAL) {
            a.EPSX = static_cast<float>(a.PIER) * a.EPS0;
            if (topology) {
                // The null vector of the assembled stiffness; the root counts
                // without a mode, as for any section, where it has none.
                try {
                    topology_mode(a, *topology, a.PIER);
                } catch (const Stop& stop) {
                    mode_stop[a.M] = stop.text();
                    a.AMAX = 0.0f;
                }
                if (mode_stop[a.M].empty() && !deflects(a)) mode_stop[a.M] = stops::kZeroMode;
            } else if (any_section) {
                mode_stop[a.M] = section_mode(a, out);
            } else {
                FZZ(a, out, a.PIER);
            }
            a.trace.AMAX_raw = a.AMAX;
            // A mode without deflection cannot be scaled to the wall thickness.
            // For any section the root counts all the same, without a mode.
            if (a.AMAX == 0.0f && !any_section) throw Stop(stops::kZeroMode);
            a.PIERM[a.M] = a.PIER;
            a.PIERM_found[a.M] = true;
            if (!mode_stop[a.M].empty()) {
                if (pass < passes) a.M += a.MKROK;
                continue;
            }
            // Scale the mode so its largest deflection is +HP(1), whatever its
            // sign was, and keep a single-precision copy per half-wave number.
            const double amax = a.AMAX;
            const double h1 = a.HP[1];
            for (int i = 1; i <= a.NR; ++i)
                for (int p = 1; p <= a.KR[i] + 1; ++p)
                    for (int j = 1; j <= kStates; ++j) {
                        a.mode(i, j, p) = (a.mode(i, j, p) / amax) * h1;
                        a.modm(a.M, i, j, p) = static_cast<float>(a.mode(i, j, p));
                    }
        }
        if (pass < passes) a.M += a.MKROK;  // no step past the last (a step may be near INT_MAX)
    }

    // The governing mode is the lowest root; a later half-wave number with an
    // equal root replaces an earlier one.  Half-wave numbers whose search
    // found no root take no part.
    a.PMIN = static_cast<double>(1.0E30f);
    a.MMIN = 0;
    a.M = a.MPOCZ;
    for (int pass = 1; pass <= passes; ++pass) {
        if (a.PIERM_found[a.M] && !(a.PMIN < a.PIERM[a.M])) {
            a.MMIN = a.M;
            a.PMIN = a.PIERM[a.M];
        }
        if (pass < passes) a.M += a.MKROK;  // no step past the last (a step may be near INT_MAX)
    }
    // No root below the count's reach is no answer where the window goes on.
    if (a.MMIN == 0) throw Stop(cut_short ? stops::kUncounted : stops::kNoCriticalLoad);
    if (topology && at_singular_point(a, *topology, a.MMIN, a.PMIN)) throw Stop(stops::kSingularPoint);
    if (topology && !resolved(a, *topology, a.MMIN, a.PMIN)) throw Stop(stops::kUncounted);

    a.M = a.MMIN;
    a.MMOD[1] = a.MMIN;
    a.PMOD[1] = a.PMIN;
    a.EPSX = static_cast<float>(static_cast<double>(a.EPS0) * a.PMOD[1]);
    a.NMOD = 1;
    // From here on the mode carries single-precision content.
    for (int i = 1; i <= a.NR; ++i)
        for (int p = 1; p <= a.KR[i] + 1; ++p)
            for (int j = 1; j <= kStates; ++j) a.mode(i, j, p) = a.modm(a.MMIN, i, j, p);
    return mode_stop[a.MMIN];
}

void coefficients_phase(Analysis& a, bool any_section) {
    const int k = 1;
    for (int i = 1; i <= a.NR; ++i) {
        a.LAM[i] = ((static_cast<float>(a.MMOD[k]) * a.PI) * a.BP[i]) / a.L;
        a.LAMMOD[i][k] = a.LAM[i];
    }
    for (int i = 1; i <= a.NR; ++i)
        for (int p = 1; p <= a.KR[i] + 1; ++p) SILY(a, i, p, k);
    if (any_section)
        section_coefficients(a);
    else
        WSPOL(a);
}

BucklingResult buckling_result(const Analysis& a, bool isotropic, bool mode) {
    BucklingResult r;
    r.load_parameter = a.PMOD[1];
    r.half_waves = a.MMOD[1];
    r.eps0 = a.EPS0;
    r.strain = a.EPSX;
    if (isotropic) r.critical_stress = std::ldexp(a.E1[a.NPL][1] * a.EPSX, -a.stress_exp);
    r.load_parameters = {r.load_parameter};
    if (r.critical_stress) r.critical_stresses = {*r.critical_stress};
    const int passes = half_wave_count(HalfWaveRange{a.MPOCZ, a.MKON, a.MKROK});
    for (int pass = 1; pass <= passes; ++pass) {
        const int m = a.MPOCZ + (pass - 1) * a.MKROK;
        r.searched.push_back({m, a.PIERM_found[m], a.PIERM_found[m] ? a.PIERM[m] : 0.0});
    }
    for (int i = 1; mode && i <= a.NR; ++i) {
        PlateMode pm;
        pm.width = std::ldexp(a.BP[i], -a.length_exp);
        pm.thickness = std::ldexp(a.HP[i], -a.length_exp);
        pm.eta1 = a.ETA1[i];
        pm.eta2 = a.ETA2[i];
        const int n = a.KR[i] + 1;
        const double d = std::fabs(static_cast<double>(a.ETA2[i]) - a.ETA1[i]) / a.KR[i];
        for (int p = 1; p <= n; ++p) pm.eta.push_back(a.ETA1[i] + (p - 1) * d);
        // u, v, w and the slope across the plate are lengths; the forces and
        // moments per thickness are not.
        for (int j = 1; j <= kStates; ++j) {
            const int k = (j == 1 || j == 2 || j == 5 || j == 6) ? -a.length_exp : 0;
            for (int p = 1; p <= n; ++p) pm.states.push_back(std::ldexp(a.mode(i, j, p), k));
        }
        r.mode.push_back(std::move(pm));
    }
    return r;
}

CoefficientsResult coefficients_result(const Analysis& a) {
    // Energies come back in the caller's units (the record's moduli carry an
    // exact power-of-two scale); the ratios have none.
    // Energies go with the modulus times the cube of the length.
    const auto unscaled = [&a](float v) { return std::ldexp(v, -a.stress_exp - 3 * a.length_exp); };
    CoefficientsResult c;
    c.A0 = unscaled(a.A0);
    c.A1 = unscaled(a.A1);
    c.A1111 = unscaled(a.A1111);
    c.B1111 = unscaled(a.B1111);
    c.A1A0 = a.A1A0;
    c.A1A1111 = a.A1A1111;
    c.ETA = a.ETA;
    return c;
}

namespace {

struct Candidate {
    int M;
    RecordSearch search;
};

// One pass of the member search over the half-wave numbers in `order`.
struct MemberPass {
    std::deque<Candidate> counted;   // (a deque: the pointers below stay valid)
    std::vector<Candidate*> left;    // whose lowest root may be the lowest
    std::vector<Candidate*> unsure;  // that the count could not place
    std::vector<int> scanned;        // beyond the count's limit
    long lo = 0, hi = -1;            // grid points; hi: the lowest root so far lies below it
    int ended = 0;                   // the half-wave number whose count ended the search (0: none)
};

// Each half-wave number in turn, with no more than one count or one bound
// unless it buckles lower than every one before it:
//  - While no number has buckled below the first root, one count at the first
//    root says whether this one does.  The first that does has the interval
//    of the scan's grid that holds its lowest root located by the count; that
//    interval's upper end is the bar for the rest.  The guess (the first in
//    `order`, likely to buckle lowest) is located at once, with no count at
//    the first root before.
//  - Afterwards, one count at the bar: a number with no root below it is
//    dropped, one with a root is kept.
//  - Before either count, the bound of free plates (FreePlateBound): a
//    number whose plates, each free of the others, buckle only above the bar
//    has no root below it, and needs no count.
// A count that is not guaranteed below the count's limit ends the search
// there (steps too long against the half-wavelength: the march resolves no
// shorter one); above the limit, the number is left to the scan.
void member_pass(Analysis& a, const Connectivity& chain, double first, float xkon, const std::vector<int>& order,
                 int guess, MemberPass& r) {
    const FreePlateBound bound(a);
    ScanGrid grid(a.XPOCZ, a.XKROK);
    for (int M : order) {
        if (r.ended != 0 && M >= r.ended) continue;
        set_half_waves(a, M);
        const double bar = r.hi >= 0 ? grid.at(r.hi) : first;
        if (bound.holds(a, bar)) continue;
        // A window a step past the first root, so that a root below it lies
        // in a whole interval of the scan's grid and is refined as the scan
        // refines it.
        const float end = std::min(float_at_least(first + static_cast<double>(a.XKROK)), counted_end(a, xkon));
        // Locates the grid interval of M's lowest root below `end`: where it
        // has a whole one, its upper end becomes the bar.
        const auto locate = [&]() {
            r.counted.push_back({M, record_search(a, chain, end)});
            Candidate& k = r.counted.back();
            const RecordSearch::GridInterval g = k.search.locate(1);
            if (g.found && g.hi >= 0) {
                r.left.push_back(&k);
                r.hi = g.hi;
            } else if (g.found) {
                r.unsure.push_back(&k);
            }
            return g;
        };
        if (r.hi < 0) {
            if (M == guess && static_cast<double>(end) >= first) {
                // Likely to buckle below the first root: straight to locating
                // its lowest root, with no count at the first root to ask.
                const RecordSearch::GridInterval g = locate();
                if (g.found || !g.uncounted) continue;
                r.counted.pop_back();  // a count failed: asked again below
            }
            const CountResult c = count_roots(a, chain, first);
            if (!c.guaranteed && first <= count_limit(a)) {
                r.ended = M;
                continue;
            }
            if (c.guaranteed && c.below == 0) continue;
            if (!c.guaranteed || static_cast<double>(end) < first) {
                r.scanned.push_back(M);
                continue;
            }
            const RecordSearch::GridInterval g = locate();
            if (!g.found && g.uncounted) r.unsure.push_back(&r.counted.back());
            continue;
        }
        if (static_cast<double>(end) < first) {
            r.scanned.push_back(M);
            continue;
        }
        r.counted.push_back({M, record_search(a, chain, end)});
        Candidate& k = r.counted.back();
        const int at_hi = k.search.below_grid_point(r.hi);
        if (at_hi > 0) {
            r.left.push_back(&k);
        } else if (at_hi < 0) {
            if (bar <= count_limit(a)) {
                r.ended = M;
                continue;
            }
            r.scanned.push_back(M);
        }
    }
    // Numbers past the one that ended the search are not searched.
    const auto past = [&r](const Candidate* k) { return r.ended != 0 && k->M >= r.ended; };
    r.left.erase(std::remove_if(r.left.begin(), r.left.end(), past), r.left.end());
    r.unsure.erase(std::remove_if(r.unsure.begin(), r.unsure.end(), past), r.unsure.end());
    r.scanned.erase(std::remove_if(r.scanned.begin(), r.scanned.end(),
                                   [&r](int M) { return r.ended != 0 && M >= r.ended; }),
                    r.scanned.end());
}

}  // namespace

MemberResult member_search(Analysis& a, float shortest, bool isotropic) {
    MemberResult r;
    r.half_waves = a.MMOD[1];
    r.load_parameter = a.PMOD[1];
    const Connectivity chain = chain_connectivity(a);
    const float xkon = scan_end(a);
    const double first = r.load_parameter;

    // The numbers searched: past the analysed range, down to the shortest
    // half-wavelength.
    int most = a.MKON;
    while (most < kMaxHalfWaves && a.L / static_cast<float>(most + 1) >= shortest) ++most;
    // The likeliest first: the number whose half-wavelength is nearest that of
    // the plate likeliest to buckle locally.  Its root, where lower than the
    // first, sets the bar low for all the others.
    std::vector<int> order;
    const double wave = local_half_wavelength(a);
    int guess = 0;
    if (wave > 0.0 && most > a.MKON)
        guess = static_cast<int>(std::min<double>(most, std::max<double>(a.MKON + 1, std::lround(a.L / wave))));
    if (guess != 0) order.push_back(guess);
    for (int M = a.MKON + 1; M <= most; ++M)
        if (M != guess) order.push_back(M);
    MemberPass pass;
    member_pass(a, chain, first, xkon, order, guess, pass);
    if (guess != 0 && pass.ended != 0 && pass.ended <= guess) {
        // The search ends before the guess: it set the bar from a number not
        // searched.  Again in increasing order.
        order.erase(order.begin());
        order.insert(std::upper_bound(order.begin(), order.end(), guess), guess);
        pass = MemberPass();
        member_pass(a, chain, first, xkon, order, 0, pass);
    }
    const int last = pass.ended != 0 ? pass.ended - 1 : most;

    // Those left are counted together at the middle of the grid below the
    // bar, again and again: while one has a root below the middle, those that
    // have none are dropped and the bar comes down to it; else the lower end
    // goes up to it.  That ends with one of them, or with those whose lowest
    // roots share a grid interval.  The counts are kept, so the refinement's
    // bracketing starts from them.
    std::vector<Candidate*>& left = pass.left;
    long lo = pass.lo, hi = pass.hi;
    while (left.size() > 1 && hi - lo > 1) {
        const long m = lo + (hi - lo) / 2;
        std::vector<Candidate*> lower;
        bool uncounted = false;
        for (Candidate* k : left) {
            set_half_waves(a, k->M);
            const int b = k->search.below_grid_point(m);
            if (b > 0) lower.push_back(k);
            uncounted = uncounted || b < 0;
        }
        if (uncounted) break;
        if (lower.empty()) {
            lo = m;
        } else {
            left = std::move(lower);
            hi = m;
        }
    }
    left.insert(left.end(), pass.unsure.begin(), pass.unsure.end());

    // The roots of those left, refined as the scan refines them, and, beyond
    // the count's limit, the scan up to the lowest root so far; the lowest
    // wins, the fewer half-waves where two are equal.
    std::vector<std::pair<int, double>> roots;
    double lowest = first;
    for (Candidate* k : left) {
        set_half_waves(a, k->M);
        const CountedRoot cr = k->search.root(1);
        if (cr.found && cr.converged) {
            roots.emplace_back(k->M, cr.root);
            lowest = std::min(lowest, cr.root);
        }
    }
    for (int M : pass.scanned) {
        set_half_waves(a, M);
        const auto fz = [&a](double x) {
            double det;
            FZ(a, x, det);
            return det;
        };
        bool found = false;
        double root = 0.0;
        // Up to the grid point past the lowest root so far: a lower root in
        // the grid interval that holds it would be passed over by a scan
        // that stopped at the root.
        const float end = std::min(float_at_least(lowest + static_cast<double>(a.XKROK)), xkon);
        const FalsiBracket b = falsi_scan(fz, a.XPOCZ, end, a.XKROK);
        falsi_refine(fz, b, a.DOKL, found, root);
        if (found) {
            roots.emplace_back(M, root);
            lowest = std::min(lowest, root);
        }
    }
    std::sort(roots.begin(), roots.end());
    for (const auto& mr : roots)
        if (mr.second < r.load_parameter) {
            r.half_waves = mr.first;
            r.load_parameter = mr.second;
        }
    // The lowest root at the last half-wave number searched (50, or the
    // shortest half-wavelength): the member's value may be lower still.
    r.capped = last > a.MKON && r.half_waves == last;
    r.strain = static_cast<float>(static_cast<double>(a.EPS0) * r.load_parameter);
    if (isotropic) r.critical_stress = std::ldexp(a.E1[a.NPL][1] * r.strain, -a.stress_exp);
    return r;
}

void build_section(Analysis& a, float L, float A, float B, float HA, float HB, float E, float NI, float SIGY,
                   const HalfWaveRange& half_waves) {
    Section s = box_section(L, A, B, HA, HB, E, NI);
    s.half_waves = half_waves;
    build_section(a, s);
    a.A = A;
    a.B = B;
    a.HA = HA;
    a.HB = HB;
    a.E = std::ldexp(E, a.stress_exp);
    a.SIGY = std::ldexp(SIGY, a.stress_exp);
}

void SEKCJA(Analysis& a, Output& out, Outcome& o, float L, float A, float B, float HA, float HB, float E,
            float NI, float SIGY, const HalfWaveRange& half_waves) {
    build_section(a, L, A, B, HA, HB, E, NI, SIGY, half_waves);
    std::vector<PassedOver> passed_over;
    buckling_phase(a, out, false, RootSearch::scan, &passed_over);
    o.buckling = buckling_result(a, true);
    for (PassedOver& p : passed_over) {
        p.critical_stress = std::ldexp(
            a.E1[a.NPL][1] * static_cast<float>(static_cast<double>(a.EPS0) * p.load_parameter), -a.stress_exp);
        o.buckling->passed_over.push_back(p);
    }
    coefficients_phase(a);
    o.coefficients = coefficients_result(a);
    o.capacity.emplace();
    SZEROKOSC(a, out, *o.capacity);
}

Outcome analyse_column(Analysis& a, Output& out, const Deck& d, const HalfWaveRange& half_waves, bool member) {
    Outcome o;
    try {
        SEKCJA(a, out, o, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY, half_waves);
        // Without a limit state there is no critical end shortening or moment
        // to normalise the mechanism path by.
        if (!o.capacity->limit) throw Stop(stops::kNoLimitState);
        a.DELKR = d.L * a.EPSXGR;
        a.MKR = a.MKRGR;
        o.mechanism.emplace();
        MECHANIZM(a, out, d.A, d.B, d.L, d.A, d.H, a.SIGY, *o.mechanism);  // a.SIGY: scaled like MKR
    } catch (const Stop& stop) {
        o.stopped = true;
        o.stop = stop.text();
    }
    if (member && o.buckling && half_waves.first == 1 && half_waves.step == 1)
        o.member = member_search(a, (d.A < d.B ? d.A : d.B) / 10.0f, true);
    return o;
}

void run_deck(Analysis& a, Output& out, const Deck& d) {
    const Outcome o = analyse_column(a, out, d);
    if (o.stopped) throw Stop(o.stop);
}

namespace {

// The `modes` lowest roots of the governing half-wave number (MMOD(1)), by
// count; the first is PMOD(1).  Changes LAM.
void lowest_loads(Analysis& a, int modes, bool isotropic, BucklingResult& r, const Connectivity* topology) {
    r.load_parameters.assign(static_cast<std::size_t>(modes), std::nan(""));
    r.load_parameters[0] = a.PMOD[1];
    r.critical_stresses.clear();
    if (modes > 1) {
        set_half_waves(a, a.MMOD[1]);
        const Connectivity chain = chain_connectivity(a);
        const std::vector<double> roots = topology_roots(a, topology ? *topology : chain, scan_end(a), modes);
        for (std::size_t j = 1; j < roots.size(); ++j) r.load_parameters[j] = roots[j];
    }
    if (isotropic)
        for (double x : r.load_parameters)
            r.critical_stresses.push_back(std::ldexp(
                a.E1[a.NPL][1] * static_cast<float>(static_cast<double>(a.EPS0) * x), -a.stress_exp));
}

}  // namespace

Outcome buckle(Analysis& a, Output& out, const Section& s, int modes, Stages stages) {
    check_section(s);
    if (modes < 1 || modes > kMaxLowestLoads)
        throw SectionError("", "modes", "modes = " + std::to_string(modes) + " must be 1 to " + std::to_string(kMaxLowestLoads));
    Outcome o;
    try {
        build_any_section(a, s);
        const Connectivity topology = has_nodes(s) ? section_connectivity(s) : Connectivity();
        const Connectivity* nodes = has_nodes(s) ? &topology : nullptr;
        const std::string mode_stop = buckling_phase(a, out, true, RootSearch::count, nullptr, nodes);
        o.buckling = buckling_result(a, is_isotropic(s), stages == Stages::all);
        lowest_loads(a, modes, is_isotropic(s), *o.buckling, nodes);
        // The critical load stands even when its mode could not be recovered.
        if (!mode_stop.empty()) {
            o.buckling->mode.clear();
            throw Stop(mode_stop);
        }
        if (stages == Stages::all) {
            coefficients_phase(a, true);
            o.coefficients = coefficients_result(a);
        }
    } catch (const Stop& stop) {
        o.stopped = true;
        o.stop = stop.text();
    }
    return o;
}

Outcome buckle(const Section& s, int modes, Stages stages) {
    NullSink none;
    Output out(none, none, std::string());
    auto a = make_analysis();
    return buckle(*a, out, s, modes, stages);
}

namespace {

// count_below at the load parameter, or at the critical stress `trial`.
int count_below_at(const Section& s, int half_waves, double trial, bool stress) {
    check_section(s);
    check_half_waves(HalfWaveRange{half_waves, half_waves, 1});
    if (!(trial >= 0.0 && std::isfinite(trial))) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", trial);
        throw SectionError("", stress ? "stress" : "load_parameter",
                           std::string(stress ? "the trial stress = " : "the trial load parameter = ") + text +
                               " must be a finite number, 0 or more");
    }
    if (stress && !is_isotropic(s))
        throw SectionError("", "stress",
                           "a trial stress needs an isotropic section (a laminate's strain has no single stress): "
                           "give the load parameter");
    auto ap = make_analysis();
    Analysis& a = *ap;
    build_any_section(a, s);
    // The critical stress is E1 of the reference plate times the strain
    // X * EPS0 (EPS0 does not depend on the scale of the moduli).
    const double X = stress ? trial / (static_cast<double>(s.plates[static_cast<std::size_t>(s.reference - 1)]
                                                               .layers[0]
                                                               .E1) *
                                       static_cast<double>(a.EPS0))
                            : trial;
    prepare_march(a);
    set_half_waves(a, half_waves);
    const Connectivity c = has_nodes(s) ? section_connectivity(s) : chain_connectivity(a);
    return topology_count(a, c, X);
}

}  // namespace

int count_below(const Section& s, int half_waves, double X) { return count_below_at(s, half_waves, X, false); }

int count_below_stress(const Section& s, int half_waves, double stress) {
    return count_below_at(s, half_waves, stress, true);
}

}  // namespace sekcja
