// Python binding of the section analysis: the same library as the console
// program, run phase by phase as the console program runs a deck, with every
// value computed before a stop handed back to Python.
//
// The C++ work runs without the GIL: each call has its own analysis record,
// results stream and console stream, and the library keeps no global state.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "capacity/mechanism.hpp"
#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace py = pybind11;

namespace {

constexpr int kElasticSamples = 200;  // points of the elastic post-buckling path before the limit point

struct PlateMode {
    float width = 0.0f, thickness = 0.0f, eta1 = 0.0f, eta2 = 0.0f;
    std::vector<double> eta;     // KR+1 positions across the plate (fractions of the width)
    std::vector<double> states;  // 8 x (KR+1), component-major
};

// Everything one analysis produced, in plain C++ so it can be filled without
// the GIL.
struct Outcome {
    int status = 0;
    bool stopped = false;
    std::string stop_text;
    std::string results;
    std::string console;

    bool buckled = false;  // buckling phase complete: critical load and mode known
    float critical_stress = 0.0f, epsx = 0.0f, eps0 = 0.0f;
    double load_parameter = 0.0;
    int half_waves = 0;
    std::vector<int> searched;          // half-wave numbers of the search range
    std::vector<double> searched_roots; // their load parameters (NaN: no root found)
    std::vector<PlateMode> mode;

    bool coefficients = false;  // post-buckling coefficients known
    float A0 = 0, A1 = 0, A1111 = 0, B1111 = 0, A1A0 = 0, A1A1111 = 0, ETA = 0;

    bool capacity = false;  // the limit-state stage computed Io, Mkr, My
    float Io = 0, Mkr = 0, My = 0;

    bool limit = false;
    float limit_m = 0, limit_del = 0, limit_x = 0, limit_sig = 0;
    std::vector<float> elastic_m, elastic_del;

    bool mechanism = false;
    float delkr = 0, mkr = 0;
    std::vector<float> mech_del, mech_m;
};

// The elastic post-buckling branch with X0 = 0: at moment ratio m the
// amplitude is the positive root of m = 1 + X^2/A1A1111 and the end-shortening
// ratio is (X*0.5)*(X*A1A0) + m.  The last point is the limit state itself.
void elastic_path(const sekcja::Analysis& a, Outcome& o) {
    const float m_end = a.trace.MMKR_limit;
    for (int k = 0; k < kElasticSamples; ++k) {
        const float m = 1.0f + (m_end - 1.0f) * (static_cast<float>(k) / kElasticSamples);
        const float x2 = (m - 1.0f) * a.A1A1111;
        const float X = x2 > 0.0f ? std::sqrt(x2) : 0.0f;
        o.elastic_m.push_back(m);
        o.elastic_del.push_back((X * 0.5f) * (X * a.A1A0) + m);
    }
    o.elastic_m.push_back(m_end);
    o.elastic_del.push_back(a.trace.DEL_limit);
}

void collect_mode(const sekcja::Analysis& a, Outcome& o) {
    o.buckled = true;
    o.epsx = a.EPSX;
    o.eps0 = a.EPS0;
    o.critical_stress = std::ldexp(a.E * a.EPSX, -a.stress_exp);
    o.load_parameter = a.PMOD[1];
    o.half_waves = a.MMOD[1];
    for (int i = 1; i <= a.NR; ++i) {
        PlateMode pm;
        pm.width = a.BP[i];
        pm.thickness = a.HP[i];
        pm.eta1 = a.ETA1[i];
        pm.eta2 = a.ETA2[i];
        const int n = a.KR[i] + 1;
        const double d = std::fabs(static_cast<double>(a.ETA2[i]) - a.ETA1[i]) / a.KR[i];
        for (int p = 1; p <= n; ++p) pm.eta.push_back(a.ETA1[i] + (p - 1) * d);
        for (int j = 1; j <= sekcja::kStates; ++j)
            for (int p = 1; p <= n; ++p) pm.states.push_back(a.mode(i, j, p));
        o.mode.push_back(std::move(pm));
    }
}

void collect_searched(const sekcja::Analysis& a, Outcome& o, int first, int last, int step) {
    for (int m = first; m <= last; m += step) {
        o.searched.push_back(m);
        o.searched_roots.push_back(a.PIERM[m] != 0.0 ? a.PIERM[m] : std::nan(""));
    }
}

// Mirrors the console program's run of a deck, phase by phase, keeping what
// each phase leaves behind.
Outcome run(const sekcja::Deck& d, int first, int last, int step, const std::string& warning_path) {
    Outcome o;
    std::ostringstream results, console;
    auto a = sekcja::make_analysis();
    sekcja::Output out(results, console, warning_path);
    bool searched = false;
    try {
        sekcja::build_section(*a, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
        a->MPOCZ = first;
        a->MKON = last;
        a->MKROK = step;
        searched = true;
        sekcja::buckling_phase(*a, out);
        collect_mode(*a, o);
        sekcja::postbuckling_phase(*a, out);
        if (!a->trace.limit_reached) throw sekcja::Stop(sekcja::stops::kNoLimitState);
        a->DELKR = d.L * a->EPSXGR;
        a->MKR = a->MKRGR;
        sekcja::MECHANIZM(*a, out, d.A, d.B, d.L, d.A, d.H, a->SIGY);
    } catch (const sekcja::Stop& stop) {
        o.stopped = true;
        o.status = 1;
        o.stop_text = stop.text();
    }
    if (searched) collect_searched(*a, o, first, last, step);

    o.results = results.str();
    o.console = console.str();
    // The limit-state stage writes the critical-stress record first, after the
    // coefficients are known.
    if (o.buckled && !o.results.empty()) {
        o.coefficients = true;
        // Energies, moments and stresses come back in the deck's units (the
        // analysis works with an exactly power-of-two scaled modulus).
        const auto unscale = [&a](float v) { return std::ldexp(v, -a->stress_exp); };
        o.A0 = unscale(a->A0);
        o.A1 = unscale(a->A1);
        o.A1111 = unscale(a->A1111);
        o.B1111 = unscale(a->B1111);
        o.A1A0 = a->A1A0;
        o.A1A1111 = a->A1A1111;
        o.ETA = a->ETA;
        o.capacity = a->trace.My != 0.0f;
        o.Io = a->trace.Io;
        o.Mkr = unscale(a->trace.Mkr);
        o.My = unscale(a->trace.My);
    }
    if (a->trace.limit_reached) {
        o.limit = true;
        o.limit_m = a->trace.MMKR_limit;
        o.limit_del = a->trace.DEL_limit;
        o.limit_x = a->trace.X_limit;
        o.limit_sig = std::ldexp(a->trace.SIG_limit, -a->stress_exp);
        elastic_path(*a, o);
        // The points the results file holds: the path up to its first
        // non-finite value.
        o.mechanism = true;
        o.delkr = a->DELKR;
        o.mkr = std::ldexp(a->MKR, -a->stress_exp);
        const auto g = sekcja::make_mechanism_geometry(d.A, d.B, d.L, d.A, d.H, a->SIGY);
        for (const auto& pt : sekcja::mechanism_path(g, a->DELKR, a->MKR)) {
            if (!std::isfinite(pt.del) || !std::isfinite(pt.m)) break;
            o.mech_del.push_back(pt.del);
            o.mech_m.push_back(pt.m);
        }
    }
    return o;
}

template <class T>
py::array_t<T> to_array(const std::vector<T>& v) {
    py::array_t<T> arr(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), arr.mutable_data());
    return arr;
}

py::dict to_dict(const Outcome& o) {
    py::dict r;
    r["status"] = o.status;
    r["stop"] = o.stopped ? py::object(py::str(o.stop_text)) : py::object(py::none());
    r["results"] = py::bytes(o.results).attr("decode")("ascii");
    r["console"] = py::str(o.console);
    r["searched"] = py::make_tuple(o.searched, o.searched_roots);
    if (o.buckled) {
        r["critical_stress"] = o.critical_stress;
        r["epsx"] = o.epsx;
        r["eps0"] = o.eps0;
        r["load_parameter"] = o.load_parameter;
        r["half_waves"] = o.half_waves;
        py::list plates;
        for (const PlateMode& pm : o.mode) {
            py::dict p;
            p["width"] = pm.width;
            p["thickness"] = pm.thickness;
            p["eta1"] = pm.eta1;
            p["eta2"] = pm.eta2;
            p["eta"] = to_array(pm.eta);
            py::array_t<double> states = to_array(pm.states);
            p["states"] = states.attr("reshape")(sekcja::kStates, pm.eta.size());
            plates.append(p);
        }
        r["mode"] = plates;
    }
    if (o.coefficients) {
        py::dict c;
        c["A0"] = o.A0;
        c["A1"] = o.A1;
        c["A1111"] = o.A1111;
        c["B1111"] = o.B1111;
        c["A1A0"] = o.A1A0;
        c["A1A1111"] = o.A1A1111;
        c["ETA"] = o.ETA;
        r["coefficients"] = c;
    }
    if (o.capacity) {
        r["Io"] = o.Io;
        r["Mkr"] = o.Mkr;
        r["My"] = o.My;
    }
    if (o.limit) {
        py::dict l;
        l["moment_ratio"] = o.limit_m;
        l["shortening_ratio"] = o.limit_del;
        l["amplitude"] = o.limit_x;
        l["stress"] = o.limit_sig;
        r["limit_state"] = l;
        r["elastic_path"] = py::make_tuple(to_array(o.elastic_m), to_array(o.elastic_del));
    }
    if (o.mechanism) {
        r["DELKR"] = o.delkr;
        r["MKR"] = o.mkr;
        r["mechanism_path"] = py::make_tuple(to_array(o.mech_del), to_array(o.mech_m));
    }
    return r;
}

sekcja::Deck make_deck(float A, float B, float L, float H, float E, float NI, float SIGY) {
    sekcja::Deck d;
    d.A = A;
    d.B = B;
    d.L = L;
    d.H = H;
    d.E = E;
    d.NI = NI;
    d.SIGY = SIGY;
    return d;
}

py::dict analyse(float A, float B, float L, float H, float E, float NI, float SIGY, int first,
                 int last, int step, const std::string& name, const std::string& warning_path) {
    const sekcja::Deck d = make_deck(A, B, L, H, E, NI, SIGY);
    try {
        sekcja::validate_deck(d, name);
    } catch (const sekcja::DeckError& e) {
        throw py::value_error(e.what());
    }
    if (!(1 <= first && first <= last && last <= sekcja::kMaxHalfWaves && step >= 1))
        throw py::value_error(name + ": half_waves = (" + std::to_string(first) + ", " +
                              std::to_string(last) + ", " + std::to_string(step) +
                              ") must satisfy 1 <= first <= last <= " +
                              std::to_string(sekcja::kMaxHalfWaves) + " and step >= 1");
    Outcome o;
    {
        py::gil_scoped_release release;
        o = run(d, first, last, step, warning_path);
    }
    return to_dict(o);
}

py::tuple read_deck(const py::bytes& text, const std::string& file) {
    std::istringstream in(static_cast<std::string>(text));
    sekcja::Deck d;
    try {
        d = sekcja::read_deck(in, file);
        sekcja::validate_deck(d, file);
    } catch (const sekcja::DeckError& e) {
        throw py::value_error(e.what());
    }
    return py::make_tuple(d.A, d.B, d.L, d.H, d.E, d.NI, d.SIGY);
}

}  // namespace

PYBIND11_MODULE(_sekcja, m) {
    m.doc() = "Section analysis of a thin-walled box column in bending (compiled core).";
    m.attr("__version__") = SEKCJA_VERSION;
    m.attr("MAX_HALF_WAVES") = sekcja::kMaxHalfWaves;
    m.def("analyse", &analyse, py::arg("A"), py::arg("B"), py::arg("L"), py::arg("H"), py::arg("E"),
          py::arg("NI"), py::arg("SIGY"), py::arg("first") = 1, py::arg("last") = 1,
          py::arg("step") = 1, py::arg("name") = "arguments", py::arg("warning_path") = "",
          "Runs one analysis; returns a dict of everything computed (see sekcja.analyse).");
    m.def("read_deck", &read_deck, py::arg("text"), py::arg("file") = "DA.TXT",
          "Reads and checks the seven deck values from the deck's bytes; ValueError on a bad deck.");
    m.def("format_field", &sekcja::format_field, py::arg("value"),
          "The 14-character results field of one single-precision value.");
    void bind_section(py::module_&); bind_section(m);
}
