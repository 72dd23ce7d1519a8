// Whole decks: the results file byte for byte, the stop texts, the values
// inside the analysis, and the program as an engineer runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace fs = std::filesystem;

namespace sekcja {
namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

struct DeckRun {
    std::unique_ptr<Analysis> a = make_analysis();
    std::string wysk, console, stop;
    bool stopped = false;
};

DeckRun run_folder(const fs::path& dir) {
    DeckRun r;
    std::ifstream in(dir / "DA.TXT", std::ios::binary);
    const Deck deck = read_deck(in, "DA.TXT");
    validate_deck(deck, "DA.TXT");
    std::ostringstream results, console;
    Output out(results, console, (fs::temp_directory_path() / "sekcja-test-fort.2").string());
    try {
        run_deck(*r.a, out, deck);
    } catch (const Stop& s) {
        r.stopped = true;
        r.stop = s.text();
    }
    r.wysk = results.str();
    r.console = console.str();
    return r;
}

std::vector<fs::path> folders(const char* sub) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(SEKCJA_TEST_DATA) / sub))
        if (e.is_directory()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Decks computed by an independent implementation of the same method.
TEST(ReferenceDecks, ResultsFileAndStopTextAgreeExactly) {
    const auto dirs = folders("reference");
    ASSERT_EQ(dirs.size(), 4u);
    for (const auto& dir : dirs) {
        SCOPED_TRACE(dir.filename().string());
        const DeckRun r = run_folder(dir);
        EXPECT_EQ(r.wysk, slurp(dir / "expected-WYSK.TXT"));
        const std::string expected_stop = first_line(slurp(dir / "expected-stderr.txt"));
        if (!expected_stop.empty()) {
            EXPECT_TRUE(r.stopped);
            EXPECT_EQ(r.stop, expected_stop);
        } else if (r.stopped) {
            // The reference ends this deck without a word; this program names why.
            EXPECT_EQ(r.stop, stops::kMkrAboveMy);
        }
    }
}

std::map<std::string, double> read_values(const fs::path& p) {
    std::map<std::string, double> v;
    std::ifstream in(p);
    std::string key;
    std::string value;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        if (ls >> key >> value && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-'))
            v[key] = std::strtod(value.c_str(), nullptr);
    }
    return v;
}

TEST(ReferenceDecks, ValuesInsideTheAnalysisAgree) {
    for (const auto& dir : folders("reference")) {
        SCOPED_TRACE(dir.filename().string());
        const auto ref = read_values(dir / "intermediate.txt");
        const DeckRun r = run_folder(dir);
        const Analysis& a = *r.a;
        // Single-precision values to the bit (ten printed digits pin a float).
        auto single = [&](const char* key, float mine) {
            if (!ref.count(key)) return;
            EXPECT_EQ(mine, static_cast<float>(ref.at(key))) << key;
        };
        auto dbl = [&](const char* key, double mine, double rel) {
            if (!ref.count(key)) return;
            EXPECT_NEAR(mine, ref.at(key), std::fabs(ref.at(key)) * rel) << key;
        };
        auto count = [&](const char* key, long mine) {
            if (!ref.count(key)) return;
            EXPECT_EQ(mine, static_cast<long>(ref.at(key))) << key;
        };
        single("EPS0", a.EPS0);
        single("G", a.G[1][1]);
        single("NI21_1", a.NI21[1][1]);
        dbl("ABD_1_1_1", a.ABD[1][1][1], 1e-9);
        dbl("ABD_1_1_2", a.ABD[1][1][2], 1e-9);
        dbl("ABD_1_3_3", a.ABD[1][3][3], 1e-9);
        dbl("ABD_1_4_4", a.ABD[1][4][4], 1e-9);
        dbl("N0_1_1", a.N0[1][1], 1e-9);
        count("NFZ", a.trace.NFZ);
        count("FALSI_refine_passes", a.trace.FALSI_refine_passes);
        dbl("PIER", a.PMOD[1], 1e-9);
        count("IMIN", a.trace.IMIN);
        single("AMAX", a.trace.AMAX_raw);
        single("EPSX", a.EPSX);
        single("A0", a.A0);
        single("A1", a.A1);
        single("A1111", a.A1111);
        single("A1A0", a.A1A0);
        single("A1A1111", a.A1A1111);
        single("B1111", a.B1111);
        single("ETA", a.ETA);
        single("sigma_kr", a.trace.sigma_kr);
        single("Io", a.trace.Io);
        single("Mkr", a.trace.Mkr);
        single("My", a.trace.My);
        count("MMKR_steps", a.trace.MMKR_steps);
        if (a.trace.limit_reached) {
            single("MMKR_limit", a.trace.MMKR_limit);
            single("DEL_limit", a.trace.DEL_limit);
            single("X_limit", a.trace.X_limit);
            single("SIG_limit", a.trace.SIG_limit);
            single("DELKR", a.DELKR);
            single("MKR", a.MKR);
        }
    }
}

// Reads the numbers of every record of a results file.
std::vector<std::vector<double>> records(const std::string& wysk) {
    std::vector<std::vector<double>> out;
    std::istringstream in(wysk);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> v;
        double x;
        while (ls >> x) v.push_back(x);
        out.push_back(v);
    }
    return out;
}

// Every bundled example: byte for byte against its checked results, and the
// physics the records must obey whatever the digits.
TEST(ExampleDecks, ResultsAreExactAndConsistent) {
    const auto dirs = folders("examples");
    ASSERT_GE(dirs.size(), 4u);
    for (const auto& dir : dirs) {
        SCOPED_TRACE(dir.filename().string());
        const fs::path deck_dir = fs::path(SEKCJA_EXAMPLES) / dir.filename();
        const DeckRun r = run_folder(deck_dir);
        EXPECT_EQ(r.wysk, slurp(dir / "expected-WYSK.TXT"));
        EXPECT_EQ(r.stop, first_line(slurp(dir / "expected-stderr.txt")));
        const Analysis& a = *r.a;
        const auto rec = records(r.wysk);
        ASSERT_GE(rec.size(), 1u);
        // Record 1 is the critical stress E * EPSX.
        EXPECT_EQ(format_field(a.E * a.EPSX), format_field(static_cast<float>(rec[0][0])));
        if (r.stopped) continue;
        // Limit state: stiffness ratio in (0, 1], moment ratio above 1.
        ASSERT_EQ(rec.size(), 1u + 3u + 199u);
        EXPECT_GT(rec[1][0], 0.0);
        EXPECT_LE(rec[1][0], 1.0);
        EXPECT_GT(rec[2][0], 1.0);
        EXPECT_TRUE(rec[3].empty());
        // The limit stress is the yield stress, reached within one step.
        EXPECT_NEAR(a.trace.SIG_limit, a.SIGY, a.SIGY * 1e-3);
        // Mechanism path: shortening grows, moment ratio positive and falling.
        for (size_t i = 4; i < rec.size(); ++i) {
            ASSERT_EQ(rec[i].size(), 2u);
            EXPECT_GT(rec[i][1], 0.0);
            if (i > 4) {
                EXPECT_GT(rec[i][0], rec[i - 1][0]);
                EXPECT_LT(rec[i][1], rec[i - 1][1]);
            }
        }
    }
}

// The same column in consistent units: N and mm (MPa), N and m (Pa), and
// moduli in Pa with lengths in mm.  Every ratio must agree to the printed
// digit and the critical stress must carry the unit.
TEST(Units, ResultsDoNotDependOnTheUnitSystem) {
    struct Case {
        Deck d;
        float stress_unit;  // deck stress per MPa
    };
    const Case cases[] = {
        {{100.0f, 200.0f, 300.0f, 1.0f, 2.1E5f, 0.3f, 235.0f}, 1.0f},
        {{100.0f, 200.0f, 300.0f, 1.0f, 2.1E11f, 0.3f, 2.35E8f}, 1.0E6f},
        {{0.1f, 0.2f, 0.3f, 0.001f, 2.1E11f, 0.3f, 2.35E8f}, 1.0E6f},
    };
    std::vector<std::vector<std::vector<double>>> runs;
    for (const Case& c : cases) {
        auto a = make_analysis();
        std::ostringstream results, console;
        Output out(results, console, "unused-fort.2");
        run_deck(*a, out, c.d);
        runs.push_back(records(results.str()));
        EXPECT_NEAR(runs.back()[0][0] / c.stress_unit, 200.638, 0.001);
    }
    for (size_t k = 1; k < runs.size(); ++k) {
        ASSERT_EQ(runs[k].size(), runs[0].size());
        for (size_t r = 1; r < runs[0].size(); ++r)
            for (size_t v = 0; v < runs[0][r].size(); ++v)
                EXPECT_NEAR(runs[k][r][v], runs[0][r][v], 2e-4 * std::fabs(runs[0][r][v])) << k << " " << r;
    }
}

// ---- the program itself ----------------------------------------------------

struct Process {
    int status = -1;
    std::string out, err, wysk;
};

Process run_in(const fs::path& dir, const std::string& args = "") {
    const std::string cmd = "cd '" + dir.string() + "' && '" SEKCJA_BINARY "' " + args +
                            " > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    Process p;
    p.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    p.out = slurp(dir / "stdout.txt");
    p.err = slurp(dir / "stderr.txt");
    p.wysk = slurp(dir / "WYSK.TXT");
    return p;
}

fs::path scratch(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("sekcja-e2e-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(Program, ExitStatusAndMessagesOfEachKindOfEnd) {
    struct Case {
        const char* deck_dir;  // under the test data
        int status;
        const char* stderr_text;
        const char* stdout_text;
    };
    const Case cases[] = {
        {"reference/box-100x200", 0,
         "sekcja: note: in 3 half-waves over L this column buckles at 92.94 (one half-wave: 200.6); "
         "run with --half-waves 1:3 to analyse that mode\n",
         ""},
        {"reference/box-150x150", 0, "", ""},
        {"reference/kapa-80x80", 1,
         "BLAD W KAPA\nsekcja: note: in 2 half-waves over L this column buckles at 8.947 (one half-wave: "
         "17.39); run with --half-waves 1:2 to analyse that mode\n",
         "\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n"},
        {"reference/stocky-100x100", 1, "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck_dir);
        const fs::path d = scratch("status");
        fs::copy_file(fs::path(SEKCJA_TEST_DATA) / c.deck_dir / "DA.TXT", d / "DA.TXT");
        // A stale results file of an earlier run must not survive.
        std::ofstream(d / "WYSK.TXT") << "stale results of an earlier run\n";
        const Process p = run_in(d);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.err, c.stderr_text);
        EXPECT_EQ(p.out, c.stdout_text);
        EXPECT_EQ(p.wysk, slurp(fs::path(SEKCJA_TEST_DATA) / c.deck_dir / "expected-WYSK.TXT"));
        fs::remove_all(d);
    }
}

// The results file of an earlier run is replaced by a new one, except where
// WYSK.TXT is a symbolic link or one of several hard links: there the results
// are written through, into the file the user linked.
TEST(Program, EarlierResultsFileIsReplacedOrWrittenThroughItsLinks) {
    const fs::path deck = fs::path(SEKCJA_TEST_DATA) / "reference/kapa-80x80";
    const std::string expected = slurp(deck / "expected-WYSK.TXT");
    const std::string stale(20000, 'x');  // longer than the results

    const fs::path d = scratch("links");
    fs::copy_file(deck / "DA.TXT", d / "DA.TXT");

    std::ofstream(d / "WYSK.TXT") << stale;
    EXPECT_EQ(run_in(d).wysk, expected);
    EXPECT_EQ(fs::symlink_status(d / "WYSK.TXT").type(), fs::file_type::regular);

    fs::remove(d / "WYSK.TXT");
    std::ofstream(d / "kept.txt") << stale;
    fs::create_symlink("kept.txt", d / "WYSK.TXT");
    EXPECT_EQ(run_in(d).wysk, expected);
    EXPECT_TRUE(fs::is_symlink(d / "WYSK.TXT"));
    EXPECT_EQ(slurp(d / "kept.txt"), expected);

    fs::remove(d / "WYSK.TXT");
    std::ofstream(d / "other-link.txt") << stale;
    fs::create_hard_link(d / "other-link.txt", d / "WYSK.TXT");
    EXPECT_EQ(run_in(d).wysk, expected);
    EXPECT_EQ(slurp(d / "other-link.txt"), expected);
    fs::remove_all(d);
}

TEST(Program, DeckAndUsageErrorsEndWithStatusTwo) {
    const fs::path d = scratch("usage");
    Process p = run_in(d);  // no deck at all
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("DA.TXT"), std::string::npos);
    EXPECT_NE(p.err.find("not found"), std::string::npos);

    std::ofstream(d / "DA.TXT") << "100\n200\n300\n0\n2.1E5\n0.3\n235\n";
    p = run_in(d);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("H (wall thickness)"), std::string::npos) << p.err;
    EXPECT_EQ(p.wysk, "");

    // A deck that opens but cannot be read: the stale results go all the same.
    const fs::path u = scratch("unreadable");
    fs::create_directory(u / "DA.TXT");
    std::ofstream(u / "WYSK.TXT") << "stale results of an earlier run\n";
    p = run_in(u);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("DA.TXT: cannot be read"), std::string::npos) << p.err;
    EXPECT_EQ(p.wysk, "");
    fs::remove_all(u);

    EXPECT_EQ(run_in(d, "--version").status, 0);
    p = run_in(d, "--help");
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("DA.TXT"), std::string::npos);
    EXPECT_NE(p.out.find("WYSK.TXT"), std::string::npos);
    p = run_in(d, "--bogus");
    EXPECT_EQ(p.status, 2);
    EXPECT_FALSE(p.err.empty());
    fs::remove_all(d);
}

// The member's critical stress.  A default run names, in a note, the number
// of half-waves over L at which the column buckles below its one-half-wave
// value; that number and stress are what --half-waves 1:N computes, and the
// results file is the one-half-wave analysis as before.
struct HalfWaveCase {
    const char* what;
    float L;    // length, for flanges 100, webs 200, walls 1, steel
    int notes;  // 1: a note is expected, 0: one half-wave governs
};

std::string deck_text(float L) {
    return "100\n200\n" + std::to_string(L) + "\n1\n2.1E5\n0.3\n235\n";
}

// "in N half-waves over L this column buckles at S (one half-wave: S1)".
bool parse_note(const std::string& err, int& n, std::string& stress, std::string& one) {
    const std::string a = "note: in ", b = " half-waves over L this column buckles at ", c = " (one half-wave: ";
    const auto i = err.find(a), j = err.find(b), k = err.find(c);
    if (i == std::string::npos || j == std::string::npos || k == std::string::npos) return false;
    n = std::stoi(err.substr(i + a.size(), j - i - a.size()));
    stress = err.substr(j + b.size(), k - j - b.size());
    one = err.substr(k + c.size(), err.find(')', k) - k - c.size());
    return true;
}

TEST(Program, NoteOnTheMemberCriticalStressAgreesWithTheHalfWaveOption) {
    const HalfWaveCase cases[] = {
        {"short column, L = A: one half-wave governs", 100.0f, 0},
        {"the example, L = 3 A", 300.0f, 1},
        {"long column, L = 10 A", 1000.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = scratch("halfwaves");
        std::ofstream(d / "DA.TXT") << deck_text(c.L);
        const Process plain = run_in(d);
        // The results file is the analysis of one half-wave, as --half-waves 1:1 gives it.
        const Process one = run_in(d, "--half-waves 1:1");
        EXPECT_EQ(one.wysk, plain.wysk);
        EXPECT_EQ(one.status, plain.status);
        EXPECT_NE(one.err.find("governing mode: 1 half-wave over L"), std::string::npos) << one.err;
        int n = 0;
        std::string stress, single;
        if (c.notes == 0) {
            EXPECT_EQ(plain.err, "");
            continue;
        }
        ASSERT_TRUE(parse_note(plain.err, n, stress, single)) << plain.err;
        EXPECT_GT(n, 1);
        EXPECT_NE(plain.err.find("--half-waves 1:" + std::to_string(n)), std::string::npos);
        // The first record of the one-half-wave run is the stress in brackets.
        EXPECT_NEAR(std::stod(single), std::stod(plain.wysk.substr(3, 14)), 1e-3 * std::stod(single));
        const Process member = run_in(d, "--half-waves 1:" + std::to_string(n));
        EXPECT_NE(member.err.find("governing mode: " + std::to_string(n) + " half-waves over L, critical stress " +
                                  stress),
                  std::string::npos)
            << member.err;
        EXPECT_NEAR(std::stod(stress), std::stod(member.wysk.substr(3, 14)), 1e-3 * std::stod(stress));
        fs::remove_all(d);
    }
}

TEST(Program, NoteSaysWhenTheMemberValueIsLowerStill) {
    // L = 60 A buckles in some 60 half-waves of a flange width: the search
    // ends at 50 while the stress still falls, and the note says so.
    const fs::path d = scratch("capped");
    std::ofstream(d / "DA.TXT") << deck_text(6000.0f);
    const Process p = run_in(d);
    EXPECT_NE(p.err.find("in 50 half-waves over L"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("the member's value is lower still"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("--half-waves 1:50"), std::string::npos) << p.err;
    fs::remove_all(d);
}

TEST(Program, BadHalfWaveRangesAreUsageErrors) {
    const fs::path d = scratch("badrange");
    std::ofstream(d / "DA.TXT") << deck_text(300.0f);
    for (const char* arg : {"--half-waves", "--half-waves 0:3", "--half-waves 3:2", "--half-waves 1:51",
                            "--half-waves 1:3:0", "--half-waves 1", "--half-waves a:b", "--half-waves 1:2:3:4",
                            "--half-waves -1:2", "--half-waves=1:x", "--half-waves 1:2 --half-waves 1:3"}) {
        SCOPED_TRACE(arg);
        std::ofstream(d / "WYSK.TXT") << "untouched\n";
        const Process p = run_in(d, arg);
        EXPECT_EQ(p.status, 2);
        EXPECT_NE(p.err.find("--half-waves"), std::string::npos) << p.err;
        EXPECT_EQ(p.wysk, "untouched\n");
    }
    EXPECT_EQ(run_in(d, "--half-waves=2:4:2").status, 0);
    fs::remove_all(d);
}

}  // namespace
}  // namespace sekcja
