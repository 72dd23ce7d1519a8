// libFuzzer target for the deck reader: any byte string fed as DA.TXT must
// either give a deck whose seven values pass validation or end in DeckError
// with a message; nothing else may happen (no crash, no other exception, no
// undefined behaviour, no value that validation lets through unchecked).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "driver/deck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    sekcja::Deck d;
    try {
        d = sekcja::read_deck(in, "DA.TXT");
        sekcja::validate_deck(d, "DA.TXT");
    } catch (const sekcja::DeckError& e) {
        if (std::string(e.what()).find("DA.TXT") != 0) std::abort();
        return 0;
    }
    // What validation promises the analysis.
    for (float v : {d.A, d.B, d.L, d.H, d.E, d.SIGY})
        if (!(std::isfinite(v) && v > 0.0f)) std::abort();
    if (!(d.NI > -1.0f && d.NI <= 0.5f)) std::abort();
    return 0;
}
