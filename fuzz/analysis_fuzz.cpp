// libFuzzer target for the whole analysis: the input bytes choose a valid
// deck (each value spread logarithmically over a wide range), which is run
// through every stage with the results held in memory.  The run must complete
// or end in a Stop with a text, and the results must hold no value that is not
// a finite number.  Run it with -timeout to catch decks that do not end.
//
// The range is kept to sections whose critical load lies inside the search
// window (length within a hundred widths either way, modulus up to 1.0E12);
// outside it the window is scanned to its end, which is slow by design.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "driver/deck.hpp"
#include "driver/sekcja.hpp"
#include "output/results.hpp"
#include "output/stop.hpp"

namespace {

// Maps 16 bits onto [lo, hi] logarithmically.
float spread(std::uint16_t u, double lo, double hi) {
    const double t = u / 65535.0;
    return static_cast<float>(std::exp(std::log(lo) + t * (std::log(hi) - std::log(lo))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint16_t u[7] = {};
    std::memcpy(u, data, size < sizeof u ? size : sizeof u);
    sekcja::Deck d;
    d.A = spread(u[0], 1.0, 1000.0);
    d.B = spread(u[1], 1.0, 1000.0);
    const double wmax = d.A > d.B ? d.A : d.B, wmin = d.A < d.B ? d.A : d.B;
    d.L = spread(u[2], wmax / 100.0, wmin * 100.0);
    d.H = spread(u[3], 0.01, 50.0);
    d.E = spread(u[4], 1.0E-30, 1.0E12);
    d.NI = static_cast<float>(-0.999 + (u[5] / 65535.0) * 1.499);
    d.SIGY = spread(u[6], 1.0E-6, 1.0E6) * d.E * 1.0E-3f;
    if (!std::isfinite(d.SIGY) || !(d.SIGY > 0.0f)) return 0;
    sekcja::validate_deck(d, "DA.TXT");

    auto a = sekcja::make_analysis();
    std::ostringstream results, console;
    sekcja::Output out(results, console, "/dev/null");
    try {
        sekcja::run_deck(*a, out, d);
    } catch (const sekcja::Stop& s) {
        if (s.text().empty()) std::abort();
    }
    const std::string w = results.str();
    if (w.find("NaN") != std::string::npos || w.find("Infinity") != std::string::npos) std::abort();
    return 0;
}
