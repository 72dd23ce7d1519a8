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
    "Usage: sekcja [--help | --version]\n"
    "\n"
    "Analyses one thin-walled box column in bending: critical stress, post-buckling\n"
    "stiffness, limit state by effective width and the path of the plastic folding\n"
    "mechanism.  Run it without arguments in the folder that holds the deck.\n"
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

int run() {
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
        sekcja::run_deck(*a, out, deck);
    } catch (const sekcja::Stop& stop) {
        std::fflush(stdout);
        if (!stop.text().empty()) put(stderr, stop.text() + "\n");
        return finish(kStopped);
    } catch (const std::bad_alloc&) {
        fail("not enough memory for the analysis", kStopped);
        return finish(kStopped);
    } catch (const std::exception& e) {
        fail(std::string("internal error: ") + e.what(), kStopped);
        return finish(kStopped);
    }
    return finish(kComplete);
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
    if (argc > 1) {
        put(stderr, std::string("sekcja: unexpected argument '") + argv[1] + "'\n" +
                        "Usage: sekcja [--help | --version]  (run it with no argument in the folder "
                        "that holds DA.TXT)\n");
        return kNotStarted;
    }
    return run();
}
