#include "output/results.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sekcja {

std::string format_field(float value) {
    const double v = static_cast<double>(value);
    if (v == 0.0) return "  0.000000E+00";
    // Not a number or an infinity: the word, right-justified in the field.
    if (std::isnan(v)) return "           NaN";
    if (std::isinf(v)) return v < 0.0 ? "     -Infinity" : "      Infinity";
    // %.5e rounds the exact binary value correctly to six significant digits,
    // carry included (9.999996 -> 1.00000e+01); shift the point one place left.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5e", std::fabs(v));
    // buf: d.ddddde[+-]XX
    const char* e = buf;
    while (*e != 'e' && *e != '\0') ++e;
    const int exponent = std::atoi(e + 1) + 1;
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 5);
    char out[32];
    std::snprintf(out, sizeof out, "%s0.%sE%c%02d", v < 0.0 ? "-" : "", digits.c_str(),
                  exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    std::string field(out);
    if (field.size() < 14) field.insert(0, 14 - field.size(), ' ');
    return field;
}

std::string format_record(std::initializer_list<float> values) {
    std::string line;
    bool first = true;
    for (float v : values) {
        line += first ? "   " : "  ";
        line += format_field(v);
        first = false;
    }
    line += "\r\n";
    return line;
}

Output::Output(std::ostream& results, std::ostream& console, std::string warning_path)
    : results_(results), console_(console), warning_path_(std::move(warning_path)) {}

void Output::critical_stress(float sigma_kr) {
    results_ << format_record({sigma_kr});
    results_.flush();
}

void Output::limit_state(float eta, float moment_ratio, float shortening_ratio) {
    results_ << format_record({eta});
    results_ << format_record({moment_ratio, shortening_ratio});
    results_ << format_record({});
    results_.flush();
}

void Output::mechanism_point(float shortening_ratio, float moment_ratio) {
    results_ << format_record({shortening_ratio, moment_ratio});
}

void Output::kapa_message() {
    console_ << "\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n";
    console_.flush();
}

namespace {
std::string points_warning_text(int npkt, const char* eol) {
    char count[16];
    std::snprintf(count, sizeof count, "%6d", npkt);
    std::string s;
    s += eol;
    s += std::string("     UWAGA!") + eol;
    s += std::string("     LICZBA PUNKTOW CALKOWANIA WYNOSI ") + count + eol;
    s += std::string("     NALEZY PRZYJAC CO NAJWYZEJ ROWNA 500") + eol;
    s += eol;
    return s;
}
}  // namespace

void Output::points_warning(int npkt) {
    console_ << points_warning_text(npkt, "\n");
    console_.flush();
    std::ofstream warn(warning_path_, std::ios::binary | std::ios::trunc);
    warn << points_warning_text(npkt, "\r\n");
}

}  // namespace sekcja
