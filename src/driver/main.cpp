// sekcja: one thin-walled box column in bending, from the deck DA.TXT in the
// current directory to the results file WYSK.TXT.
//
// Exit status: 0 complete run, 1 analysis stopped, 2 the run could not start
// (usage, deck or file error).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <system_error>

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

int fail(const std::string& message, int status) {
    std::cerr << "sekcja: " << message << '\n';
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
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(kResultsFile, ec);
    if (ec || st.type() != std::filesystem::file_type::regular) return;
    if (std::filesystem::hard_link_count(kResultsFile, ec) != 1 || ec) return;
    std::filesystem::remove(kResultsFile, ec);
}

int run() {
    std::ifstream deck_in(kDeckFile);
    if (!deck_in.is_open()) {
        std::error_code ec;
        if (!std::filesystem::exists(kDeckFile, ec))
            return fail(std::string(kDeckFile) + ": deck not found in the current directory",
                        kNotStarted);
        return fail(std::string(kDeckFile) + ": cannot be opened", kNotStarted);
    }

    // Emptied before anything is read, so no results of an earlier run remain.
    replace_results_file();
    std::ofstream wysk(kResultsFile, std::ios::binary | std::ios::trunc);
    if (!wysk.is_open()) return fail(std::string(kResultsFile) + ": cannot be written", kNotStarted);

    // The results written so far must reach the file whichever way the run ends.
    auto finish = [&wysk](int status) {
        wysk.flush();
        if (!wysk) return fail(std::string(kResultsFile) + ": writing failed", kStopped);
        return status;
    };

    sekcja::Deck deck;
    try {
        deck = sekcja::read_deck(deck_in, kDeckFile);
        sekcja::validate_deck(deck, kDeckFile);
    } catch (const sekcja::DeckError& e) {
        fail(e.what(), kNotStarted);
        return finish(kNotStarted);
    }

    const char* fort2 = std::getenv("FORT2");
    const std::string warning_path = (fort2 != nullptr && *fort2 != '\0') ? fort2 : "fort.2";

    try {
        auto a = sekcja::make_analysis();
        sekcja::Output out(wysk, std::cout, warning_path);
        sekcja::run_deck(*a, out, deck);
    } catch (const sekcja::Stop& stop) {
        std::cout.flush();
        if (!stop.text().empty()) std::cerr << stop.text() << '\n';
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
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kHelp;
        return kComplete;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "sekcja " SEKCJA_VERSION "\n";
        return kComplete;
    }
    if (argc > 1) {
        std::cerr << "sekcja: unexpected argument '" << argv[1] << "'\n"
                  << "Usage: sekcja [--help | --version]  (run it with no argument in the folder "
                     "that holds DA.TXT)\n";
        return kNotStarted;
    }
    return run();
}
