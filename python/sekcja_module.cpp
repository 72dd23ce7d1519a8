// Python binding of the section analysis: the same library and the same run
// as the console program, its typed outcome handed to Python with every value
// computed before a stop.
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

#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace py = pybind11;

namespace {

// One analysis as the console program runs a deck, with the results text
// and console text it wrote; plain C++, so it runs without the GIL.
struct Run {
    sekcja::Outcome outcome;
    std::string results;
    std::string console;
};

Run run(const sekcja::Deck& d, const sekcja::HalfWaveRange& hw, const std::string& warning_path) {
    Run r;
    std::ostringstream results, console;
    auto a = sekcja::make_analysis();
    sekcja::Output out(results, console, warning_path);
    r.outcome = sekcja::analyse_column(*a, out, d, hw, true);
    r.results = results.str();
    r.console = console.str();
    return r;
}

template <class T>
py::array_t<T> to_array(const std::vector<T>& v) {
    py::array_t<T> arr(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), arr.mutable_data());
    return arr;
}

py::tuple path(const std::vector<sekcja::PathPoint>& pts) {
    std::vector<float> del, m;
    for (const auto& p : pts) {
        del.push_back(p.shortening_ratio);
        m.push_back(p.moment_ratio);
    }
    return py::make_tuple(to_array(del), to_array(m));
}

py::object optional_float(const std::optional<float>& v) {
    return v ? py::object(py::float_(*v)) : py::object(py::none());
}

}  // namespace

// The typed outcome as a dict of plain Python values and numpy arrays; the
// parts a stop prevented are missing.
py::dict outcome_dict(const sekcja::Outcome& o) {
    py::dict r;
    r["status"] = o.stopped ? 1 : 0;
    r["stop"] = o.stopped ? py::object(py::str(o.stop)) : py::object(py::none());
    if (o.buckling) {
        const sekcja::BucklingResult& b = *o.buckling;
        r["critical_stress"] = optional_float(b.critical_stress);
        r["epsx"] = b.strain;
        r["eps0"] = b.eps0;
        r["load_parameter"] = b.load_parameter;
        r["half_waves"] = b.half_waves;
        std::vector<int> ms;
        std::vector<double> roots;
        for (const auto& h : b.searched) {
            ms.push_back(h.half_waves);
            roots.push_back(h.found ? h.load_parameter : std::nan(""));
        }
        r["searched"] = py::make_tuple(ms, roots);
        py::list plates;
        for (const sekcja::PlateMode& pm : b.mode) {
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
    if (o.member) {
        r["member_half_waves"] = o.member->half_waves;
        r["member_critical_stress"] = optional_float(o.member->critical_stress);
        r["member_strain"] = o.member->strain;
        r["member_capped"] = o.member->capped;
    }
    if (o.coefficients) {
        const sekcja::CoefficientsResult& k = *o.coefficients;
        py::dict c;
        c["A0"] = k.A0;
        c["A1"] = k.A1;
        c["A1111"] = k.A1111;
        c["B1111"] = k.B1111;
        c["A1A0"] = k.A1A0;
        c["A1A1111"] = k.A1A1111;
        c["ETA"] = k.ETA;
        r["coefficients"] = c;
    }
    if (o.capacity) {
        r["Io"] = o.capacity->Io;
        r["Mkr"] = o.capacity->Mkr;
        r["My"] = o.capacity->My;
        if (o.capacity->limit) {
            const sekcja::LimitStateResult& l = *o.capacity->limit;
            py::dict d;
            d["moment_ratio"] = l.moment_ratio;
            d["shortening_ratio"] = l.shortening_ratio;
            d["amplitude"] = l.amplitude;
            d["stress"] = l.stress;
            r["limit_state"] = d;
            r["elastic_path"] = path(o.capacity->elastic_path);
        }
    }
    if (o.mechanism) {
        r["DELKR"] = o.mechanism->DELKR;
        r["MKR"] = o.mechanism->MKR;
        r["mechanism_path"] = path(o.mechanism->path);
    }
    return r;
}

namespace {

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
    Run r;
    {
        py::gil_scoped_release release;
        r = run(d, sekcja::HalfWaveRange{first, last, step}, warning_path);
    }
    py::dict out = outcome_dict(r.outcome);
    out["results"] = py::bytes(r.results).attr("decode")("ascii");
    out["console"] = py::str(r.console);
    return out;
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
