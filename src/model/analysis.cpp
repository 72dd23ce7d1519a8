#include "model/analysis.hpp"

namespace sekcja {

// Default-initialised (no parentheses): the storage is already zero, and
// value-initialisation would write every byte of it again.
std::unique_ptr<Analysis> make_analysis() { return std::unique_ptr<Analysis>(new Analysis); }

}  // namespace sekcja
