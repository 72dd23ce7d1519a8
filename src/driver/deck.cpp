#include "driver/deck.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace sekcja {

namespace {

struct Field {
    const char* name;
    const char* meaning;
    float Deck::*value;
};

// The seven values in the order of the deck.
const Field kFields[] = {
    {"A", "flange width", &Deck::A},
    {"B", "web width", &Deck::B},
    {"L", "length", &Deck::L},
    {"H", "wall thickness", &Deck::H},
    {"E", "Young's modulus", &Deck::E},
    {"NI", "Poisson's ratio", &Deck::NI},
    {"SIGY", "yield stress", &Deck::SIGY},
};

std::string expected(const Field& f) {
    return std::string("expected ") + f.name + " (" + f.meaning + ")";
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_item(char c) { return is_blank(c) || c == ',' || c == '/'; }

// An item as it is shown in a message: at most 40 characters, anything that is
// not printable ASCII shown as '?'.
std::string shown(const std::string& item) {
    std::string s;
    for (std::size_t i = 0; i < item.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(item[i]);
        s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (item.size() > 40) s += "...";
    return s;
}

// Parses one item as a number: optional sign, digits with an optional decimal
// point (at least one digit), optional exponent letter E or D (either case)
// with an optional sign and at least one digit.  The whole item must match.
bool parse_number(const std::string& item, float& out) {
    std::size_t i = 0;
    const std::size_t n = item.size();
    bool negative = false;
    if (i < n && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';

    std::string mantissa;  // digits and the point, as from_chars reads them
    std::size_t digits = 0;
    bool point = false;
    // Position of the decimal point relative to the first significant digit,
    // used only to tell overflow from underflow.
    long lead_int = 0;         // significant digits before the point
    long lead_zeros_frac = 0;  // zeros after the point before the first significant digit
    bool significant = false;
    for (; i < n; ++i) {
        const char c = item[i];
        if (is_digit(c)) {
            ++digits;
            mantissa += c;
            if (c != '0') significant = true;
            if (!point) {
                if (significant) ++lead_int;
            } else if (!significant) {
                ++lead_zeros_frac;
            }
        } else if (c == '.' && !point) {
            point = true;
            mantissa += c;
        } else {
            break;
        }
    }
    if (digits == 0) return false;

    long exponent = 0;
    if (i < n) {
        const char c = item[i];
        if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return false;
        ++i;
        bool exp_negative = false;
        if (i < n && (item[i] == '+' || item[i] == '-')) exp_negative = item[i++] == '-';
        if (i == n) return false;
        for (; i < n; ++i) {
            if (!is_digit(item[i])) return false;
            if (exponent < 100000) exponent = exponent * 10 + (item[i] - '0');
        }
        if (exp_negative) exponent = -exponent;
    }

    if (!significant) {
        out = negative ? -0.0f : 0.0f;
        return true;
    }

    // Straight from the decimal text to single precision, rounded once (going
    // through double first could round twice).
    const std::string text = mantissa + "e" + std::to_string(exponent);
    float value = 0.0f;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ptr != text.data() + text.size() && result.ec == std::errc()) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Decimal exponent of the leading significant digit decides the side.
        const long magnitude = lead_int > 0 ? exponent + lead_int - 1 : exponent - lead_zeros_frac - 1;
        value = magnitude > 0 ? HUGE_VALF : 0.0f;
    } else if (result.ec != std::errc()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

// Reads the first item of a line that is not blank.  A leading comma (an empty
// item) or a slash leaves the value at 0.0.  Returns false with the offending
// item in `item` when the first item is not a number.
bool read_value(const std::string& line, float& value, std::string& item) {
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (line[i] == ',' || line[i] == '/') {
        value = 0.0f;
        return true;
    }
    std::size_t end = i;
    while (end < line.size() && !ends_item(line[end])) ++end;
    item = line.substr(i, end - i);
    return parse_number(item, value);
}

bool is_blank_line(const std::string& line) {
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

std::string format_value(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

Deck read_deck_text(const std::string& text, const std::string& file) {
    // Line by line as a stream's getline would give them: a line feed ends a
    // line, and text after the last line feed is a last line.
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return read_deck_lines(std::move(lines), file);
}

Deck read_deck_lines(std::vector<std::string> lines, const std::string& file) {
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark left by some editors is not part of the first value.
    if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);

    Deck deck;
    std::size_t next = 0;  // index of the next line to read
    int count = 0;
    for (const Field& f : kFields) {
        while (next < lines.size() && is_blank_line(lines[next])) ++next;
        if (next == lines.size()) {
            std::string held = count == 0   ? std::string("no values")
                               : count == 1 ? std::string("only 1 value")
                                            : "only " + std::to_string(count) + " values";
            const std::string where = lines.empty() ? std::string(": the file is empty: ")
                                                    : ": ended after line " +
                                                          std::to_string(lines.size()) + ": ";
            throw DeckError(file + where + expected(f) + ", the deck holds " + held);
        }
        std::string item;
        float value = 0.0f;
        if (!read_value(lines[next], value, item)) {
            throw DeckError(file + ": line " + std::to_string(next + 1) + ": " + expected(f) +
                            ", found \"" + shown(item) + "\", which is not a number");
        }
        deck.*f.value = value;
        ++count;
        ++next;
    }
    return deck;
}

void validate_deck(const Deck& deck, const std::string& file) {
    for (const Field& f : kFields) {
        const float v = deck.*f.value;
        const std::string head = file + ": " + f.name + " (" + f.meaning + ") = " + format_value(v);
        if (f.value == &Deck::NI) {
            if (!(v > -1.0f && v <= 0.5f)) throw DeckError(head + " must satisfy -1 < NI <= 0.5");
        } else if (std::isinf(v)) {
            throw DeckError(head + " must be a finite positive number");
        } else if (!(v > 0.0f)) {
            throw DeckError(head + " must be a positive number");
        }
    }
}

}  // namespace sekcja
