// The input deck DA.TXT: seven values, one per line, free format.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sekcja {

struct Deck {
    float A = 0.0f;     // flange width
    float B = 0.0f;     // web width
    float L = 0.0f;     // column length
    float H = 0.0f;     // wall thickness
    float E = 0.0f;     // Young's modulus
    float NI = 0.0f;    // Poisson's ratio
    float SIGY = 0.0f;  // yield stress
};

// A deck that cannot be read or holds a meaningless value.  The message names
// the file, the line and the value expected.
class DeckError : public std::runtime_error {
public:
    explicit DeckError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the seven values by the deck's record rules from the lines of the
// deck (without their line feeds).  `file` names the deck in messages.
// Throws DeckError.
Deck read_deck_lines(std::vector<std::string> lines, const std::string& file);

// The same from the whole text of the deck, split into lines at line feeds.
Deck read_deck_text(const std::string& text, const std::string& file);

// The same from a stream, read to its end.
inline Deck read_deck(std::istream& in, const std::string& file) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (in.bad()) throw DeckError(file + ": cannot be read");
    return read_deck_lines(std::move(lines), file);
}

// Rejects values that make the analysis meaningless: a width, length,
// thickness, modulus or yield stress that is not a positive finite number, a
// Poisson's ratio outside -1 < NI <= 0.5.  Throws DeckError.
void validate_deck(const Deck& deck, const std::string& file);

}  // namespace sekcja
