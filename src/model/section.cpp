#include "model/section.hpp"

#include <cmath>
#include <cstdio>

namespace sekcja {

namespace {

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw SectionError(where.empty() ? what : where + ": " + what);
}

void positive(const std::string& where, const char* field, float v) {
    if (!(v > 0.0f) || !std::isfinite(v))
        fail(where, std::string(field) + " = " + num(v) + " must be a positive finite number");
}

void finite(const std::string& where, const char* field, float v) {
    if (!std::isfinite(v)) fail(where, std::string(field) + " = " + num(v) + " must be a finite number");
}

// Relative stress at fraction t of the width, as the pre-buckling state forms it.
float stress_at(const Plate& p, float t) {
    return static_cast<float>((static_cast<double>(p.sig2) - static_cast<double>(p.sig1)) * t +
                              static_cast<double>(p.sig1));
}

}  // namespace

void check_section(const Section& s) {
    positive("", "length", s.length);
    const int n = static_cast<int>(s.plates.size());
    if (n < 1 || n > kSectionMaxPlates)
        fail("", "the section has " + std::to_string(n) + " plates; it must have 1 to " +
                     std::to_string(kSectionMaxPlates));
    if (static_cast<int>(s.angles.size()) != n - 1)
        fail("", "angles has " + std::to_string(s.angles.size()) + " values; a chain of " +
                     std::to_string(n) + " plates has " + std::to_string(n - 1) + " junctions");
    for (std::size_t j = 0; j < s.angles.size(); ++j)
        finite("junction " + std::to_string(j + 1), "angle", s.angles[j]);
    for (Edge e : {s.start, s.end})
        if (static_cast<int>(e) < 1 || static_cast<int>(e) > 8)
            fail("", "edge code " + std::to_string(static_cast<int>(e)) + " must be 1 to 8");
    if (s.reference < 1 || s.reference > n)
        fail("", "reference plate " + std::to_string(s.reference) + " must be 1 to " + std::to_string(n));

    int points = 0;
    bool compressed = false;
    for (int i = 0; i < n; ++i) {
        const Plate& p = s.plates[static_cast<std::size_t>(i)];
        const std::string where = "plate " + std::to_string(i + 1);
        positive(where, "width", p.width);
        positive(where, "thickness", p.thickness);
        finite(where, "radius", p.radius);
        finite(where, "stress at the start edge", p.sig1);
        finite(where, "stress at the end edge", p.sig2);
        if (p.steps < 2 || p.steps > kSectionMaxSteps || p.steps % 2 != 0)
            fail(where, "steps = " + std::to_string(p.steps) + " must be even, 2 to " +
                            std::to_string(kSectionMaxSteps));
        points += p.steps + 1;
        if (!(p.eta1 >= 0.0f && p.eta1 < p.eta2 && p.eta2 <= 1.0f))
            fail(where, "modelled part (" + num(p.eta1) + ", " + num(p.eta2) +
                            ") must satisfy 0 <= start < end <= 1");
        const int nl = static_cast<int>(p.layers.size());
        if (nl < 1 || nl > kSectionMaxLayers)
            fail(where, "has " + std::to_string(nl) + " layers; it must have 1 to " +
                            std::to_string(kSectionMaxLayers));
        float sum = 0.0f;
        for (int k = 0; k < nl; ++k) {
            const Layer& l = p.layers[static_cast<std::size_t>(k)];
            const std::string lw = where + ", layer " + std::to_string(k + 1);
            positive(lw, "thickness", l.thickness);
            positive(lw, "E1", l.E1);
            positive(lw, "E2", l.E2);
            positive(lw, "G", l.G);
            finite(lw, "angle", l.angle);
            // The in-plane stiffness is positive definite only for nu12*nu21 < 1.
            const double nu21 = static_cast<double>(l.E2) * l.NI12 / l.E1;
            if (!std::isfinite(l.NI12) || !(static_cast<double>(l.NI12) * nu21 < 1.0))
                fail(lw, "NI12 = " + num(l.NI12) + " must satisfy NI12^2 * E2/E1 < 1");
            sum = sum + l.thickness;
        }
        if (!(std::fabs(p.thickness - sum) / p.thickness <= 0.01f))
            fail(where, "layer thicknesses add up to " + num(sum) + ", not to the thickness " +
                            num(p.thickness) + " (within 1 %)");
        if (stress_at(p, p.eta1) > 0.0f || stress_at(p, p.eta2) > 0.0f) compressed = true;
    }
    if (points > kSectionMaxPoints)
        fail("", "the plates have " + std::to_string(points) + " integration points in all; at most " +
                     std::to_string(kSectionMaxPoints) + " are allowed");
    if (!compressed)
        fail("", "no fibre of the modelled plates is compressed (every relative stress is <= 0): "
                 "nothing can buckle");

    const HalfWaveRange& h = s.half_waves;
    if (!(1 <= h.first && h.first <= h.last && h.last <= kSectionMaxHalfWaves && h.step >= 1))
        fail("", "half_waves = (" + std::to_string(h.first) + ", " + std::to_string(h.last) + ", " +
                     std::to_string(h.step) + ") must satisfy 1 <= first <= last <= " +
                     std::to_string(kSectionMaxHalfWaves) + " and step >= 1");
    const SearchWindow& w = s.window;
    if (!(std::isfinite(w.start) && std::isfinite(w.end) && w.start >= 0.0f && w.start < w.end))
        fail("", "window (" + num(w.start) + ", " + num(w.end) + ") must satisfy 0 <= start < end, finite");
    positive("window", "step", w.step);
    positive("window", "tolerance", w.tolerance);
}

Layer isotropic_layer(float h, float E, float nu) {
    Layer l;
    l.thickness = h;
    l.E1 = E;
    l.E2 = E;
    l.NI12 = nu;
    l.G = (E / 2.0f) / (nu + 1.0f);
    l.angle = 0.0f;
    return l;
}

bool is_isotropic(const Section& s) {
    for (const Plate& p : s.plates)
        for (const Layer& l : p.layers)
            if (!(l.E1 == l.E2 && l.G == (l.E1 / 2.0f) / (l.NI12 + 1.0f))) return false;
    return true;
}

Section box_section(float L, float A, float B, float HA, float HB, float E, float NI, BoxLoad load) {
    Section s;
    s.length = L;
    const float width[3] = {A, B, A};
    const float thick[3] = {HA, HB, HA};
    const float eta2[3] = {0.5f, 1.0f, 0.5f};
    const float sig1[3] = {-1.0f, -1.0f, 1.0f};
    const float sig2[3] = {-1.0f, 1.0f, 1.0f};
    const int steps[3] = {20, 40, 20};
    for (int i = 0; i < 3; ++i) {
        Plate p;
        p.width = width[i];
        p.thickness = thick[i];
        p.layers.push_back(isotropic_layer(thick[i], E, NI));
        p.steps = steps[i];
        p.eta1 = 0.0f;
        p.eta2 = eta2[i];
        p.sig1 = load == BoxLoad::bending ? sig1[i] : 1.0f;
        p.sig2 = load == BoxLoad::bending ? sig2[i] : 1.0f;
        s.plates.push_back(p);
    }
    s.angles = {90.0f, 90.0f};
    s.start = Edge::symmetry;
    s.end = Edge::symmetry;
    s.reference = 1;
    return s;
}

}  // namespace sekcja
