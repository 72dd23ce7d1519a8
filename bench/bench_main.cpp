// Timings of the costly stages: one evaluation of the characteristic function
// and one count of the roots below a load, the critical-load search of each
// bundled deck, by scan and by count, the search of the member's critical
// stress, the ultimate-load stage of each reference deck, and the whole
// library run of each bundled deck.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buckling/characteristic.hpp"
#include "buckling/count.hpp"
#include "buckling/search.hpp"
#include "postbuckling/tables.hpp"
#include "capacity/ultimate.hpp"
#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"
#include "postbuckling/coefficients.hpp"

namespace fs = std::filesystem;
using namespace sekcja;

namespace {

Deck load_deck(const fs::path& dir) {
    std::ifstream in(dir / "DA.TXT", std::ios::binary);
    Deck d = read_deck(in, "DA.TXT");
    validate_deck(d, "DA.TXT");
    return d;
}

std::vector<fs::path> deck_dirs(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(root))
        if (fs::exists(e.path() / "DA.TXT")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The section of a deck with its stiffness and pre-buckling state, ready for
// the march at half-wave number 1.
std::unique_ptr<Analysis> prepared(const Deck& d) {
    auto a = make_analysis();
    build_section(*a, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
    prepare_march(*a);
    set_half_waves(*a, 1);
    return a;
}

// The bundled example's box, 100 x 200 x 1, L = 300, steel.
Deck example_box() {
    Deck d;
    d.A = 100.0f;
    d.B = 200.0f;
    d.L = 300.0f;
    d.H = 1.0f;
    d.E = 2.1E5f;
    d.NI = 0.3f;
    d.SIGY = 235.0f;
    return d;
}

// One characteristic-function evaluation with each compiled variant of the
// march (the processor's widest is what FZ uses).
void BM_FZ(benchmark::State& state, MarchKernel kernel) {
    if (!march_kernel_available(kernel)) {
        state.SkipWithError("instruction set not available on this processor");
        return;
    }
    auto a = prepared(example_box());
    double x = 4.0;
    for (auto _ : state) {
        double det;
        FZ(*a, x, det, kernel);
        benchmark::DoNotOptimize(det);
    }
}
BENCHMARK_CAPTURE(BM_FZ, baseline, MarchKernel::baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FZ, avx2, MarchKernel::avx2)->Unit(benchmark::kMicrosecond);

// One count of the buckling loads below X on the same section, below its
// first root and well above it (more sub-strips).
void BM_Count(benchmark::State& state) {
    auto a = prepared(example_box());
    const Connectivity c = chain_connectivity(*a);
    const double x = static_cast<double>(state.range(0));
    int below = 0;
    for (auto _ : state) {
        below = count_roots(*a, c, x).below;
        benchmark::DoNotOptimize(below);
    }
    state.counters["below"] = below;
}
BENCHMARK(BM_Count)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond);

// The buckling phase of a deck's section, the console's way (the scan, with
// the count's checks) and buckle()'s (by count).
void BM_Phase(benchmark::State& state, fs::path dir, RootSearch how) {
    const Deck d = load_deck(dir);
    for (auto _ : state) {
        auto a = make_analysis();
        NullSink none;
        Output out(none, none, std::string());
        build_section(*a, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
        buckling_phase(*a, out, how == RootSearch::count, how);
        benchmark::DoNotOptimize(a->PMOD[1]);
    }
}

// The member's critical stress after the one-half-wave phase.
void BM_Member(benchmark::State& state, fs::path dir) {
    const Deck d = load_deck(dir);
    auto a = make_analysis();
    NullSink none;
    Output out(none, none, std::string());
    build_section(*a, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
    buckling_phase(*a, out);
    int m = 0;
    for (auto _ : state) {
        m = member_search(*a, std::min(d.A, d.B) / 10.0f, true).half_waves;
        benchmark::DoNotOptimize(m);
    }
    state.counters["half_waves"] = m;
}

void BM_Search(benchmark::State& state, fs::path dir) {
    auto a = prepared(load_deck(dir));
    for (auto _ : state) {
        bool znal = false;
        double pier = 0.0;
        FALSI([&a](double x) { double det; FZ(*a, x, det); return det; }, a->XPOCZ, a->XKON,
              a->XKROK, a->DOKL, znal, pier);
        benchmark::DoNotOptimize(pier);
    }
}

void BM_Ultimate(benchmark::State& state, fs::path dir) {
    const Deck d = load_deck(dir);
    auto a = make_analysis();
    std::ostringstream results, console;
    Output out(results, console, (fs::temp_directory_path() / "sekcja-bench-fort.2").string());
    build_section(*a, d.L, d.A, d.B, d.H, d.H, d.E, d.NI, d.SIGY);
    buckling_phase(*a, out);
    coefficients_phase(*a);
    for (auto _ : state) {
        results.str("");
        CapacityResult r;
        try {
            SZEROKOSC(*a, out, r);
        } catch (const Stop&) {
        }
        benchmark::DoNotOptimize(a->MKRGR);
    }
    state.counters["MMKR_steps"] = static_cast<double>(a->trace.MMKR_steps);
}

void BM_RunDeck(benchmark::State& state, fs::path dir) {
    const Deck d = load_deck(dir);
    for (auto _ : state) {
        auto a = make_analysis();
        std::ostringstream results, console;
        Output out(results, console, (fs::temp_directory_path() / "sekcja-bench-fort.2").string());
        try {
            run_deck(*a, out, d);
        } catch (const Stop&) {
        }
        benchmark::DoNotOptimize(results);
    }
}

const bool registered = [] {
    for (const auto& dir : deck_dirs(SEKCJA_EXAMPLES)) {
        const std::string name = dir.filename().string();
        benchmark::RegisterBenchmark(("BM_Search/" + name).c_str(), BM_Search, dir)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_RunDeck/" + name).c_str(), BM_RunDeck, dir)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Phase/scan/" + name).c_str(), BM_Phase, dir, RootSearch::scan)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Phase/count/" + name).c_str(), BM_Phase, dir, RootSearch::count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Member/" + name).c_str(), BM_Member, dir)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& dir : deck_dirs(fs::path(SEKCJA_TEST_DATA) / "reference"))
        benchmark::RegisterBenchmark(("BM_Ultimate/" + dir.filename().string()).c_str(), BM_Ultimate,
                                     dir)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
