// libFuzzer target for the deck reader: any byte string fed as DA.TXT must
// either give a deck whose seven values pass validation or end in DeckError
// with a message; nothing else may happen (no crash, no other exception, no
// undefined behaviour, no value that validation lets through unchecked).  The
// whole-text reader of the executable and the stream reader must agree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "driver/deck.hpp"

namespace {

// The seven values as bits, or the error message.
std::string outcome(const std::string& text, bool whole) {
    try {
        std::istringstream in(text);
        const sekcja::Deck d = whole ? sekcja::read_deck_text(text, "DA.TXT") : sekcja::read_deck(in, "DA.TXT");
        std::string s;
        for (float v : {d.A, d.B, d.L, d.H, d.E, d.NI, d.SIGY}) {
            std::uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            s += std::to_string(b) + " ";
        }
        return s;
    } catch (const sekcja::DeckError& e) {
        return std::string("error ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (outcome(text, true) != outcome(text, false)) std::abort();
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
