/*
 * Tests how read_deck turns deck text into the seven single-precision fields of a Deck and how
 * validate_deck judges their ranges. read wraps a string in a stream for read_deck, and read_error
 * and validate_error turn a thrown DeckError into its message, so each case compares whole
 * strings, with "" meaning no error. DeckRecord cases cover the parsing of the first item on each
 * line, layout variants, and messages naming file, line, expected value and found item.
 * DeckValidation cases change one field of a good deck at a time and check the range message.
 */
#include "driver/deck.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

namespace sekcja {
namespace {

// The default name "DA.TXT" is the prefix every expected message below begins with.
Deck read(const std::string& text, const std::string& file = "DA.TXT") {
    std::istringstream in(text);
    return read_deck(in, file);
}

// The message of the DeckError that reading `text` throws, or "" if none.
std::string read_error(const std::string& text) {
    try {
        read(text);
    } catch (const DeckError& e) {
        return e.what();
    }
    return "";
}

// Returns "" when validate_deck returns normally; exceptions other than DeckError pass through to
// the test.
std::string validate_error(const Deck& d, const std::string& file = "DA.TXT") {
    try {
        validate_deck(d, file);
    } catch (const DeckError& e) {
        return e.what();
    }
    return "";
}

// The six lines that follow the first value of a good deck.
const std::string kRest = "100\n1000\n2\n210000\n0.3\n235\n";

// How the first line of a deck is read into A.
struct FirstLine {
    const char* line;
    float A;
};

TEST(DeckRecord, FirstItemOfTheLineIsTheValue) {
    // Only the first line varies; appending kRest completes the deck, and checking B and SIGY
    // shows that whatever follows on line one is never taken as the next value. In the last case
    // the long mantissa is 1E-51, and the exponent 60 must scale it to exactly 1E9.
    const FirstLine cases[] = {
        {"200", 200.0f},
        {"200.", 200.0f},
        {".5", 0.5f},
        {"+.5", 0.5f},
        {"-3", -3.0f},
        {"0.3", 0.3f},
        {"2.1E5", 210000.0f},
        {"2.1e5", 210000.0f},
        {"2.1D5", 210000.0f},
        {"2.1d5", 210000.0f},
        {"2.1e+05", 210000.0f},
        {"2.1D+5", 210000.0f},
        {"21E-1", 2.1f},
        {"-2.5d-1", -0.25f},
        {"5.E2", 500.0f},
        // Remarks and further numbers after a separator are ignored.
        {"200 flange width", 200.0f},
        {"200,300", 200.0f},
        {"200 , remark", 200.0f},
        {"\t 200\t300 400", 200.0f},
        {"   200   ", 200.0f},
        // Empty item and slash leave the value at zero.
        {",", 0.0f},
        {"  , 200", 0.0f},
        {"/", 0.0f},
        {" / 200", 0.0f},
        // A slash right after a number ends the item.
        {"200/", 200.0f},
        {"200/300", 200.0f},
        // Rounded to single precision; beyond it an infinity, below it zero.
        {"3.4028235E38", FLT_MAX},
        {"3.4028236E38", INFINITY},
        {"1E40", INFINITY},
        {"-1D40", -INFINITY},
        {"1E99999999999", INFINITY},
        {"1E-50", 0.0f},
        {"0.000000000000000000000000000000000000000000000000001E60", 1.0e9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without kRest the deck would end after one value and read would throw instead of
        // returning.
        const Deck d = read(std::string(c.line) + "\n" + kRest);
        EXPECT_EQ(d.A, c.A);
        EXPECT_EQ(d.B, 100.0f);  // the next value comes from the next line
        EXPECT_EQ(d.SIGY, 235.0f);
    }
}

TEST(DeckRecord, AllSevenValuesInOrder) {
    // Successive value lines fill A, B, L, H, E, NI, SIGY in that order.
    const Deck d = read("200\n100\n1000\n2\n2.1E5\n0.3\n235\n");
    EXPECT_EQ(d.A, 200.0f);
    EXPECT_EQ(d.B, 100.0f);
    EXPECT_EQ(d.L, 1000.0f);
    EXPECT_EQ(d.H, 2.0f);
    EXPECT_EQ(d.E, 210000.0f);
    EXPECT_EQ(d.NI, 0.3f);
    EXPECT_EQ(d.SIGY, 235.0f);
}

// Compares every field with exact equality, so a variant must reproduce each float bit for bit.
void expect_same(const Deck& a, const Deck& b) {
    EXPECT_EQ(a.A, b.A);
    EXPECT_EQ(a.B, b.B);
    EXPECT_EQ(a.L, b.L);
    EXPECT_EQ(a.H, b.H);
    EXPECT_EQ(a.E, b.E);
    EXPECT_EQ(a.NI, b.NI);
    EXPECT_EQ(a.SIGY, b.SIGY);
}

TEST(DeckRecord, LayoutVariantsReadAlike) {
    const Deck plain = read("200\n100\n1000\n2\n210000\n0.3\n235\n");
    // Each variant holds the same seven values as plain, so any extra blank line, remark, CR or
    // leading mark must be skipped without shifting a value into the wrong field.
    const char* variants[] = {
        // blank, space-only and tab-only lines between the values
        "\n200\n\n   \n100\n\t\n1000\n2\n \t \n210000\n0.3\n\n235\n\n",
        // remarks after every value
        "200 A flange width\n100, B web width\n1000 L\n2 H mm\n2.1D5 E MPa\n0.3,NI\n235 / SIGY\n",
        // CR LF line ends, including blank lines, and no final line end
        "200\r\n\r\n  \r\n100\r\n1000\r\n2\r\n210000\r\n0.3\r\n235",
        // a byte-order mark before the first value
        "\xEF\xBB\xBF" "200\n100\n1000\n2\n210000\n0.3\n235\n",
    };
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        expect_same(read(text), plain);
    }
}

TEST(DeckRecord, DecimalTextIsRoundedOnceToSinglePrecision) {
    // Just above the midpoint between 1 and the next float: rounded through
    // double it would land on the midpoint and tie to 1.0.
    const Deck d = read("1.0000000596046448\n2\n3\n4\n5\n0.3\n7\n");
    // The float after 1.0 is 1 + 2^-23, and the midpoint is 1 + 2^-24 = 1.000000059604644775...
    // The text lies about 2.5e-17 above it, closer than half a double step, so a double rounds to
    // the midpoint exactly and then ties to even 1.0. A single rounding gives the upper float.
    EXPECT_EQ(d.A, std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(d.NI, 0.3f);
}

TEST(DeckRecord, CrLfReadsExactlyAsLf) {
    const std::string lf = "\n200 flange\n\n100,web\n  \n/\n2\n2.1E5\n0.3\n235 end\n";
    std::string crlf;
    // Each LF becomes CR LF, including those of the blank and space-only lines.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expect_same(read(crlf), read(lf));
    // The "/" line is the third value line, so it counts as a value of zero for L rather than
    // being skipped like a blank line.
    EXPECT_EQ(read(crlf).L, 0.0f);
}

struct BadDeck {
    const char* text;
    const char* message;  // the whole message
};

TEST(DeckRecord, ErrorsNameLineValueAndItem) {
    // Only the first item of a line is read, so seven values on one line, separated by spaces or
    // commas, leave the deck one value long. Trailing blank lines raise the "ended after" line
    // count without adding values. The count is worded "no values", "1 value" or "N values", and a
    // file with no lines at all gets its own wording.
    const BadDeck cases[] = {
        {"200\n100\n1000\n2mm\n210000\n0.3\n235\n",
         "DA.TXT: line 4: expected H (wall thickness), found \"2mm\", which is not a number"},
        {"200\n100\n1000\n2\n210000\n0.3\n",
         "DA.TXT: ended after line 6: expected SIGY (yield stress), the deck holds only 6 values"},
        {"200\n100\n1000\n2\n210000\n0.3\n\n  \n",
         "DA.TXT: ended after line 8: expected SIGY (yield stress), the deck holds only 6 values"},
        {"200 100 1000 2 210000 0.3 235\n",
         "DA.TXT: ended after line 1: expected B (web width), the deck holds only 1 value"},
        {"200,100,1000,2,210000,0.3,235\r\n",
         "DA.TXT: ended after line 1: expected B (web width), the deck holds only 1 value"},
        {"\n \n", "DA.TXT: ended after line 2: expected A (flange width), the deck holds no values"},
        {"", "DA.TXT: the file is empty: expected A (flange width), the deck holds no values"},
        {"\n\n  flange 200\n",
         "DA.TXT: line 3: expected A (flange width), found \"flange\", which is not a number"},
        {"200\n100\n1000\n2\n210000\nnu=0.3\n235\n",
         "DA.TXT: line 6: expected NI (Poisson's ratio), found \"nu=0.3\", which is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_error(c.text), c.message);
    }
}

TEST(DeckRecord, ItemsThatAreNotNumbers) {
    const char* items[] = {"200mm", "2.1E5MPa", "nan",   "NaN", "inf", "-Infinity", "E5",
                           "1E",    "1E+",      "1.2.3", "--1", "+",   ".",         "0x10",
                           "1e5.0", "3*200",    "1d",    "'200'", "1+5"};
    for (const char* item : items) {
        SCOPED_TRACE(item);
        // The trailing " remark" shows that the reported item stops at the first separator while
        // the whole bad token is quoted.
        EXPECT_EQ(read_error(std::string(item) + " remark\n" + kRest),
                  std::string("DA.TXT: line 1: expected A (flange width), found \"") + item +
                      "\", which is not a number");
    }
}

TEST(DeckRecord, MessageNamesTheGivenFile) {
    try {
        read("x\n", "deck.txt");
        FAIL() << "no DeckError";
    } catch (const DeckError& e) {
        // An rfind starting at position 0 returns 0 only when the message begins with the given
        // file name.
        EXPECT_EQ(std::string(e.what()).rfind("deck.txt: line 1:", 0), 0u) << e.what();
    }
}

TEST(DeckValidation, RejectsMeaninglessValues) {
    const Deck good = read("200\n100\n1000\n2\n210000\n0.3\n235\n");
    EXPECT_EQ(validate_error(good), "");

    struct Case {
        float Deck::*field;
        float value;
        const char* message;  // "" when the value is accepted
    };
    const Case cases[] = {
        {&Deck::A, 0.0f, "DA.TXT: A (flange width) = 0 must be a positive number"},
        {&Deck::B, -100.0f, "DA.TXT: B (web width) = -100 must be a positive number"},
        {&Deck::L, INFINITY, "DA.TXT: L (length) = inf must be a finite positive number"},
        {&Deck::H, 0.0f, "DA.TXT: H (wall thickness) = 0 must be a positive number"},
        {&Deck::H, -0.0f, "DA.TXT: H (wall thickness) = -0 must be a positive number"},
        {&Deck::E, -INFINITY, "DA.TXT: E (Young's modulus) = -inf must be a finite positive number"},
        {&Deck::SIGY, NAN, "DA.TXT: SIGY (yield stress) = nan must be a positive number"},
        {&Deck::H, 1.0e-30f, ""},
        {&Deck::E, FLT_MAX, ""},
        {&Deck::NI, 0.5f, ""},
        {&Deck::NI, 0.0f, ""},
        {&Deck::NI, -0.99f, ""},
        {&Deck::NI, -1.0f, "DA.TXT: NI (Poisson's ratio) = -1 must satisfy -1 < NI <= 0.5"},
        {&Deck::NI, 0.6f, "DA.TXT: NI (Poisson's ratio) = 0.6 must satisfy -1 < NI <= 0.5"},
        {&Deck::NI, 0.50000006f,
         "DA.TXT: NI (Poisson's ratio) = 0.50000006 must satisfy -1 < NI <= 0.5"},
        {&Deck::NI, INFINITY, "DA.TXT: NI (Poisson's ratio) = inf must satisfy -1 < NI <= 0.5"},
        {&Deck::NI, NAN, "DA.TXT: NI (Poisson's ratio) = nan must satisfy -1 < NI <= 0.5"},
    };
    for (const auto& c : cases) {
        Deck d = good;
        // Only one field differs from the good deck, so any message must come from that field.
        // Zero and -0 fail as not positive. Infinities of L and E fail as not finite. NI must lie
        // in (-1, 0.5], so 0.50000006, the float just above 0.5, is rejected and printed with
        // enough digits to differ from 0.5.
        d.*c.field = c.value;
        SCOPED_TRACE(c.message);
        EXPECT_EQ(validate_error(d), c.message);
    }
}

TEST(DeckValidation, OverflowingValueIsRejectedByName) {
    // Reading 1E40 yields infinity rather than a read error, so the overflow is caught only here,
    // under E's name.
    const Deck d = read("200\n100\n1000\n2\n1E40\n0.3\n235\n");
    EXPECT_EQ(validate_error(d, "DA.TXT"),
              "DA.TXT: E (Young's modulus) = inf must be a finite positive number");
}

TEST(DeckValidation, FirstBadValueInDeckOrderIsReported) {
    // B and H are both zero, but only B is named, so validation reports the first bad value in
    // deck order and does not go on to H.
    const Deck d = read("200\n0\n1000\n0\n210000\n0.3\n235\n");
    EXPECT_EQ(validate_error(d), "DA.TXT: B (web width) = 0 must be a positive number");
}

}  // namespace
}  // namespace sekcja
