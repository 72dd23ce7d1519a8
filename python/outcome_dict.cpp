// The typed outcome of an analysis as Python values, shared by the box
// analysis and the analysis of any section.

#include "outcome_dict.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <vector>

namespace py = pybind11;

namespace {

// Splits the path points into two arrays of equal length and order, the shortening ratios first
// and the moment ratios second.
py::tuple path(const std::vector<sekcja::PathPoint>& pts) {
    std::vector<float> del, m;
    for (const auto& p : pts) {
        del.push_back(p.shortening_ratio);
        m.push_back(p.moment_ratio);
    }
    return py::make_tuple(to_array(del), to_array(m));
}

// Turns an index counted from 1 into one counted from 0, as Python counts. Zero or less means no
// such place and gives None, so 3 gives 2 and 0 gives None.
py::object index_or_none(int from_one) {
    return from_one > 0 ? py::object(py::int_(from_one - 1)) : py::object(py::none());
}

// An empty optional becomes None rather than a number, so Python can tell "not computed" from a
// value.
py::object optional_float(const std::optional<float>& v) {
    return v ? py::object(py::float_(*v)) : py::object(py::none());
}

}  // namespace

// Keys appear only for the stages that the outcome holds, so callers must test for them. A stopped
// run gives status 1 with its text under "stop"; otherwise status is 0 and stop is None.
py::dict outcome_dict(const sekcja::Outcome& o) {
    py::dict r;
    r["status"] = o.stopped ? 1 : 0;
    r["stop"] = o.stopped ? py::object(py::str(o.stop)) : py::object(py::none());
    if (o.buckling) {
        const sekcja::BucklingResult& b = *o.buckling;
        r["critical_stress"] = optional_float(b.critical_stress);
        r["strain"] = b.strain;
        r["eps0"] = b.eps0;
        r["load_parameter"] = b.load_parameter;
        r["half_waves"] = b.half_waves;
        std::vector<int> ms;
        std::vector<double> roots;
        for (const auto& h : b.searched) {
            ms.push_back(h.half_waves);
            // A half-wave number whose search found no root is kept with a NaN load, so the two
            // sequences stay equal in length.
            roots.push_back(h.found ? h.load_parameter : std::nan(""));
        }
        r["searched"] = py::make_tuple(ms, roots);
        r["load_parameters"] = py::tuple(py::cast(b.load_parameters));
        // The stresses are aligned with load_parameters one for one. An entry is NaN where the
        // load parameter is NaN or where no stress exists at that index.
        if (b.critical_stress) {
            py::list cs;
            for (std::size_t k = 0; k < b.load_parameters.size(); ++k)
                cs.append(k < b.critical_stresses.size() && !std::isnan(b.load_parameters[k])
                              ? py::float_(b.critical_stresses[k])
                              : py::float_(std::nan("")));
            r["critical_stresses"] = py::tuple(cs);
        }
        py::list passed;
        for (const sekcja::PassedOver& p : b.passed_over)
            passed.append(py::make_tuple(p.half_waves, p.load_parameter, optional_float(p.critical_stress)));
        r["passed_over"] = passed;
        py::list plates;
        for (const sekcja::PlateMode& pm : b.mode) {
            py::dict p;
            p["width"] = pm.width;
            p["thickness"] = pm.thickness;
            p["eta1"] = pm.eta1;
            p["eta2"] = pm.eta2;
            p["eta"] = to_array(pm.eta);
            py::array_t<double> states = to_array(pm.states);
            // The states arrive flat and are reshaped to kStates rows, with one column per eta
            // point. With 5 points the shape is (kStates, 5), so the flat size must equal kStates
            // times the number of points.
            p["states"] = states.attr("reshape")(sekcja::kStates, pm.eta.size());
            plates.append(p);
        }
        // A critical load whose mode could not be recovered has none.
        if (!b.mode.empty()) r["mode"] = plates;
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
        // The limit state and the elastic path are written only together, when a limit result
        // exists.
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
        r["mechanism_path"] = path(o.mechanism->path);
    }
    return r;
}


// Raises a ValueError whose text names the faulty place as Python counts. Its attributes plate,
// layer, junction and node are counted from 0 or None, and field is also set. The function never
// returns: it ends by throwing error_already_set, which pybind11 passes on as the set error.
void raise_section_error(const sekcja::SectionError& e, const std::string& prefix) {
    using Named = sekcja::SectionError::Named;
    // plates[i] and nodes[k], counted from 0
    const auto name = [](Named n, int k) {
        // Plate 1 becomes "plates[0]" and node 1 becomes "nodes[0]".
        return std::string(n == Named::node ? "nodes[" : "plates[") + std::to_string(k - 1LL) + "]";
    };
    std::string place;
    // The first positive one of plate (with its layer), junction and node names the place, in that
    // order.
    if (e.plate() > 0) {
        place = name(Named::plate, e.plate());
        if (e.layer() > 0) place += ".layers[" + std::to_string(e.layer() - 1) + "]";
    } else if (e.junction() > 0) {
        place = "angles[" + std::to_string(e.junction() - 1) + "]";
    } else if (e.node() > 0) {
        place = name(Named::node, e.node());
    }
    std::string text;
    // For example, index 5 with a count of 3 reads "... = 4 must be a plate index, 0 to 2".
    // Without a place, the field is prefixed only when it differs from the name.
    if (e.count() > 0) {  // an index out of range, counted from 0 here
        text = (place.empty() ? (e.name() == e.field() ? "" : e.field() + ": ") : place + ": ") + e.name() + " = " +
               std::to_string(e.index() - 1LL) + " must be a " + (e.counts() == Named::node ? "node" : "plate") +
               " index, 0 to " + std::to_string(e.count() - 1);
    } else if (!place.empty()) {
        text = place + ": " + e.detail(name);
    } else {
        text = e.what();
    }
    if (!prefix.empty()) text = prefix + ": " + text;
    // Calling the ValueError class makes an instance, so the attributes can be set on it before
    // PyErr_SetObject.
    py::object error = py::reinterpret_borrow<py::object>(PyExc_ValueError)(text);
    error.attr("plate") = index_or_none(e.plate());
    error.attr("layer") = index_or_none(e.layer());
    error.attr("junction") = index_or_none(e.junction());
    error.attr("node") = index_or_none(e.node());
    error.attr("field") = e.field();
    PyErr_SetObject(PyExc_ValueError, error.ptr());
    throw py::error_already_set();
}
