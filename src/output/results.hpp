// Results file, console messages and the warning file.
//
// Every number of the results file is a 14-character exponent field with six
// significant digits ("  0.123456E+03", " -0.250000E+01").  Records end in
// CR LF and carry no trailing blanks; a record without values is an empty
// line.  Console records end in LF.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>

namespace sekcja {

// The 14-character field of one single-precision value: the exact binary value
// rounded once to six significant digits (0.9999996 -> "  0.100000E+01").
// Zero, including -0.0, is "  0.000000E+00".
std::string format_field(float value);

// One record: `lead` blanks, then the values separated by two blanks, no
// trailing blanks, CR LF at the end.  Both record layouts of the file (three
// and four fields) share this shape; they differ only in their room.
std::string format_record(std::initializer_list<float> values);

class Output {
public:
    // `results` is the open results file, `console` the standard output, and
    // `warning_path` the file that receives the integration-point warning
    // (created or rewritten on its first write, never otherwise touched).
    Output(std::ostream& results, std::ostream& console, std::string warning_path);

    // Record kind 1: the critical stress.
    void critical_stress(float sigma_kr);
    // Record kinds 2, 3 and 4: post-buckling stiffness ratio, the moment and
    // end-shortening ratios at the limit state, and an empty record.
    void limit_state(float eta, float moment_ratio, float shortening_ratio);
    // Record kind 5: one point of the plastic-mechanism path.
    void mechanism_point(float shortening_ratio, float moment_ratio);

    // Console message of the effective-width failure.
    void kapa_message();
    // Warning on too many integration points, to the console and the warning file.
    void points_warning(int npkt);

    const std::string& warning_path() const { return warning_path_; }

private:
    std::ostream& results_;
    std::ostream& console_;
    std::string warning_path_;
};

}  // namespace sekcja
