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
#include "model/section.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"
#include "outcome_dict.hpp"

namespace py = pybind11;

void bind_section(py::module_& m);  // bind_section.cpp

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
    const sekcja::HalfWaveRange hw{first, last, step};
    try {
        sekcja::check_half_waves(hw, name);
    } catch (const sekcja::SectionError& e) {
        raise_section_error(e);
    }
    Run r;
    {
        py::gil_scoped_release release;
        r = run(d, hw, warning_path);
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
    bind_section(m);
}
