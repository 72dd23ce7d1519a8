// sekcja: one thin-walled box column in bending, from the deck DA.TXT in the
// current directory to the results file WYSK.TXT.
//
// Exit status: 0 complete run, 1 analysis stopped, 2 the run could not start
// (usage, deck or file error).

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

#ifndef SEKCJA_VERSION
#define SEKCJA_VERSION "unknown"
#endif

namespace {

constexpr int kComplete = 0;
constexpr int kStopped = 1;
constexpr int kNotStarted = 2;

const char* const kDeckFile = "DA.TXT";
const char* const kResultsFile = "WYSK.TXT";

const char* const kHelp =
    "Usage: sekcja [--half-waves FIRST:LAST[:STEP]] | --help | --version\n"
    "\n"
    "Analyses one thin-walled box column in bending: critical stress, post-buckling\n"
    "stiffness, limit state by effective width and the path of the plastic folding\n"
    "mechanism.  Run it in the folder that holds the deck.\n"
    "\n"
    "  --half-waves FIRST:LAST[:STEP]\n"
    "                 search the critical stress over these numbers of half-waves\n"
    "                 along the length (1 <= FIRST <= LAST <= 50, STEP >= 1) and\n"
    "                 analyse the mode of the lowest; the default 1:1 assumes one\n"
    "                 half-wave over the length, and a note on standard error\n"
    "                 tells when more half-waves buckle at a lower stress\n"
    "\n"
    "Reads  DA.TXT    seven values, each on its own line, in this order:\n"
    "                 A     flange width\n"
    "                 B     web width\n"
    "                 L     length\n"
    "                 H     wall thickness\n"
    "                 E     Young's modulus\n"
    "                 NI    Poisson's ratio (-1 < NI <= 0.5)\n"
    "                 SIGY  yield stress\n"
    "                 Units are free but must be consistent (e.g. mm and MPa).\n"
    "                 Anything after the first number on a line is ignored.\n"
    "\n"
    "Writes WYSK.TXT  the results (replaced on every run)\n"
    "       fort.2    a warning on too many integration points, only when it\n"
    "                 occurs (the environment variable FORT2 names another file)\n"
    "\n"
    "Exit status: 0 complete run, 1 analysis stopped (its message is on standard\n"
    "error), 2 usage, deck or file error.\n";

// The executable works with C streams only: a C++ stream would construct the
// classic locale with all its facets at start-up, a noticeable part of the
// wall time of a run that takes a few milliseconds.

void put(std::FILE* f, const std::string& text) { std::fwrite(text.data(), 1, text.size(), f); }

int fail(const std::string& message, int status) {
    put(stderr, "sekcja: " + message + "\n");
    return status;
}

// An earlier results file that is a plain file of its own is removed rather
// than truncated: ext4 forces the blocks of a file truncated to zero length out
// to disk (its safeguard for files rewritten in place), which costs about as
// much as a whole analysis, while a new file costs nothing of the kind.  A
// symbolic link, or a file with other hard links, is truncated and written
// through as before.  If the removal fails, the truncating open below still
// empties the file.
void replace_results_file() {
    struct stat st;
    if (::lstat(kResultsFile, &st) != 0) return;
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) ::unlink(kResultsFile);
}

// The rest of an open file, or false on a read error (a directory, an I/O
// error).
bool read_rest(std::FILE* f, std::string& text) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return !std::ferror(f);
}

// "FIRST:LAST[:STEP]" of --half-waves, or false.
bool parse_half_waves(const char* text, sekcja::HalfWaveRange& hw) {
    long v[3] = {0, 0, 1};
    int n = 0;
    const char* c = text;
    for (;;) {
        if (n == 3 || !(*c >= '0' && *c <= '9')) return false;
        long x = 0;
        while (*c >= '0' && *c <= '9') {
            x = x * 10 + (*c - '0');
            if (x > 1000000) return false;
            ++c;
        }
        v[n++] = x;
        if (*c == '\0') break;
        if (*c != ':') return false;
        ++c;
    }
    if (n < 2) return false;
    const sekcja::HalfWaveRange range{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
    try {
        sekcja::check_half_waves(range);  // the rule every caller shares
    } catch (const sekcja::SectionError&) {
        return false;
    }
    hw = range;
    return true;
}

std::string stress_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(v));
    return buf;
}

// The user is told which mode the analysis followed, and when the member,
// with more half-waves over its length, buckles below the one-half-wave value.
void report_half_waves(const sekcja::Outcome& o, bool asked) {
    if (!o.buckling) return;
    const sekcja::BucklingResult& b = *o.buckling;
    if (asked) {
        put(stderr, "sekcja: governing mode: " + std::to_string(b.half_waves) + " half-wave" +
                        (b.half_waves == 1 ? "" : "s") + " over L, critical stress " +
                        stress_text(*b.critical_stress) + "\n");
        return;
    }
    if (!o.member || o.member->half_waves == b.half_waves) return;
    const sekcja::MemberResult& m = *o.member;
    const std::string n = std::to_string(m.half_waves);
    if (m.capped)
        put(stderr, "sekcja: note: this column buckles at " + stress_text(*m.critical_stress) + " in " + n +
                        " half-waves over L (one half-wave: " + stress_text(*b.critical_stress) +
                        "), and the critical stress was still falling there: the member's value is "
                        "lower still; run with --half-waves 1:" + n + " to analyse that mode\n");
    else
        put(stderr, "sekcja: note: in " + n + " half-waves over L this column buckles at " +
                        stress_text(*m.critical_stress) + " (one half-wave: " + stress_text(*b.critical_stress) +
                        "); run with --half-waves 1:" + n + " to analyse that mode\n");
}

// The count found a critical load below the one the scan refined: the scan
// stepped over two roots closer than its step.  The results file stays the
// scan's.
void report_passed_over(const sekcja::Outcome& o) {
    if (!o.buckling) return;
    for (const sekcja::PassedOver& p : o.buckling->passed_over) {
        const std::string n = std::to_string(p.half_waves);
        put(stderr, "sekcja: note: the search passed over a lower critical load in " + n + " half-wave" +
                        (p.half_waves == 1 ? "" : "s") + " over L: " + stress_text(*p.critical_stress) +
                        " (the results file gives the one it found)\n");
    }
}

int run(const sekcja::HalfWaveRange& hw, bool asked) {
    errno = 0;
    std::FILE* deck_in = std::fopen(kDeckFile, "rb");
    if (deck_in == nullptr) {
        if (errno == ENOENT)
            return fail(std::string(kDeckFile) + ": deck not found in the current directory",
                        kNotStarted);
        return fail(std::string(kDeckFile) + ": cannot be opened", kNotStarted);
    }

    // Emptied before anything is read, so no results of an earlier run remain.
    replace_results_file();
    std::FILE* wysk = std::fopen(kResultsFile, "wb");
    if (wysk == nullptr) {
        std::fclose(deck_in);
        return fail(std::string(kResultsFile) + ": cannot be written", kNotStarted);
    }

    // The results written so far must reach the file whichever way the run ends.
    auto finish = [wysk](int status) {
        const bool written = std::fflush(wysk) == 0 && !std::ferror(wysk);
        const bool closed = std::fclose(wysk) == 0;
        if (!written || !closed) return fail(std::string(kResultsFile) + ": writing failed", kStopped);
        return status;
    };

    std::string deck_text;
    const bool read = read_rest(deck_in, deck_text);
    std::fclose(deck_in);
    if (!read) {
        fail(std::string(kDeckFile) + ": cannot be read", kNotStarted);
        return finish(kNotStarted);
    }

    sekcja::Deck deck;
    try {
        deck = sekcja::read_deck_text(deck_text, kDeckFile);
        sekcja::validate_deck(deck, kDeckFile);
    } catch (const sekcja::DeckError& e) {
        fail(e.what(), kNotStarted);
        return finish(kNotStarted);
    }

    const char* fort2 = std::getenv("FORT2");
    const std::string warning_path = (fort2 != nullptr && *fort2 != '\0') ? fort2 : "fort.2";

    sekcja::FileSink results(wysk);
    sekcja::FileSink console(stdout);
    try {
        auto a = sekcja::make_analysis();
        sekcja::Output out(results, console, warning_path);
        const sekcja::Outcome o = sekcja::analyse_column(*a, out, deck, hw, !asked);
        std::fflush(stdout);
        if (o.stopped && !o.stop.empty()) put(stderr, o.stop + "\n");
        report_passed_over(o);
        report_half_waves(o, asked);
        return finish(o.stopped ? kStopped : kComplete);
    } catch (const std::bad_alloc&) {
        fail("not enough memory for the analysis", kStopped);
        return finish(kStopped);
    } catch (const std::exception& e) {
        fail(std::string("internal error: ") + e.what(), kStopped);
        return finish(kStopped);
    }
}

int usage_error(const std::string& message) {
    put(stderr, "sekcja: " + message + "\n" +
                    "Usage: sekcja [--half-waves FIRST:LAST[:STEP]]  (run it in the folder that holds DA.TXT; "
                    "sekcja --help tells more)\n");
    return kNotStarted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return kComplete;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("sekcja " SEKCJA_VERSION "\n", stdout);
        return kComplete;
    }
    sekcja::HalfWaveRange hw;
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        if (std::strcmp(arg, "--half-waves") == 0) {
            if (i + 1 >= argc) return usage_error("--half-waves needs a value FIRST:LAST[:STEP]");
            value = argv[++i];
        } else if (std::strncmp(arg, "--half-waves=", 13) == 0) {
            value = arg + 13;
        } else {
            return usage_error(std::string("unexpected argument '") + arg + "'");
        }
        if (asked) return usage_error("--half-waves given twice");
        if (!parse_half_waves(value, hw))
            return usage_error(std::string("--half-waves '") + value +
                               "': expected FIRST:LAST[:STEP], whole numbers with 1 <= FIRST <= LAST <= 50 "
                               "and STEP >= 1");
        asked = true;
    }
    return run(hw, asked);
}
