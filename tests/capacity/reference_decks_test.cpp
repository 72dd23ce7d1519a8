// The capacity stages against results of an independent implementation.
//
// Each reference folder holds a deck, the values the earlier stages produced
// for it (critical strain and post-buckling ratios, printed with ten
// significant digits, which pins a single-precision value exactly) and the
// expected results file.  Starting from those values, the limit state and the
// mechanism path must reproduce the results file byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "capacity/mechanism.hpp"
#include "capacity/ultimate.hpp"
#include "model/analysis.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace sekcja {
namespace {

// The reference folders ship with the tests, in tests/data/reference.
std::string folder(const std::string& deck) { return std::string(SEKCJA_TEST_DATA) + "/reference/" + deck; }

// A path counts as present when stat can read it, so each missing reference file is named up front
// instead of surfacing later as an empty comparison.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Binary mode keeps the "\r\n" record endings as they are on disk, which the byte-for-byte
// comparison of the results file needs.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "name value" lines; anything else in the file (console text) is skipped.
std::map<std::string, double> read_values(const std::string& path) {
    std::map<std::string, double> values;
    std::istringstream in(slurp(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, number, extra;
        // Only lines of exactly two fields are kept; a line of one field or of three or more is
        // treated as console text and skipped.
        if (!(fields >> name >> number) || (fields >> extra)) continue;
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        // The number must parse to its last character, so "12abc" or a bare word is skipped rather
        // than read as a partial value.
        if (end != number.c_str() + number.size()) continue;
        // A name given twice keeps its last value.
        values[name] = v;
    }
    return values;
}

float single(double v) { return static_cast<float>(v); }

struct DeckValues {
    float A, B, L, H, E, NI, SIGY;
};

// Reads the first seven whitespace-separated tokens in the order A, B, L, H, E, NI, SIGY; a
// missing token parses as an empty string and gives 0.
DeckValues read_deck_values(const std::string& path) {
    std::istringstream in(slurp(path));
    double v[7] = {};
    for (double& x : v) {
        std::string t;
        in >> t;
        x = std::strtod(t.c_str(), nullptr);
    }
    return {single(v[0]), single(v[1]), single(v[2]), single(v[3]), single(v[4]), single(v[5]),
            single(v[6])};
}

class ReferenceDeck : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceDeck, LimitStateAndMechanismReproduceTheResultsFile) {
    const std::string dir = folder(GetParam());
    for (const char* file : {"DA.TXT", "intermediate.txt", "expected-stderr.txt", "expected-WYSK.TXT"})
        ASSERT_TRUE(exists(dir + "/" + file)) << "missing reference file " << dir << "/" << file;

    const DeckValues d = read_deck_values(dir + "/DA.TXT");
    std::map<std::string, double> ref = read_values(dir + "/intermediate.txt");
    std::string expected_stop = slurp(dir + "/expected-stderr.txt");
    // Trailing line endings are dropped so the file's text can be compared with Stop::text().
    while (!expected_stop.empty() && (expected_stop.back() == '\n' || expected_stop.back() == '\r'))
        expected_stop.pop_back();
    // The marker key in the intermediate values overrides the stop text from the file.
    if (ref.count("SZ_stop_Mkr_gt_My")) expected_stop = stops::kMkrAboveMy;

    auto a = make_analysis();
    a->A = d.A;
    a->B = d.B;
    a->L = d.L;
    // One thickness H serves both walls, HA and HB.
    a->HA = d.H;
    a->HB = d.H;
    a->E = d.E;
    a->SIGY = d.SIGY;
    a->EPSX = single(ref.at("EPSX"));
    a->A1A0 = single(ref.at("A1A0"));
    a->A1A1111 = single(ref.at("A1A1111"));
    a->ETA = single(ref.at("ETA"));

    std::ostringstream results, console;
    Output out(results, console, "unused-warning-file");
    std::string stop_text;
    bool stopped = false;
    try {
        CapacityResult capacity;
        SZEROKOSC(*a, out, capacity);
        // SZEROKOSC must run first: it sets EPSXGR and MKRGR, and the critical end shortening is
        // the column length times that limit strain.
        a->DELKR = a->L * a->EPSXGR;
        a->MKR = a->MKRGR;
        MechanismResult mechanism;
        MECHANIZM(*a, out, d.A, d.B, d.L, d.A, d.H, d.SIGY, mechanism);
    } catch (const Stop& s) {
        stopped = true;
        stop_text = s.text();
    }

    if (expected_stop.empty()) {
        EXPECT_FALSE(stopped) << "stopped with " << stop_text;
    } else {
        EXPECT_TRUE(stopped);
        EXPECT_EQ(expected_stop, stop_text);
    }
    // Only the KAPA stop prints its message to the console; every other outcome must leave the
    // console empty.
    if (stop_text == stops::kKapa)
        EXPECT_EQ("\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n", console.str());
    else
        EXPECT_EQ("", console.str());
    // The whole results file must match exactly, line endings included.
    EXPECT_EQ(slurp(dir + "/expected-WYSK.TXT"), results.str());

    const Trace& t = a->trace;
    const std::map<std::string, float> mine = {
        {"sigma_kr", t.sigma_kr},   {"Io", t.Io},           {"Mkr", t.Mkr},
        {"My", t.My},               {"MMKR_limit", t.MMKR_limit}, {"DEL_limit", t.DEL_limit},
        {"X_limit", t.X_limit},     {"SIG_limit", t.SIG_limit},   {"DELKR", a->DELKR},
        {"MKR", a->MKR}};
    // Only the names the reference folder records are checked, each to the exact single-precision
    // value.
    for (const auto& [name, value] : mine) {
        if (ref.count(name)) {
            EXPECT_EQ(single(ref[name]), value) << name;
        }
    }
    // The step count is the one value every reference folder must hold.
    ASSERT_TRUE(ref.count("MMKR_steps"));
    EXPECT_EQ(static_cast<long>(ref["MMKR_steps"]), t.MMKR_steps);

    // When the folder records the mechanism path, it is rebuilt from the same DELKR and MKR and
    // checked at records 1, 2, 3 and 199, record k being path[k - 1].
    if (ref.count("mech001_del")) {
        const auto path =
            mechanism_path(make_mechanism_geometry(d.A, d.B, d.L, d.A, d.H, d.SIGY), a->DELKR, a->MKR);
        ASSERT_EQ(199u, path.size());
        for (int k : {1, 2, 3, 199}) {
            char key[16];
            // Builds keys such as "mech003_", to which "del" and "m" are appended.
            std::snprintf(key, sizeof key, "mech%03d_", k);
            EXPECT_EQ(single(ref.at(std::string(key) + "del")), path[k - 1].del) << key;
            EXPECT_EQ(single(ref.at(std::string(key) + "m")), path[k - 1].m) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, ReferenceDeck,
                         ::testing::Values("box-100x200", "box-150x150", "kapa-80x80", "stocky-100x100"),
                         [](const auto& info) {
                             // Test names may not contain '-', so "box-100x200" becomes
                             // "box_100x200".
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace sekcja
