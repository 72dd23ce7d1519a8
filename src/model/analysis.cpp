#include "model/analysis.hpp"

namespace sekcja {

Analysis::Analysis()
    : MODM(static_cast<std::size_t>(kMaxHalfWaves) * kMaxPlates * kStates * kMaxPoints, 0.0f) {}

std::unique_ptr<Analysis> make_analysis() { return std::make_unique<Analysis>(); }

}  // namespace sekcja
