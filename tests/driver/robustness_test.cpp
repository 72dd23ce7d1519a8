// Hostile and extreme decks: whatever DA.TXT holds, the run ends cleanly and
// soon.  The reader either gives a deck that validates or throws DeckError;
// every valid deck either completes or stops with a text of its own; no value
// that is not a finite number reaches the results.  The decks are generated
// from fixed seeds, so a failure is repeatable.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace fs = std::filesystem;

namespace sekcja {
namespace {

// The sanitizer build runs several times slower: fewer random decks there.
#ifdef SEKCJA_SANITIZED
constexpr int kScale = 2;
#else
constexpr int kScale = 1;
#endif

// ---- the reader --------------------------------------------------------------

// One line of a generated deck and what the reader must make of it.
struct Line {
    std::string text;
    bool blank = false;  // passed over
    bool number = true;  // the first item is a number
    float value = 0.0f;  // its value, when it is one
};

class DeckGenerator {
public:
    explicit DeckGenerator(std::uint64_t seed) : rng_(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // A value line: a number in one of the spellings the deck allows, or an
    // item that is not a number, possibly followed by a separator and a remark.
    Line value_line() {
        Line l;
        switch (pick(12)) {
            case 0: {  // an item that is not a number
                static const char* const bad[] = {
                    "nan",  "NaN",   "inf",  "-inf",  "Infinity", "1e",    "1.2.3", "--1",  "1e5x",
                    "0x10", "1_000", "E5",   ".",     "+",        "1e+",   "1D",    "abc",  "1,5e",
                    "5%",   "\x01",  "\xff", "1..2",  "1e5.0",    "+-1",   "\"1\"", "(1)"};
                l.text = bad[pick(sizeof bad / sizeof bad[0])];
                l.number = false;
                // "1,5e" reads as 1: the comma ends the item.
                if (l.text == "1,5e") {
                    l.number = true;
                    l.value = 1.0f;
                }
                break;
            }
            case 1:  // an empty item or a slash: the value stays 0.0
                l.text = pick(2) ? "," : "/";
                l.value = 0.0f;
                break;
            case 2: {  // huge or tiny: overflow to infinity, underflow to zero
                static const char* const ext[] = {"1E40", "-1E40", "1D39", "1E-50", "-1E-46", "1e99999999",
                                                  "1e-99999999", "3.4028236E38", "1.4E-45"};
                l.text = ext[pick(sizeof ext / sizeof ext[0])];
                l.value = static_cast<float>(std::strtod(fix_d(l.text).c_str(), nullptr));
                break;
            }
            case 3: {  // many digits
                std::string digits(static_cast<std::size_t>(1 + pick(300)), '0');
                for (auto& c : digits) c = static_cast<char>('0' + pick(10));
                l.text = (pick(2) ? "0." : "") + digits + (pick(2) ? "E-" + std::to_string(pick(300)) : "");
                l.value = static_cast<float>(std::strtod(l.text.c_str(), nullptr));
                break;
            }
            default: {  // an ordinary value in one of the allowed spellings
                const double v = std::exp(uniform(std::log(1.0E-6), std::log(1.0E9))) * (pick(8) ? 1 : -1);
                char buf[64];
                switch (pick(5)) {
                    case 0: std::snprintf(buf, sizeof buf, "%.0f", v); break;
                    case 1: std::snprintf(buf, sizeof buf, "%.9g", v); break;
                    case 2: std::snprintf(buf, sizeof buf, "%+.6E", v); break;
                    case 3: std::snprintf(buf, sizeof buf, "%.4e", v); break;
                    default: std::snprintf(buf, sizeof buf, "%.3f", v); break;
                }
                l.text = buf;
                if (pick(4) == 0) {  // the Fortran exponent letter
                    auto e = l.text.find_first_of("eE");
                    if (e != std::string::npos) l.text[e] = pick(2) ? 'D' : 'd';
                }
                l.value = static_cast<float>(std::strtod(fix_d(l.text).c_str(), nullptr));
                break;
            }
        }
        if (pick(3) == 0) l.text = std::string(static_cast<std::size_t>(pick(4)), pick(2) ? ' ' : '\t') + l.text;
        if (pick(3) == 0 && l.text != "," && l.text != "/") {
            // A remark after a separator is ignored, however long.
            static const char* const sep[] = {" ", "\t", ",", " , ", "/", "  "};
            std::string remark = pick(2) ? "flange width 1E40 nan" : std::to_string(pick(1000));
            if (pick(10) == 0) remark = std::string(static_cast<std::size_t>(20000 + pick(20000)), 'x');
            l.text += sep[pick(sizeof sep / sizeof sep[0])] + remark;
        }
        return l;
    }

    Line blank_line() {
        Line l;
        l.blank = true;
        l.text = std::string(static_cast<std::size_t>(pick(5)), pick(2) ? ' ' : '\t');
        return l;
    }

    // A whole deck of up to seven values and the lines it was made of.
    std::vector<Line> deck() {
        std::vector<Line> lines;
        const int values = pick(6) == 0 ? pick(8) : 7 + pick(2);  // some decks run short
        for (int v = 0; v < values; ++v) {
            while (pick(6) == 0) lines.push_back(blank_line());
            lines.push_back(value_line());
        }
        return lines;
    }

    // Random bytes, half of them from the deck's own alphabet; or a good
    // deck with a few bytes replaced, inserted or deleted.
    std::string random_bytes() {
        static const char alphabet[] = "0123456789.+-eEdD ,/\t\r\n";
        auto byte = [&] { return pick(2) ? alphabet[pick(sizeof alphabet - 1)] : static_cast<char>(pick(256)); };
        if (pick(2) == 0) {
            std::string s = "100\n200\n300\n1\n2.1E5\n0.3\n235\n";
            for (int k = pick(4); k >= 0; --k) {
                const auto at = static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1));
                switch (pick(3)) {
                    case 0: if (at < s.size()) s[at] = byte(); break;
                    case 1: s.insert(at, 1, byte()); break;
                    default: if (at < s.size()) s.erase(at, 1); break;
                }
            }
            return s;
        }
        std::string s(static_cast<std::size_t>(pick(pick(20) == 0 ? 5000 : 200)), '\0');
        for (auto& c : s) c = byte();
        return s;
    }

private:
    static std::string fix_d(std::string s) {
        for (auto& c : s)
            if (c == 'D' || c == 'd') c = 'E';
        return s;
    }
    std::mt19937_64 rng_;
};

// The values validation lets through are what the analysis relies on.
void expect_valid(const Deck& d) {
    for (float v : {d.A, d.B, d.L, d.H, d.E, d.SIGY}) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(v, 0.0f);
    }
    EXPECT_GT(d.NI, -1.0f);
    EXPECT_LE(d.NI, 0.5f);
}

bool validates(const Deck& d) {
    for (float v : {d.A, d.B, d.L, d.H, d.E, d.SIGY})
        if (!(std::isfinite(v) && v > 0.0f)) return false;
    return d.NI > -1.0f && d.NI <= 0.5f;
}

TEST(HostileDecks, GeneratedDecksReadAsTheirLinesSay) {
    DeckGenerator g(20240611);
    const int n = 4000 / kScale;
    for (int k = 0; k < n; ++k) {
        const std::vector<Line> lines = g.deck();
        const bool crlf = g.pick(3) == 0;
        std::string text;
        for (const Line& l : lines) text += l.text + (crlf ? "\r\n" : "\n");
        if (!text.empty() && g.pick(5) == 0) text.pop_back();  // no end of line after the last one
        if (g.pick(20) == 0) text = "\xEF\xBB\xBF" + text;      // a byte-order mark

        // What the reader must do: the first seven non-blank lines give the
        // values; the first that is not a number, or running out, is an error.
        float expect[7] = {};
        int got = 0;
        int bad_line = 0;  // 1-based line of the first non-number, 0 if none
        for (std::size_t i = 0; i < lines.size() && got < 7; ++i) {
            if (lines[i].blank) continue;
            if (!lines[i].number) {
                bad_line = static_cast<int>(i) + 1;
                break;
            }
            expect[got++] = lines[i].value;
        }
        SCOPED_TRACE("deck " + std::to_string(k) + ":\n" + text.substr(0, 400));
        std::istringstream in(text);
        try {
            const Deck d = read_deck(in, "DA.TXT");
            ASSERT_EQ(got, 7);
            ASSERT_EQ(bad_line, 0);
            const float read[7] = {d.A, d.B, d.L, d.H, d.E, d.NI, d.SIGY};
            for (int i = 0; i < 7; ++i) EXPECT_EQ(read[i], expect[i]) << "value " << i + 1;
            bool ok = true;
            try {
                validate_deck(d, "DA.TXT");
            } catch (const DeckError&) {
                ok = false;
            }
            EXPECT_EQ(ok, validates(d));
            if (ok) expect_valid(d);
        } catch (const DeckError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("DA.TXT: ", 0), 0u) << msg;
            if (bad_line > 0) {
                EXPECT_NE(msg.find("line " + std::to_string(bad_line) + ":"), std::string::npos) << msg;
                EXPECT_NE(msg.find("which is not a number"), std::string::npos) << msg;
            } else {
                EXPECT_LT(got, 7) << msg;
                EXPECT_NE(msg.find(got == 0 ? "no values" : "only " + std::to_string(got)),
                          std::string::npos)
                    << msg;
            }
        }
    }
}

// What a reader makes of a deck: its seven values, or its error message.
template <class Reader>
std::string reading(Reader&& reader) {
    try {
        const Deck d = reader();
        std::string values;
        for (float v : {d.A, d.B, d.L, d.H, d.E, d.NI, d.SIGY}) {
            std::uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            values += std::to_string(b) + " ";
        }
        return values;
    } catch (const DeckError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(HostileDecks, RandomBytesEndInADeckOrADeckError) {
    DeckGenerator g(7);
    const int n = 4000 / kScale;
    int errors = 0, read_ok = 0;
    for (int k = 0; k < n; ++k) {
        const std::string text = g.random_bytes();
        // The executable reads the file's text whole; the stream reader must
        // agree with it value for value and message for message.
        ASSERT_EQ(reading([&text] { return read_deck_text(text, "DA.TXT"); }), reading([&text] {
                      std::istringstream s(text);
                      return read_deck(s, "DA.TXT");
                  })) << "deck " << k;
        std::istringstream in(text);
        try {
            const Deck d = read_deck(in, "DA.TXT");
            ++read_ok;
            validate_deck(d, "DA.TXT");
            expect_valid(d);
        } catch (const DeckError& e) {
            ++errors;
            EXPECT_EQ(std::string(e.what()).rfind("DA.TXT: ", 0), 0u);
        }
    }
    // The mutated good decks make both ends common.
    EXPECT_GT(read_ok, n / 20);
    EXPECT_GT(errors, n / 20);
}

// ---- the analysis ------------------------------------------------------------

struct Outcome {
    bool stopped = false;
    std::string stop;
    std::string wysk;
    std::unique_ptr<Analysis> a;
};

Outcome analyse(const Deck& d) {
    Outcome o;
    o.a = make_analysis();
    std::ostringstream results, console;
    Output out(results, console, (fs::temp_directory_path() / "sekcja-robust-fort.2").string());
    try {
        run_deck(*o.a, out, d);
    } catch (const Stop& s) {
        o.stopped = true;
        o.stop = s.text();
    }
    o.wysk = results.str();
    return o;
}

std::string deck_text(const Deck& d) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "A=%.9g B=%.9g L=%.9g H=%.9g E=%.9g NI=%.9g SIGY=%.9g", d.A, d.B,
                  d.L, d.H, d.E, d.NI, d.SIGY);
    return buf;
}

// How soon a run ends, in counts that are the same on every machine.  A run
// makes one critical-load search (one half-wave number), and its evaluations
// of the characteristic function are most of the run's work.  A full scan of
// the window takes XKON/XKROK = 5.0E5 of them; no deck here may come near
// that (the random decks need 1.6E4 at most).  The moment-ratio loop of the
// limit state goes at most from 1 to 1000 in steps of 1.0E-4, about 9.3E6
// passes in single precision, and must not run on past that.
constexpr long kMaxEvaluations = 100000;
constexpr long kMaxMomentSteps = 10000000;

void expect_clean_end(const Outcome& o) {
    if (o.stopped) {
        EXPECT_FALSE(o.stop.empty());
    }
    for (const char* word : {"nan", "NaN", "inf", "Inf"}) EXPECT_EQ(o.wysk.find(word), std::string::npos) << word;
    EXPECT_GT(o.a->trace.NFZ, 0);
    EXPECT_LE(o.a->trace.NFZ, kMaxEvaluations);
    EXPECT_LE(o.a->trace.MMKR_steps, kMaxMomentSteps);
}

// A thick wall: the pre-buckling shortening of the compressed flange reaches
// 100 % (the stretch factor 1 - omega vanishes) at a load below any buckling
// load of the strip model.  The scan must end below that pole and report no
// critical load, at once, instead of taking the determinant's sign change
// through the pole for one or scanning the whole window.
TEST(ExtremeDecks, ThickWallEndsBelowThePoleWithoutCriticalLoad) {
    const Deck decks[] = {
        {10.0f, 20.0f, 30.0f, 20.0f, 2.1E5f, 0.3f, 235.0f},
        {10.0f, 20.0f, 30.0f, 50.0f, 2.1E5f, 0.3f, 235.0f},
        {1.0f, 1000.0f, 1.0f, 50.0f, 2.1E5f, -0.5f, 235.0f},
    };
    for (const Deck& d : decks) {
        SCOPED_TRACE(deck_text(d));
        const Outcome o = analyse(d);
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.stop, stops::kNoCriticalLoad);
        EXPECT_EQ(o.wysk, "");
        // Only a handful of scan points lie below the pole.
        EXPECT_LT(o.a->trace.NFZ, 20);
    }
}

// The end of the scan window stays strictly below the pole of the stretch
// factor in the arithmetic of the march (the product (EPS0*s)*X in double,
// s the largest relative compressive stress), is the largest single-precision
// value that does, and is XKON where the pole lies beyond it or nothing is
// compressed.
TEST(ExtremeDecks, ScanWindowEndsStrictlyBelowThePole) {
    struct Case {
        float A, B, H, NI;
        bool pole_inside;  // the pole lies below XKON = 1.0E5
    };
    const Case cases[] = {
        {100.0f, 200.0f, 1.0f, 0.3f, true},     // pole near 1.1E4
        {10.0f, 20.0f, 20.0f, 0.3f, true},      // pole near 0.28
        {1.0f, 1000.0f, 50.0f, -0.99f, true},   // pole near 2.1E-5
        {1000.0f, 100.0f, 0.01f, 0.5f, false},  // pole near 9.1E8
        {333.0f, 7.0f, 0.37f, 0.1f, false},     // pole near 9.2E4... beyond the window
        {333.0f, 7.0f, 1.37f, 0.1f, true},
        {3.0f, 7.0f, 2.9f, 0.49f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A);
        auto a = make_analysis();
        build_section(*a, 300.0f, c.A, c.B, c.H, c.H, 2.1E5f, c.NI, 235.0f);
        const float end = scan_end(*a);
        float smax = 0.0f;
        for (int i = 1; i <= a->NR; ++i) smax = std::max({smax, a->SIG1[i], a->SIG2[i]});
        ASSERT_EQ(smax, 1.0f);
        const double es = static_cast<double>(a->EPS0) * static_cast<double>(smax);
        EXPECT_LE(end, a->XKON);
        EXPECT_LT(es * static_cast<double>(end), 1.0);
        EXPECT_GT(end, 0.0f);
        if (c.pole_inside) {
            EXPECT_LT(end, a->XKON);
            EXPECT_GE(es * static_cast<double>(std::nextafter(end, INFINITY)), 1.0);
        } else {
            EXPECT_EQ(end, a->XKON);
        }
    }
    // Nothing compressed: no pole, the whole window.
    auto a = make_analysis();
    build_section(*a, 300.0f, 10.0f, 20.0f, 20.0f, 20.0f, 2.1E5f, 0.3f, 235.0f);
    for (int i = 1; i <= a->NR; ++i) a->SIG1[i] = a->SIG2[i] = -1.0f;
    EXPECT_EQ(scan_end(*a), a->XKON);
}

TEST(ScanEnd, JudgesCompressionOverTheModelledPart) {
    // The half of a plate from 0.5 to 1 under stresses 9 to 1 is compressed
    // at most 5, as check_section and the march see it: the 9 at the edge
    // outside the part moved the end of the scan down to the pole of 9.
    auto a = make_analysis();
    build_section(*a, 30.0f, 10.0f, 20.0f, 2.0f, 2.0f, 2.1E5f, 0.3f, 235.0f);
    for (int i = 1; i <= a->NR; ++i) {
        a->SIG1[i] = 9.0f;
        a->SIG2[i] = 1.0f;
        a->ETA1[i] = 0.5f;
        a->ETA2[i] = 1.0f;
    }
    const float end = scan_end(*a);
    const double es = static_cast<double>(a->EPS0) * 5.0;
    EXPECT_LT(es * static_cast<double>(end), 1.0);
    EXPECT_GE(es * static_cast<double>(std::nextafter(end, INFINITY)), 1.0);
}

// Decks at the edges of the valid range, each through the whole analysis.
TEST(ExtremeDecks, EndCleanlyAndSoon) {
    struct Case {
        Deck d;
        const char* stop;  // the stop text, "" for a complete run
    };
    const Case cases[] = {
        // A vanishing modulus is worked with in the scaled range: the walls
        // buckle long before they yield and the effective width vanishes.
        {{100.0f, 200.0f, 300.0f, 1.0f, 1.0E-30f, 0.3f, 235.0f}, stops::kKapa},
        {{100.0f, 200.0f, 300.0f, 1.0f, 2.1E5f, 0.3f, 1.0E-30f}, stops::kMkrAboveMy},
        {{100.0f, 200.0f, 300.0f, 1.0f, 2.1E5f, 0.5f, 235.0f}, stops::kMkrAboveMy},
        // 1 - NI^2 of about 1.2E-7: a reference strain of 690 puts the pole at 1.4E-3.
        {{100.0f, 200.0f, 300.0f, 1.0f, 2.1E5f, std::nextafter(-1.0f, 0.0f), 235.0f}, stops::kNoCriticalLoad},
        {{1.0f, 1.0f, 1.0f, 1.0f, 2.1E5f, 0.3f, 235.0f}, stops::kMkrAboveMy},
        {{1000.0f, 1000.0f, 1000.0f, 50.0f, 2.1E5f, 0.3f, 235.0f}, stops::kMkrAboveMy},
        {{1.0f, 1000.0f, 100.0f, 0.01f, 2.1E5f, 0.3f, 235.0f}, stops::kKapa},
        {{100.0f, 200.0f, 300.0f, 1.0f, 1.0E12f, 0.3f, 1.0E9f}, ""},
        {{100.0f, 200.0f, 300.0f, 1.0f, 1.0E12f, 0.3f, 3.0E38f}, stops::kKapa},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(deck_text(c.d));
        validate_deck(c.d, "DA.TXT");
        const Outcome o = analyse(c.d);
        expect_clean_end(o);
        EXPECT_EQ(o.stop, c.stop);
    }
}

// Random valid decks: widths 1 to 1000, lengths within a hundred widths
// either way, thickness 0.01 to 50, modulus up to 1.0E12, Poisson's ratio
// over its whole range, yield stress from far below to far above the critical
// stress.  (Lengths far outside the widths put the critical load of the one
// half-wave beyond the search window, whose full scan takes about 5.0E5
// evaluations of the determinant by design.)
TEST(RandomDecks, EveryValidDeckEndsCleanlyAndSoon) {
    std::mt19937_64 rng(424242);
    auto logu = [&rng](double lo, double hi) {
        return static_cast<float>(
            std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng)));
    };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int n = 200 / kScale;
    int complete = 0;
    long total = 0, most = 0;
    for (int k = 0; k < n; ++k) {
        Deck d;
        d.A = pick(8) == 0 ? (pick(2) ? 1.0f : 1000.0f) : logu(1.0, 1000.0);
        d.B = pick(8) == 0 ? (pick(2) ? 1.0f : 1000.0f) : logu(1.0, 1000.0);
        const double wmax = std::max(d.A, d.B), wmin = std::min(d.A, d.B);
        d.L = logu(std::max(wmax / 100.0, 1.0), std::max(wmin * 100.0, wmax / 100.0 * 1.0001));
        d.H = pick(8) == 0 ? (pick(2) ? 0.01f : 50.0f) : logu(0.01, 50.0);
        d.E = pick(10) == 0 ? 1.0E-30f : logu(1.0, 1.0E12);
        d.NI = pick(8) == 0 ? 0.5f : static_cast<float>(std::uniform_real_distribution<double>(-0.999, 0.5)(rng));
        // Yield stress around the critical stress of a long plate, k = 4.
        const double r = static_cast<double>(d.H) / d.A;
        const double sigma = 4.0 * d.E * 9.8696 * r * r / (12.0 * (1.0 - d.NI * d.NI));
        d.SIGY = static_cast<float>(sigma * logu(0.05, 20.0));
        if (!(d.SIGY > 0.0f) || !std::isfinite(d.SIGY)) d.SIGY = d.E * 1.0E-3f;
        SCOPED_TRACE("deck " + std::to_string(k) + ": " + deck_text(d));
        ASSERT_NO_THROW(validate_deck(d, "DA.TXT"));
        const Outcome o = analyse(d);
        expect_clean_end(o);
        if (!o.stopped) ++complete;
        total += o.a->trace.NFZ;
        most = std::max(most, o.a->trace.NFZ);
    }
    std::printf("[ decks ] %d random decks, %d complete, %ld evaluations in all, at most %ld in one\n", n,
                complete, total, most);
    EXPECT_GT(complete, 0);
}

// ---- the program ---------------------------------------------------------------

struct Process {
    int status = -1;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Process run_program(const fs::path& dir) {
    const std::string cmd = "cd '" + dir.string() + "' && '" SEKCJA_BINARY "' > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    Process p;
    p.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    p.err = slurp(dir / "stderr.txt");
    return p;
}

// The built program on hostile decks: it ends with status 0, 1 or 2 (never a
// signal or another status), and says why on standard error whenever it is
// not 0.
TEST(HostileDecks, ProgramEndsWithAKnownStatusAndSaysWhy) {
    const fs::path dir = fs::temp_directory_path() / ("sekcja-robust-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    DeckGenerator g(99);
    std::vector<std::string> decks = {
        "",
        "\n\n\n",
        "100\n200\n300\n1\n2.1E5\n0.3\n",
        "nan\n200\n300\n1\n2.1E5\n0.3\n235\n",
        "100\n200\n300\n1\n1E39\n0.3\n235\n",
        "10\n20\n30\n20\n2.1E5\n0.3\n235\n",           // thick wall: no critical load
        "100\r\n200\r\n300\r\n1\r\n2.1D5\r\n0.3\r\n235\r\n",  // complete run
        std::string(100000, '9'),
    };
    for (int k = 0; k < 4; ++k) decks.push_back(g.random_bytes());
    for (const std::string& text : decks) {
        SCOPED_TRACE(text.substr(0, 80));
        std::ofstream(dir / "DA.TXT", std::ios::binary) << text;
        const Process p = run_program(dir);
        EXPECT_TRUE(p.status == 0 || p.status == 1 || p.status == 2) << p.status;
        if (p.status != 0) {
            EXPECT_FALSE(p.err.empty());
        }
        EXPECT_EQ(slurp(dir / "WYSK.TXT").find("NaN"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sekcja
