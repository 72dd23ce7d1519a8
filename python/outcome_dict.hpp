// The typed outcome of an analysis as a dict of plain Python values and numpy
// arrays; the parts a stop prevented are missing.  Needs the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <vector>

#include <string>

#include "model/analysis.hpp"
#include "model/outcome.hpp"
#include "model/section.hpp"

template <class T>
pybind11::array_t<T> to_array(const std::vector<T>& v) {
    pybind11::array_t<T> arr(static_cast<pybind11::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), arr.mutable_data());
    return arr;
}

pybind11::dict outcome_dict(const sekcja::Outcome& o);

// Raises the ValueError of a section the analysis refused: its text names the
// place, and the plates and nodes it speaks of, as Python indexes them,
// counted from 0 (plates[i].layers[k], angles[j], nodes[k], a reference plate
// or a node out of range), after `prefix` when one is given (lengths[k],
// say), and its attributes carry the same as data: plate, layer, junction,
// node (indexes from 0, or None) and field.  Needs the GIL.
[[noreturn]] void raise_section_error(const sekcja::SectionError& e, const std::string& prefix = "");
