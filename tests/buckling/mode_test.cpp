// The buckling mode recovered at every integration point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "buckling/characteristic.hpp"
#include "driver/sekcja.hpp"
#include "output/stop.hpp"
#include "plate/prebuckling.hpp"
#include "plate/stiffness.hpp"
#include "buckling/mode.hpp"

namespace sekcja {
namespace {

struct Sink {
    std::ostringstream results, console;
    std::string warning = (std::filesystem::temp_directory_path() /
                           ("sekcja-mode-fort.2-" + std::to_string(::getpid())))
                              .string();
    Output out{results, console, warning};
};

TEST(Mode, ScaledSoThatTheLargestDeflectionIsThePlateThickness) {
    // The raw modes of these sections have AMAX = -0.0689 and +0.0173.
    struct Deck {
        float L, B, H;
    };
    for (const Deck d : {Deck{300.0f, 200.0f, 1.0f}, Deck{100.0f, 100.0f, 2.0f}}) {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        build_section(a, d.L, 100.0f, d.B, d.H, d.H, 2.1E5f, 0.3f, 235.0f);
        buckling_phase(a, s.out);
        double largest = 0.0, signed_largest = 0.0;
        for (int i = 1; i <= a.NR; ++i)
            for (int p = 1; p <= a.KR[i] + 1; ++p)
                if (std::fabs(a.mode(i, 5, p)) > largest) {
                    largest = std::fabs(a.mode(i, 5, p));
                    signed_largest = a.mode(i, 5, p);
                }
        EXPECT_LT(a.trace.AMAX_raw * (d.B == 200.0f ? 1.0f : -1.0f), 0.0f);
        EXPECT_NEAR(signed_largest, a.HP[1], 1e-6) << d.B;
        // The symmetry line at the start of the chain: u-free components only.
        for (int m : {2, 4, 6, 8}) EXPECT_EQ(a.mode(1, m, 1), 0.0) << m;
        // The mode passed through single precision before it was reloaded.
        for (int p = 1; p <= a.KR[2] + 1; ++p)
            EXPECT_EQ(a.mode(2, 5, p), static_cast<double>(static_cast<float>(a.mode(2, 5, p))));
    }
}

TEST(Mode, WebOfAUniformlyCompressedSquareBoxBucklesAsAHalfSine) {
    auto ap = make_analysis();
    Analysis& a = *ap;
    Sink s;
    build_section(a, 100.0f, 100.0f, 100.0f, 0.5f, 0.5f, 2.1E5f, 0.3f, 235.0f);
    for (int i = 1; i <= a.NR; ++i) a.SIG1[i] = a.SIG2[i] = 1.0f;
    buckling_phase(a, s.out);
    double wmax = 0.0;
    for (int p = 1; p <= a.KR[2] + 1; ++p) wmax = std::max(wmax, std::fabs(a.mode(2, 5, p)));
    const double sign = a.mode(2, 5, 21) > 0 ? 1.0 : -1.0;
    for (int p = 1; p <= a.KR[2] + 1; ++p) {
        const double eta = (p - 1) / 40.0;
        EXPECT_NEAR(sign * a.mode(2, 5, p) / wmax, std::sin(M_PI * eta), 0.01) << "eta " << eta;
    }
}

// A section model with the given steps per plate, ready for the march.
void prepared(Analysis& a, int kr1, int kr2, int kr3) {
    build_section(a, 300.0f, 100.0f, 200.0f, 1.0f, 1.0f, 2.1E5f, 0.3f, 235.0f);
    a.KR[1] = kr1;
    a.KR[2] = kr2;
    a.KR[3] = kr3;
    SZTYWNOSC(a);
    DOKRYTYCZ(a, a.EPS0);
    for (int j = 1; j < a.NR; ++j) a.FIR[j] = (a.FI[j] / 180.0f) * a.PI;
    a.M = 1;
    for (int i = 1; i <= a.NR; ++i) a.LAM[i] = ((static_cast<float>(a.M) * a.PI) * a.BP[i]) / a.L;
}

TEST(Mode, IntegrationPointCapacity) {
    {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        prepared(a, 166, 166, 166);  // 501 points: the capacity
        EXPECT_NO_THROW(FZZ(a, s.out, 10.0));
        EXPECT_EQ(s.console.str(), "");
    }
    {
        auto ap = make_analysis();
        Analysis& a = *ap;
        Sink s;
        prepared(a, 166, 167, 166);  // 502 points
        try {
            FZZ(a, s.out, 10.0);
            FAIL() << "no stop";
        } catch (const Stop& stop) {
            EXPECT_EQ(stop.text(), "4444");
        }
        const std::string warning =
            "\n     UWAGA!\n     LICZBA PUNKTOW CALKOWANIA WYNOSI    502\n"
            "     NALEZY PRZYJAC CO NAJWYZEJ ROWNA 500\n\n";
        EXPECT_EQ(s.console.str(), warning);
        std::ifstream in(s.warning, std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        std::string crlf;
        for (char c : warning) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(file.str(), crlf);
        std::filesystem::remove(s.warning);
    }
}

TEST(Norma, UnitColumnsAndZeroColumnsStayZero) {
    Mat4 ZR = {{3, 0, 1, 0}, {4, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    Mat4 ZI = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    NORMA(4, ZR, ZI);
    EXPECT_DOUBLE_EQ(ZR[0][0], 0.6);
    EXPECT_DOUBLE_EQ(ZR[1][0], 0.8);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(ZR[r][1], 0.0);
        EXPECT_EQ(ZI[r][1], 0.0);
        EXPECT_DOUBLE_EQ(ZR[r][2], 1.0 / std::sqrt(8.0));
    }
}

}  // namespace
}  // namespace sekcja
