#include "model/analysis.hpp"

namespace sekcja {

std::unique_ptr<Analysis> make_analysis() { return std::make_unique<Analysis>(); }

}  // namespace sekcja
