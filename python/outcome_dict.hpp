// The typed outcome of an analysis as a dict of plain Python values and numpy
// arrays; the parts a stop prevented are missing.  Needs the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <vector>

#include "model/analysis.hpp"
#include "model/outcome.hpp"

template <class T>
pybind11::array_t<T> to_array(const std::vector<T>& v) {
    pybind11::array_t<T> arr(static_cast<pybind11::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), arr.mutable_data());
    return arr;
}

pybind11::dict outcome_dict(const sekcja::Outcome& o);
