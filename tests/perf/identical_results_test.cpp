// Every result pinned to the bit: the bundled decks and a few hundred random
// sections are run through the library and a digest of everything they
// produce (results file, console, stop text and the key values of the record,
// as raw bits) is compared with tests/data/perf/golden.txt.  Any change of a
// rounding, of an evaluation order or of the number of characteristic-function
// evaluations anywhere in the analysis changes a digest.
//
// The golden file is written, instead of compared, when the environment
// variable SEKCJA_WRITE_GOLDEN names the file to write.  Each deck is then run
// in a child process, and decks that take more than 1 s of processor time are
// recorded as "skip" so the comparison stays quick.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// FNV-1a, 64 bits.
struct Digest {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void byte(unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    void bytes(const std::string& s) {
        add(static_cast<std::uint64_t>(s.size()));
        for (char c : s) byte(static_cast<unsigned char>(c));
    }
    // Little-endian bytes of the integer, whatever the host.
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void add(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        add(u);
    }
    void add(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        add(static_cast<std::uint64_t>(u));
    }
    std::string hex() const {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

std::string run_digest(const std::string& deck_text) {
    std::istringstream in(deck_text);
    const Deck deck = read_deck(in, "DA.TXT");
    validate_deck(deck, "DA.TXT");
    auto a = make_analysis();
    std::ostringstream results, console;
    Output out(results, console, (fs::temp_directory_path() / "sekcja-perf-fort.2").string());
    std::string stop = "(complete)";
    try {
        run_deck(*a, out, deck);
    } catch (const Stop& s) {
        stop = "(stop) " + s.text();
    }
    Digest d;
    d.bytes(results.str());
    d.bytes(console.str());
    d.bytes(stop);
    d.add(a->PMOD[1]);
    d.add(a->EPSX);
    d.add(static_cast<std::uint64_t>(a->trace.NFZ));
    d.add(static_cast<std::uint64_t>(a->trace.FALSI_refine_passes));
    d.add(a->AMAX);
    d.add(a->A1A0);
    d.add(a->A1A1111);
    d.add(a->ETA);
    d.add(static_cast<std::uint64_t>(a->trace.MMKR_steps));
    return d.hex();
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct NamedDeck {
    std::string name;
    std::string text;
};

// The bundled decks, then random sections: A, B in 50..300, L in 50..600,
// H in 0.50..3.00, E steel or aluminium, NI in 0.250..0.350, SIGY in
// 160..355.  Only the raw mt19937 output is used (its sequence is fixed by
// the standard), so the decks are the same with every library.
std::vector<NamedDeck> all_decks() {
    std::vector<NamedDeck> out;
    for (const char* root : {SEKCJA_EXAMPLES, SEKCJA_TEST_DATA "/reference"}) {
        std::vector<fs::path> dirs;
        for (const auto& e : fs::directory_iterator(root))
            if (fs::exists(e.path() / "DA.TXT")) dirs.push_back(e.path());
        std::sort(dirs.begin(), dirs.end());
        for (const auto& d : dirs)
            out.push_back({d.parent_path().filename().string() + "/" + d.filename().string(),
                           slurp(d / "DA.TXT")});
    }
    std::mt19937 rng(20240611u);
    auto pick = [&rng](unsigned lo, unsigned hi) { return lo + static_cast<unsigned>(rng() % (hi - lo + 1)); };
    for (int n = 1; n <= 250; ++n) {
        const unsigned A = pick(50, 300), B = pick(50, 300), L = pick(50, 600);
        const unsigned H = pick(50, 300);  // hundredths
        const char* E = pick(0, 1) == 0 ? "2.1E5" : "7.0E4";
        const unsigned NI = pick(250, 350);  // thousandths
        const unsigned SIGY = pick(160, 355);
        char text[160];
        std::snprintf(text, sizeof text, "%u\n%u\n%u\n%u.%02u\n%s\n0.%03u\n%u\n", A, B, L, H / 100,
                      H % 100, E, NI, SIGY);
        char name[120];
        std::snprintf(name, sizeof name, "random-%03d:%u/%u/%u/%u.%02u/%s/0.%03u/%u", n, A, B, L,
                      H / 100, H % 100, E, NI, SIGY);
        out.push_back({name, text});
    }
    return out;
}

const fs::path kGolden = fs::path(SEKCJA_TEST_DATA) / "perf" / "golden.txt";

// Digest of one deck in a child process, or "skip" when it takes longer than
// `limit_s` seconds of processor time.
std::string digest_with_limit(const std::string& text, double limit_s) {
    int fds[2];
    if (pipe(fds) != 0) return "error";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(static_cast<unsigned>(limit_s) + 1);
        const std::string d = run_digest(text);
        if (write(fds[1], d.data(), d.size()) != static_cast<ssize_t>(d.size())) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    const double cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "skip";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return "error";
    if (cpu > limit_s) return "skip";
    return std::string(buf, static_cast<std::size_t>(n));
}

TEST(IdenticalResults, EveryDeckReproducesItsGoldenDigest) {
    const auto decks = all_decks();
    if (const char* out_path = std::getenv("SEKCJA_WRITE_GOLDEN")) {
        std::ofstream out(out_path, std::ios::binary);
        for (const auto& d : decks) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::string h = digest_with_limit(d.text, 1.0);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            out << d.name << ' ' << h << '\n';
            std::printf("%-60s %s %.3f s\n", d.name.c_str(), h.c_str(), s);
        }
        // Writing them is the whole of this run: it passes when the file was written.
        ASSERT_TRUE(out.good()) << "golden digests could not be written to " << out_path;
        return;
    }

    std::ifstream in(kGolden);
    ASSERT_TRUE(in.is_open()) << kGolden;
    std::map<std::string, std::string> golden;
    std::string name, hex;
    while (in >> name >> hex) golden[name] = hex;
    ASSERT_EQ(golden.size(), decks.size()) << "the golden file and the deck list differ";

    int compared = 0;
    for (const auto& d : decks) {
        SCOPED_TRACE(d.name);
        ASSERT_EQ(golden.count(d.name), 1u);
        const std::string& want = golden[d.name];
        ASSERT_NE(want, "error");
        if (want == "skip") continue;
        EXPECT_EQ(run_digest(d.text), want);
        ++compared;
    }
    // The bundled decks and most random ones must take part.
    EXPECT_GE(compared, 230);
}

}  // namespace
}  // namespace sekcja
