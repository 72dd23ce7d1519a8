// Python binding of the analysis of any section: a chain of laminated plates,
// flat or curved, handed over as plain tuples by sekcja.section, and the
// critical load, mode and post-buckling coefficients handed back as a dict.
//
// The Python side builds the tuples (it knows the edge names, the defaults and
// the isotropic plates); this side converts them to a sekcja::Section under
// the GIL, then runs the analysis without it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver/sekcja.hpp"
#include "model/outcome.hpp"
#include "model/section.hpp"
#include "outcome_dict.hpp"

namespace py = pybind11;

namespace {

// (thickness, E1, E2, nu12, G12, angle)
using LayerTuple = std::tuple<float, float, float, float, float, float>;
// (width, thickness, layers, radius, steps, eta1, eta2, sig1, sig2)
using PlateTuple = std::tuple<float, float, std::vector<LayerTuple>, float, int, float, float, float, float>;
// (length, plates, angles, start, end, reference from 1, (first, last, step),
//  (start, end, step, tolerance)[, topology])
using ChainTuple = std::tuple<float, std::vector<PlateTuple>, std::vector<float>, int, int, int,
                              std::tuple<int, int, int>, std::tuple<float, float, float, float>>;
// The section tuple: the chain's eight values, and a ninth, the topology of a
// section given by nodes, or None (or nothing) for the chain.  The topology
// is (nodes, connectivity, node_edges): nodes a sequence of (x, y),
// connectivity one pair (i, j) of node indices per plate in the order of the
// plates, node_edges a mapping {node: edge name (or code 1..8)}; nodes count
// from 0, as Python counts them (the C++ description counts them from 1).
using SectionTuple = py::tuple;

// Edge names in the order of their codes 1..8 (as sekcja.section.EDGES).
const char* const kEdgeNames[] = {"antisymmetry", "symmetry", "free", "simple",
                                  "simple-held", "clamped", "clamped-held", "clamped-fixed"};

sekcja::Edge to_edge(const py::handle& v, int node) {
    if (py::isinstance<py::str>(v)) {
        const std::string name = v.cast<std::string>();
        for (int c = 1; c <= 8; ++c)
            if (name == kEdgeNames[c - 1]) return static_cast<sekcja::Edge>(c);
    } else if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
        const long c = v.cast<long>();
        if (c >= 1 && c <= 8) return static_cast<sekcja::Edge>(c);
    }
    std::string names;
    for (const char* n : kEdgeNames) names += std::string(names.empty() ? "" : ", ") + n;
    throw py::value_error("node_edges[" + std::to_string(node) + "] = " + py::repr(v).cast<std::string>() +
                          " must be one of " + names);
}

// Node indices from 0 (Python) to 1 (C++); anything beyond the int range is
// out of range anyway and stays so.
int node_from_python(const py::handle& v, const char* what) {
    if (!py::isinstance<py::int_>(v) || py::isinstance<py::bool_>(v))
        throw py::value_error(std::string(what) + " = " + py::repr(v).cast<std::string>() +
                              " must be a whole number");
    const long long k = v.cast<long long>();
    return static_cast<int>(std::max<long long>(std::min<long long>(k, 1LL << 30), -(1LL << 30))) + 1;
}

void to_topology(const py::handle& topology, sekcja::Section& s) {
    const py::tuple t = py::reinterpret_borrow<py::object>(topology).cast<py::tuple>();
    if (t.size() != 3) throw py::value_error("topology must be (nodes, connectivity, node_edges)");
    for (const auto& xy : t[0].cast<std::vector<std::pair<float, float>>>())
        s.nodes.push_back({xy.first, xy.second});
    std::size_t p = 0;
    for (const py::handle& ij : t[1].cast<py::sequence>()) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(ij);
        if (pair.size() != 2)
            throw py::value_error("connectivity[" + std::to_string(p) + "] must be a pair of node indices");
        const std::string where = "connectivity[" + std::to_string(p) + "]";
        s.plate_nodes.push_back({node_from_python(pair[0], where.c_str()), node_from_python(pair[1], where.c_str())});
        ++p;
    }
    for (const auto& kv : t[2].cast<py::dict>()) {
        const int k = node_from_python(kv.first, "node_edges key");
        s.node_edges.emplace_back(k, to_edge(kv.second, k - 1));
    }
}

sekcja::Section to_section(const SectionTuple& whole) {
    if (whole.size() != 8 && whole.size() != 9)
        throw py::value_error("a section tuple has 8 values, or 9 with the topology");
    const ChainTuple t = whole[py::slice(0, 8, 1)].cast<ChainTuple>();
    sekcja::Section s;
    s.length = std::get<0>(t);
    for (const PlateTuple& pt : std::get<1>(t)) {
        sekcja::Plate p;
        p.width = std::get<0>(pt);
        p.thickness = std::get<1>(pt);
        for (const LayerTuple& lt : std::get<2>(pt)) {
            sekcja::Layer l;
            std::tie(l.thickness, l.E1, l.E2, l.NI12, l.G, l.angle) = lt;
            p.layers.push_back(l);
        }
        p.radius = std::get<3>(pt);
        p.steps = std::get<4>(pt);
        p.eta1 = std::get<5>(pt);
        p.eta2 = std::get<6>(pt);
        p.sig1 = std::get<7>(pt);
        p.sig2 = std::get<8>(pt);
        s.plates.push_back(std::move(p));
    }
    s.angles = std::get<2>(t);
    const int start = std::get<3>(t), end = std::get<4>(t);
    if (start < 1 || start > 8 || end < 1 || end > 8)
        throw py::value_error("edge codes must be 1 to 8");
    s.start = static_cast<sekcja::Edge>(start);
    s.end = static_cast<sekcja::Edge>(end);
    s.reference = std::get<5>(t);
    std::tie(s.half_waves.first, s.half_waves.last, s.half_waves.step) = std::get<6>(t);
    std::tie(s.window.start, s.window.end, s.window.step, s.window.tolerance) = std::get<7>(t);
    if (whole.size() == 9 && !whole[8].is_none()) to_topology(whole[8], s);
    return s;
}

void check(const sekcja::Section& s) {
    try {
        sekcja::check_section(s);
    } catch (const sekcja::SectionError& e) {
        throw py::value_error(e.what());
    }
}

py::dict buckle(const SectionTuple& t, int modes) {
    const sekcja::Section s = to_section(t);
    check(s);
    if (modes < 1 || modes > 10) throw py::value_error("modes = " + std::to_string(modes) + " must be 1 to 10");
    sekcja::Outcome o;
    {
        py::gil_scoped_release release;
        o = sekcja::buckle(s, modes);
    }
    return outcome_dict(o);
}

// The number of buckling loads of a section tuple below the load parameter
// X, with `half_waves` half-waves over its length; -1 beyond the load up to
// which the count is guaranteed.
int count_below(const SectionTuple& t, int half_waves, double X) {
    const sekcja::Section s = to_section(t);
    check(s);
    py::gil_scoped_release release;
    return sekcja::count_below(s, half_waves, X);
}

// Critical stress (isotropic sections) or strain (laminates) of the section at
// every length, and the load parameter; NaN where the analysis stopped before
// the critical load.  The lengths are shared out among `threads` threads (0:
// one per core).
py::tuple signature(const SectionTuple& t, const std::vector<float>& lengths, int threads) {
    const sekcja::Section base = to_section(t);
    std::vector<sekcja::Section> sections(lengths.size(), base);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        sections[k].length = lengths[k];
        check(sections[k]);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(lengths.size(), nan), roots(lengths.size(), nan);
    {
        py::gil_scoped_release release;
        unsigned n = threads > 0 ? static_cast<unsigned>(threads) : std::thread::hardware_concurrency();
        n = std::max(1u, std::min<unsigned>(n, static_cast<unsigned>(lengths.size())));
        std::atomic<std::size_t> next{0};
        std::vector<std::exception_ptr> errors(n);
        const auto work = [&](unsigned w) {
            try {
                for (std::size_t k; (k = next.fetch_add(1)) < lengths.size();) {
                    const sekcja::Outcome o = sekcja::buckle(sections[k]);
                    if (!o.buckling) continue;
                    const sekcja::BucklingResult& b = *o.buckling;
                    values[k] = b.critical_stress ? static_cast<double>(*b.critical_stress)
                                                  : static_cast<double>(b.strain);
                    roots[k] = b.load_parameter;
                }
            } catch (...) {
                errors[w] = std::current_exception();
                next.store(lengths.size());
            }
        };
        std::vector<std::thread> pool;
        for (unsigned w = 1; w < n; ++w) pool.emplace_back(work, w);
        work(0);
        for (std::thread& th : pool) th.join();
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    }
    return py::make_tuple(to_array(values), to_array(roots));
}

py::tuple isotropic_layer(float h, float E, float nu) {
    const sekcja::Layer l = sekcja::isotropic_layer(h, E, nu);
    return py::make_tuple(l.thickness, l.E1, l.E2, l.NI12, l.G, l.angle);
}

}  // namespace

void bind_section(py::module_& m) {
    m.attr("MAX_PLATES") = sekcja::kSectionMaxPlates;
    m.attr("MAX_LAYERS") = sekcja::kSectionMaxLayers;
    m.attr("MAX_POINTS") = sekcja::kSectionMaxPoints;
    m.attr("MAX_STEPS") = sekcja::kSectionMaxSteps;
    m.def("check_section", [](const SectionTuple& t) { check(to_section(t)); }, py::arg("section"),
          "Checks a section tuple; ValueError naming the plate and field.");
    m.def("buckle", &buckle, py::arg("section"), py::arg("modes") = 1,
          "Critical load, mode and post-buckling coefficients of a section tuple (see sekcja.buckle).");
    m.def("count_below", &count_below, py::arg("section"), py::arg("half_waves"), py::arg("load_parameter"),
          "Buckling loads of a section tuple below a load parameter (see sekcja.count_below).");
    m.def("signature", &signature, py::arg("section"), py::arg("lengths"), py::arg("threads") = 0,
          "(critical stress or strain, load parameter) of a section tuple at each length, in parallel threads.");
    m.def("isotropic_layer", &isotropic_layer, py::arg("h"), py::arg("E"), py::arg("nu"),
          "The layer tuple of an isotropic plate (single precision, as the analysis forms it).");
}
