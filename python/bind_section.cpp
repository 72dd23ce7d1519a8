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
#include <optional>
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
// (length, plates, angles, start, end, reference from 0, (first, last, step),
//  (start, end, step, tolerance)[, topology])
using ChainTuple = std::tuple<float, std::vector<PlateTuple>, std::vector<float>, int, int, int,
                              std::tuple<int, int, int>, std::tuple<float, float, float, float>>;
// The section tuple: the chain's eight values, and a ninth, the topology of a
// section given by nodes, or None (or nothing) for the chain.  The topology
// is (nodes, connectivity, node_edges): nodes a sequence of (x, y),
// connectivity one pair (i, j) of node indices per plate in the order of the
// plates, node_edges a mapping {node: edge code 1..8}; nodes count
// from 0, as Python counts them (the C++ description counts them from 1).
using SectionTuple = py::tuple;

sekcja::Edge to_edge(const py::handle& v, int node) {
    if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
        const long long c = v.cast<long long>();
        if (c >= 1 && c <= 8) return static_cast<sekcja::Edge>(c);
    }
    throw py::value_error("node_edges[" + std::to_string(node) + "] = " + py::repr(v).cast<std::string>() +
                          " must be an edge code, 1 to 8");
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
    // The codes are checked with the rest of the section (check_section).
    s.start = static_cast<sekcja::Edge>(std::get<3>(t));
    s.end = static_cast<sekcja::Edge>(std::get<4>(t));
    // The reference counts from 0, as Python counts; the check names it so
    // (raise_section_error).
    s.reference = static_cast<int>(std::min(std::get<5>(t), 1 << 30)) + 1;
    std::tie(s.half_waves.first, s.half_waves.last, s.half_waves.step) = std::get<6>(t);
    std::tie(s.window.start, s.window.end, s.window.step, s.window.tolerance) = std::get<7>(t);
    if (whole.size() == 9 && !whole[8].is_none()) to_topology(whole[8], s);
    return s;
}

py::dict buckle(const SectionTuple& t, int modes) {
    const sekcja::Section s = to_section(t);
    sekcja::Outcome o;
    try {
        py::gil_scoped_release release;
        o = sekcja::buckle(s, modes);
    } catch (const sekcja::SectionError& e) {
        raise_section_error(e);
    }
    return outcome_dict(o);
}

// The number of buckling loads of a section tuple below the load parameter
// (or, with `stress`, the critical stress) `trial`, with `half_waves`
// half-waves over its length; -1 beyond the load up to which the count is
// guaranteed.
int count_below(const SectionTuple& t, int half_waves, double trial, bool stress) {
    const sekcja::Section s = to_section(t);
    try {
        py::gil_scoped_release release;
        return stress ? sekcja::count_below_stress(s, half_waves, trial) : sekcja::count_below(s, half_waves, trial);
    } catch (const sekcja::SectionError& e) {
        raise_section_error(e);
    }
}

// The critical load of the section at every length: (strain, critical stress
// or None for laminates, load parameter, half-wave number), NaN (half-wave
// number 0) where the analysis stopped before the critical load.  The mode
// and the post-buckling coefficients are not computed.  The lengths are
// shared out among `threads` threads (None: one per core; fewer than 1 is
// refused); a thread that cannot be started stops the call with MemoryError
// once the started ones are joined.
py::tuple signature(const SectionTuple& t, const std::vector<float>& lengths, std::optional<int> threads) {
    if (threads && *threads < 1)
        raise_section_error(sekcja::SectionError("", "threads", "threads = " + std::to_string(*threads) +
                                                                    " must be a positive whole number"));
    const sekcja::Section base = to_section(t);
    std::vector<sekcja::Section> sections(lengths.size(), base);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        sections[k].length = lengths[k];
    }
    const std::size_t count = lengths.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> strain(count, nan), stress(count, nan), roots(count, nan);
    std::vector<int> half_waves(count, 0);
    const bool has_stress = sekcja::is_isotropic(base);
    // The first fault in the order of the lengths, whatever thread met it.
    std::vector<std::exception_ptr> errors(count);
    std::string not_started;
    {
        py::gil_scoped_release release;
        unsigned n = threads ? static_cast<unsigned>(*threads) : std::thread::hardware_concurrency();
        n = std::max(1u, std::min<unsigned>(n, static_cast<unsigned>(std::max<std::size_t>(count, 1))));
        std::atomic<std::size_t> next{0};
        const auto work = [&]() {
            for (std::size_t k; (k = next.fetch_add(1)) < count;) {
                try {
                    const sekcja::Outcome o = sekcja::buckle(sections[k], 1, sekcja::Stages::critical_load);
                    if (!o.buckling) continue;
                    const sekcja::BucklingResult& b = *o.buckling;
                    strain[k] = b.strain;
                    if (b.critical_stress) stress[k] = *b.critical_stress;
                    roots[k] = b.load_parameter;
                    half_waves[k] = b.half_waves;
                } catch (...) {
                    errors[k] = std::current_exception();
                    next.store(count);
                }
            }
        };
        std::vector<std::thread> pool;
        pool.reserve(n);
        for (unsigned w = 1; w < n && not_started.empty(); ++w) {
            try {
                pool.emplace_back(work);
            } catch (const std::exception& e) {
                not_started = "thread " + std::to_string(w + 1) + " of " + std::to_string(n) +
                              " could not be started (" + e.what() + "): give fewer threads";
                next.store(count);
            }
        }
        if (not_started.empty()) work();
        for (std::thread& th : pool) th.join();
    }
    if (!not_started.empty()) {
        PyErr_SetString(PyExc_MemoryError, ("signature: " + not_started).c_str());
        throw py::error_already_set();
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (!errors[k]) continue;
        try {
            std::rethrow_exception(errors[k]);
        } catch (const sekcja::SectionError& e) {
            raise_section_error(e, e.field() == "length" ? "lengths[" + std::to_string(k) + "]" : "");
        }
    }
    return py::make_tuple(to_array(strain), has_stress ? py::object(to_array(stress)) : py::object(py::none()),
                          to_array(roots), to_array(half_waves));
}

// The layer of isotropic plate `plate` (from 0, as Python counts), its E and
// nu checked first.
py::tuple isotropic_layer(int plate, float h, float E, float nu) {
    try {
        sekcja::check_isotropic(plate + 1, E, nu);
    } catch (const sekcja::SectionError& e) {
        raise_section_error(e);
    }
    const sekcja::Layer l = sekcja::isotropic_layer(h, E, nu);
    return py::make_tuple(l.thickness, l.E1, l.E2, l.NI12, l.G, l.angle);
}

// The node graph of a section before it is formed (see
// sekcja::check_node_graph): `topology` as in the section tuple, and per
// plate (width or None, thickness, radius, eta1, eta2); a width None is taken
// from the nodes.
void check_node_graph(const py::tuple& topology, const std::vector<py::tuple>& plates) {
    sekcja::Section s;
    to_topology(topology, s);
    std::vector<bool> width_given;
    for (const py::tuple& t : plates) {
        if (t.size() != 5) throw py::value_error("a plate of the node graph is (width, thickness, radius, eta1, eta2)");
        sekcja::Plate p;
        width_given.push_back(!t[0].is_none());
        if (width_given.back()) p.width = t[0].cast<float>();
        p.thickness = t[1].cast<float>();
        p.radius = t[2].cast<float>();
        p.eta1 = t[3].cast<float>();
        p.eta2 = t[4].cast<float>();
        s.plates.push_back(p);
    }
    try {
        sekcja::check_node_graph(s, width_given);
    } catch (const sekcja::SectionError& e) {
        raise_section_error(e);
    }
}

}  // namespace

void bind_section(py::module_& m) {
    m.attr("MAX_PLATES") = sekcja::kSectionMaxPlates;
    m.attr("MAX_LAYERS") = sekcja::kSectionMaxLayers;
    m.attr("MAX_POINTS") = sekcja::kSectionMaxPoints;
    m.attr("MAX_STEPS") = sekcja::kSectionMaxSteps;
    m.attr("MAX_MODES") = sekcja::kMaxLowestLoads;
    m.attr("MAX_SCAN_POINTS") = sekcja::kSectionMaxScanPoints;
    m.attr("WIDTH_TOLERANCE") = sekcja::kSectionWidthTolerance;
    m.def(
        "check_section",
        [](const SectionTuple& t) {
            try {
                sekcja::check_section(to_section(t));
            } catch (const sekcja::SectionError& e) {
                raise_section_error(e);
            }
        },
        py::arg("section"),
        "Checks a section tuple; ValueError naming the plate and field (attributes plate, layer, junction, "
        "field).");
    m.def(
        "check_cuts",
        [](const SectionTuple& t, const std::vector<std::pair<int, double>>& needed) {
            const sekcja::Section s = to_section(t);
            std::vector<std::pair<int, double>> from_one;
            for (const std::pair<int, double>& pn : needed) from_one.emplace_back(pn.first + 1, pn.second);
            try {
                sekcja::check_cuts(s, from_one);
            } catch (const sekcja::SectionError& e) {
                raise_section_error(e);
            }
        },
        py::arg("section"), py::arg("needed"),
        "Checks a section tuple whose plates needed[k][0] (from 0) are cut for the needed[k][1] steps each needs; "
        "ValueError naming the first of them when the cut section would have too many plates or points.");
    m.def("check_node_graph", &check_node_graph, py::arg("topology"), py::arg("plates"),
          "Checks the node graph (nodes, connectivity, node_edges) of plates (width or None, thickness, radius, "
          "eta1, eta2) before a section is formed from it; ValueError naming the plate or node (attributes plate, "
          "node, field).");
    m.def(
        "plate_cut",
        [](double needed) {
            const sekcja::PlateCut c = sekcja::plate_cut(needed);
            return py::make_tuple(c.pieces, c.steps);
        },
        py::arg("needed"), "(pieces, steps of each) of a plate that needs `needed` steps (see Plate.steps).");
    m.def("buckle", &buckle, py::arg("section"), py::arg("modes") = 1,
          "Critical load, mode and post-buckling coefficients of a section tuple (see sekcja.buckle).");
    m.def("count_below", &count_below, py::arg("section"), py::arg("half_waves"), py::arg("trial"),
          py::arg("stress") = false,
          "Buckling loads of a section tuple below a load parameter, or a critical stress with stress=True (see "
          "sekcja.count_below).");
    m.def("signature", &signature, py::arg("section"), py::arg("lengths"), py::arg("threads") = py::none(),
          "(strain, critical stress or None, load parameter, half-wave number) of a section tuple at each "
          "length, in parallel threads.");
    m.def("isotropic_layer", &isotropic_layer, py::arg("plate"), py::arg("h"), py::arg("E"), py::arg("nu"),
          "The layer tuple of isotropic plate `plate` (from 0; single precision, as the analysis forms it); "
          "ValueError naming the plate and the field E or nu when they are out of range.");
}
