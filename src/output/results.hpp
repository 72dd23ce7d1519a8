// Results file, console messages and the warning file.
//
// Every number of the results file is a 14-character exponent field with six
// significant digits ("  0.123456E+03", " -0.250000E+01").  Records end in
// CR LF and carry no trailing blanks; a record without values is an empty
// line.  Console records end in LF.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace sekcja {

// The 14-character field of one single-precision value: the exact binary value
// rounded once to six significant digits (0.9999996 -> "  0.100000E+01").
// Zero, including -0.0, is "  0.000000E+00".
std::string format_field(float value);

// One record: `lead` blanks, then the values separated by two blanks, no
// trailing blanks, CR LF at the end.  Both record layouts of the file (three
// and four fields) share this shape; they differ only in their room.
std::string format_record(std::initializer_list<float> values);

// Where the text of the results file or of the console goes.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() {}
};

// A C stream.  The executable writes through these, so it needs no C++
// stream (whose start-up, the construction of the classic locale with all its
// facets, costs a noticeable part of a run's wall time).
class FileSink : public TextSink {
public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), f_); }
    void flush() override { std::fflush(f_); }

private:
    std::FILE* f_;
};

// A C++ stream (string streams in tests and the Python module, files).
class StreamSink : public TextSink {
public:
    explicit StreamSink(std::ostream& os) : os_(os) {}
    void write(std::string_view text) override { os_.write(text.data(), static_cast<std::streamsize>(text.size())); }
    void flush() override { os_.flush(); }

private:
    std::ostream& os_;
};

// Text nobody reads (an analysis run only for its typed outcome).
class NullSink : public TextSink {
public:
    void write(std::string_view) override {}
};

class Output {
public:
    // `results` is the open results file, `console` the standard output, and
    // `warning_path` the file that receives the integration-point warning
    // (created or rewritten on its first write, never otherwise touched).
    Output(TextSink& results, TextSink& console, std::string warning_path)
        : results_(&results), console_(&console), warning_path_(std::move(warning_path)) {}
    Output(std::ostream& results, std::ostream& console, std::string warning_path)
        : own_results_(std::make_unique<StreamSink>(results)),
          own_console_(std::make_unique<StreamSink>(console)),
          results_(own_results_.get()),
          console_(own_console_.get()),
          warning_path_(std::move(warning_path)) {}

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
    std::unique_ptr<TextSink> own_results_, own_console_;
    TextSink* results_;
    TextSink* console_;
    std::string warning_path_;
};

}  // namespace sekcja
