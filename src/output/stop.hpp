// How the analysis ends early.
//
// A stage that cannot go on throws Stop carrying the fixed text the engineer
// sees (possibly empty).  The library never prints it and never exits: the
// caller decides what to show and which exit status to give.
#pragma once

#include <stdexcept>
#include <string>

namespace sekcja {

class Stop : public std::runtime_error {
public:
    explicit Stop(const std::string& text) : std::runtime_error(text), text_(text) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Stop texts of the analysis.
namespace stops {
inline const char* const kNr = "BLAD W NR";
inline const char* const kLayers = "BLAD W LICZBIE WARSTW";
inline const char* const kThickness = "BLAD W GRUBOSCI WARSTW";
inline const char* const kDeterminant = "WYZNACZNIK";
inline const char* const kNoCriticalLoad = "BRAK OBCIAZENIA KRYTYCZNEGO";
// The refinement of a bracketed critical load did not meet its tolerance.
inline const char* const kNoConvergence = "BRAK ZBIEZNOSCI OBCIAZENIA KRYTYCZNEGO";
// The count of buckling loads could not be formed where the search needed
// it: no result stands without it.
inline const char* const kUncounted = "WYNIK NIEPOTWIERDZONY: BRAK ZLICZENIA OBCIAZEN KRYTYCZNYCH";
// The count found buckling loads below no load at all: its stiffness is none.
inline const char* const kCountAtZero = "BLAD ZLICZENIA PRZY ZEROWYM OBCIAZENIU";
// A refined root, or the determinant's sign, disagrees with the bracket the
// count gave.
inline const char* const kOutsideBracket = "PIERWIASTEK POZA PRZEDZIALEM ZLICZENIA";
// The lowest root is counted at the same load whatever the half-wave number:
// no buckling load but a singular point of the plate-strip system (the
// pre-buckling shortening of order one), where its solution means nothing.
inline const char* const kSingularPoint = "PUNKT OSOBLIWY UKLADU PASM: BRAK OBCIAZENIA KRYTYCZNEGO";
inline const char* const kPoints = "4444";
inline const char* const kEigen = "BLAD W WARTOSCIACH WLASNYCH";
inline const char* const kZeroMode = "BLAD W POSTACI WYBOCZENIA";
inline const char* const kOddPoints = "99";
inline const char* const kCoefficients = "BLAD WE WSPOLCZYNNIKACH";
inline const char* const kMkrAboveMy = "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA";
inline const char* const kMinimum = "BLAD W POSZUKIWANIU MINIMUM";
inline const char* const kKapa = "BLAD W KAPA";
inline const char* const kNoLimitState = "BRAK STANU GRANICZNEGO DO M/MKR = 1000";
inline const char* const kMechanism = "BLAD W MECHANIZMIE";
inline const char* const kUltimate = "BLAD W SZEROKOSCI";
}  // namespace stops

}  // namespace sekcja
