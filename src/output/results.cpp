/*
 * Turns single-precision values into 14-character exponent fields and CR LF records, and writes
 * the analysis results through the Output's sinks. Critical-stress and limit-state records are
 * flushed at once. Mechanism points are written without a flush. Console text ends in LF, while
 * the points warning goes to both the console and the warning file.
 */
#include "output/results.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sekcja {

std::string format_field(float value) {
    const double v = static_cast<double>(value);
    // -0.0 compares equal to 0.0, so negative zero also takes this field.
    if (v == 0.0) return "  0.000000E+00";
    // Not a number or an infinity: the word, right-justified in the field.
    if (std::isnan(v)) return "           NaN";
    if (std::isinf(v)) return v < 0.0 ? "     -Infinity" : "      Infinity";
    // Scientific with five decimals rounds the exact binary value correctly to
    // six significant digits, ties to even, carry included (9.999996 ->
    // 1.00000e+01): "d.ddddde[+-]XX".  Then the point moves one place left.
    char sci[32];
    const std::to_chars_result r =
        std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, 5);
    const char* e = sci;
    while (e < r.ptr && *e != 'e') ++e;
    int exponent = 0;
    // The digits start after the exponent's sign character at e[1].
    for (const char* c = e + 2; c < r.ptr; ++c) exponent = exponent * 10 + (*c - '0');
    if (e[1] == '-') exponent = -exponent;
    // One more because the leading digit moves behind the point: 123.456 gives "1.23456e+02",
    // exponent 3, so "0.123456E+03".
    exponent += 1;
    const int magnitude = exponent < 0 ? -exponent : exponent;

    // "[-]0.ddddddE[+-]XX", at least two exponent digits, right-justified.
    char body[24];
    int n = 0;
    if (v < 0.0) body[n++] = '-';
    body[n++] = '0';
    body[n++] = '.';
    body[n++] = sci[0];
    // sci[1] is the point, so sci[0] and sci[2..6] are the six significant digits.
    for (int i = 2; i < 7; ++i) body[n++] = sci[i];
    body[n++] = 'E';
    body[n++] = exponent < 0 ? '-' : '+';
    char digits[8];
    const std::to_chars_result x = std::to_chars(digits, digits + sizeof digits, magnitude);
    // A one-digit exponent gets a leading zero, so 3 becomes "03".
    if (x.ptr - digits < 2) body[n++] = '0';
    for (const char* c = digits; c < x.ptr; ++c) body[n++] = *c;
    // A positive body is 12 characters and a negative one 13, so they get two blanks and one
    // blank.
    std::string field(n < 14 ? static_cast<std::size_t>(14 - n) : 0u, ' ');
    field.append(body, static_cast<std::size_t>(n));
    return field;
}

std::string format_record(std::initializer_list<float> values) {
    std::string line;
    bool first = true;
    for (float v : values) {
        // Each field already carries its own padding, so these blanks only add spacing.
        line += first ? "   " : "  ";
        line += format_field(v);
        first = false;
    }
    line += "\r\n";
    return line;
}

void Output::critical_stress(float sigma_kr) {
    results_->write(format_record({sigma_kr}));
    results_->flush();
}

void Output::limit_state(float eta, float moment_ratio, float shortening_ratio) {
    results_->write(format_record({eta}));
    results_->write(format_record({moment_ratio, shortening_ratio}));
    // An empty list produces just CR LF, the empty line.
    results_->write(format_record({}));
    results_->flush();
}

void Output::mechanism_point(float shortening_ratio, float moment_ratio) {
    results_->write(format_record({shortening_ratio, moment_ratio}));
}

void Output::kapa_message() {
    console_->write("\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n");
    console_->flush();
}

namespace {
std::string points_warning_text(int npkt, const char* eol) {
    char count[16];
    // "%6d" right-justifies the count in six columns.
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
    console_->write(points_warning_text(npkt, "\n"));
    console_->flush();
    // Each call opens the file with "wb", rewriting it; if it cannot be opened, only the console
    // receives the warning.
    if (std::FILE* warn = std::fopen(warning_path_.c_str(), "wb")) {
        const std::string text = points_warning_text(npkt, "\r\n");
        std::fwrite(text.data(), 1, text.size(), warn);
        std::fclose(warn);
    }
}

}  // namespace sekcja
