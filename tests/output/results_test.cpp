/*
 * Tests the fixed-width text output: format_field turns a float into a 14-column field with six
 * significant digits, and format_record lays fields into CRLF-ended lines. Output sends record
 * kinds to the results stream, messages to the console, and the points warning to both the console
 * and a warning file. Fields are checked against fixed cases and against a printf-based oracle
 * over a large float sample.
 */
#include "output/results.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sekcja {
namespace {

// Negative zero prints unsigned, and rounding can carry into the exponent: 0.9999996 becomes
// 0.100000E+01. Non-finite values are right-justified in the same 14 columns.
TEST(ResultField, SixSignificantDigitsInFourteenColumns) {
    struct Case {
        float value;
        const char* field;
    };
    const Case cases[] = {
        {250.0f, "  0.250000E+03"},
        {-2.5f, " -0.250000E+01"},
        {0.0f, "  0.000000E+00"},
        {-0.0f, "  0.000000E+00"},
        {1.0f, "  0.100000E+01"},
        {0.1f, "  0.100000E+00"},
        {0.9999996f, "  0.100000E+01"},    // carry into the exponent
        {-9.9999996f, " -0.100000E+02"},
        {123.456f, "  0.123456E+03"},
        // The seventh digit of the exact binary value decides, not the literal:
        {1.234565f, "  0.123457E+01"},     // 1.23456501...
        {2.345675f, "  0.234567E+01"},     // 2.34567499...
        // An exact tie (a seven-digit integer ending in 5) goes to the even digit.
        {1234565.0f, "  0.123456E+07"},
        {1234575.0f, "  0.123458E+07"},
        {1.0e-30f, "  0.100000E-29"},
        {1.4e-45f, "  0.140130E-44"},      // smallest subnormal
        {3.0e38f, "  0.300000E+39"},
        {-FLT_MAX, " -0.340282E+39"},
        {INFINITY, "      Infinity"},
        {-INFINITY, "     -Infinity"},
        {NAN, "           NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(format_field(c.value), c.field);
    }
}

// The field built the plain way, from the C library's own correctly rounded
// conversion: the oracle for the sample below.
std::string printf_field(float value) {
    // Widening to double is exact, so %.5e rounds the float's exact binary value. Taking fabs
    // keeps the sign out of buf, so buf[0] is always the leading digit.
    const double v = value;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5e", std::fabs(v));
    const char* e = std::strchr(buf, 'e');
    // %.5e gives d.ddddd with exponent e, and the form 0.dddddd needs e+1. For 250, "2.50000e+02"
    // gives digit 2, digits 50000 and exponent 3, so the field is "0.250000E+03".
    const int exponent = std::atoi(e + 1) + 1;
    char out[32];
    // v < 0.0 is false for -0.0, which matches the unsigned zero in the fixed cases.
    std::snprintf(out, sizeof out, "%s0.%c%.5sE%c%02d", v < 0.0 ? "-" : "", buf[0], buf + 2,
                  exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    std::string field(out);
    // Unsigned fields come out 12 characters long and signed ones 13, so two spaces or one are
    // prepended.
    if (field.size() < 14) field.insert(0, 14 - field.size(), ' ');
    return field;
}

TEST(ResultField, AgreesWithTheCLibraryConversionOverTheWholeRange) {
    std::vector<float> sample;
    // A fixed seed gives the same sample on every run, because the standard fixes mt19937's
    // sequence.
    std::mt19937 rng(20261213);
    // Random bit patterns: every binade, subnormals included.
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Infinities, NaNs and zeros are skipped, since the oracle has no branch for them.
        if (std::isfinite(f) && f != 0.0f) sample.push_back(f);
    }
    // Exact ties and near-ties at the sixth digit, and both sides of powers of ten.
    for (std::uint32_t k = 1000005; k < 16777216; k += 1130) sample.push_back(static_cast<float>(k));
    for (std::uint32_t k = 10000050; k < 16777216; k += 99990) sample.push_back(static_cast<float>(k));
    for (int p = -44; p <= 38; ++p) {
        const float t = static_cast<float>(std::pow(10.0, p));
        // nextafter adds the floats just below and just above each power of ten, where the field's
        // exponent steps.
        for (float f : {t, std::nextafter(t, 0.0f), std::nextafter(t, INFINITY)}) {
            sample.push_back(f);
            sample.push_back(-f);
        }
    }
    int mismatches = 0;
    for (float f : sample) {
        const std::string got = format_field(f), want = printf_field(f);
        // Only the first five mismatches are reported in detail; the count feeds the final check.
        if (got != want && ++mismatches <= 5) ADD_FAILURE() << f << ": " << got << " vs " << want;
    }
    EXPECT_EQ(mismatches, 0) << "of " << sample.size();
}

TEST(ResultRecord, ColumnsAndLineEnd) {
    EXPECT_EQ(format_record({}), "\r\n");
    EXPECT_EQ(format_record({250.0f}), "     0.250000E+03\r\n");
    EXPECT_EQ(format_record({1.0f, -2.5f}), "     0.100000E+01   -0.250000E+01\r\n");

    const std::string four = format_record({1.0f, -2.0f, 3.0f, -4.0f});
    // 3 leading spaces, then four 14-wide fields with 2 spaces before each of the last three: 3 +
    // 14 + 3*16 = 65, then CRLF.
    ASSERT_EQ(four.size(), 65u + 2u);
    EXPECT_EQ(four.substr(0, 3), "   ");
    EXPECT_EQ(four.substr(3, 14), format_field(1.0f));    // columns 4-17
    EXPECT_EQ(four.substr(19, 14), format_field(-2.0f));  // columns 20-33
    EXPECT_EQ(four.substr(35, 14), format_field(3.0f));   // columns 36-49
    EXPECT_EQ(four.substr(51, 14), format_field(-4.0f));  // columns 52-65
    EXPECT_EQ(four.substr(17, 2), "  ");
    EXPECT_EQ(four.substr(65), "\r\n");
}

struct Streams {
    std::ostringstream results, console;
};

TEST(ResultOutput, RecordKindsGoToTheResultsFileOnly) {
    Streams s;
    Output out(s.results, s.console, "/nonexistent/never-written");
    out.critical_stress(250.0f);
    out.limit_state(0.5f, 1.0f, -2.5f);
    out.mechanism_point(2.0f, 0.75f);
    // Three calls give five lines. The limit state yields its first value alone, then the other
    // two together, and an empty line comes before the mechanism point's record.
    EXPECT_EQ(s.results.str(),
              "     0.250000E+03\r\n"
              "     0.500000E+00\r\n"
              "     0.100000E+01   -0.250000E+01\r\n"
              "\r\n"
              "     0.200000E+01    0.750000E+00\r\n");
    EXPECT_EQ(s.console.str(), "");
}

TEST(ResultOutput, KapaMessageOnTheConsole) {
    Streams s;
    Output out(s.results, s.console, "/nonexistent/never-written");
    out.kapa_message();
    EXPECT_EQ(s.console.str(), "\n     BLAD W KAPA     NALEZY REDUKOWAC SRODNIK\n\n");
    EXPECT_EQ(s.results.str(), "");
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WarningFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name make the path unique. The file is removed before and after
        // each test, so no test sees another's file.
        path_ = std::filesystem::temp_directory_path() /
                ("sekcja-fort2-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

TEST_F(WarningFile, PointsWarningOnConsoleAndRewrittenFile) {
    {
        // Because the older file is longer, it checks that the warning replaces the whole content.
        std::ofstream old(path_, std::ios::binary);
        old << "an earlier warning that is longer than the new one, many lines\n\n\n\n\n\n\n";
    }
    Streams s;
    Output out(s.results, s.console, path_.string());
    out.points_warning(502);  // NPKT right-justified in 6 columns
    const std::string lines[] = {"", "     UWAGA!", "     LICZBA PUNKTOW CALKOWANIA WYNOSI    502",
                                 "     NALEZY PRZYJAC CO NAJWYZEJ ROWNA 500", ""};
    std::string lf, crlf;
    for (const auto& l : lines) {
        lf += l + "\n";
        crlf += l + "\r\n";
    }
    EXPECT_EQ(s.console.str(), lf);
    // The console lines end with LF, while the file's lines end with CRLF.
    EXPECT_EQ(slurp(path_), crlf);
    EXPECT_EQ(s.results.str(), "");
}

TEST_F(WarningFile, UntouchedWithoutTheWarning) {
    Streams s;
    Output out(s.results, s.console, path_.string());
    out.critical_stress(1.0f);
    out.limit_state(1.0f, 1.0f, 1.0f);
    out.mechanism_point(1.0f, 1.0f);
    out.kapa_message();
    // None of these calls creates the warning file, and warning_path still returns the path given
    // to the constructor.
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(out.warning_path(), path_.string());
}

}  // namespace
}  // namespace sekcja
