// Plates and sections the tests of the buckling and post-buckling stages share.
#pragma once

#include "driver/deck.hpp"
#include "model/section.hpp"

namespace sekcja {
namespace test_sections {

// An isotropic steel plate (E = 2.1E5, nu = 0.3).
inline Plate plate(float width, float t, int steps, float radius = 0.0f, float sig1 = 1.0f, float sig2 = 1.0f) {
    Plate p;
    p.width = width;
    p.thickness = t;
    p.layers = {isotropic_layer(t, 2.1E5f, 0.3f)};
    p.steps = steps;
    p.radius = radius;
    p.sig1 = sig1;
    p.sig2 = sig2;
    return p;
}

// The README's lipped channel 200 x 70 x 20 x 2 in compression, free lips,
// with its default steps; the web is the reference plate.
inline Section lipped_channel(float length) {
    Section s;
    s.length = length;
    s.plates = {plate(20, 2, 4), plate(70, 2, 8), plate(200, 2, 20), plate(70, 2, 8), plate(20, 2, 4)};
    s.angles = {90, 90, 90, 90};
    s.start = s.end = Edge::free;
    s.reference = 3;
    return s;
}

// The bundled example's steel box deck, 100 x 200 x 1 in S235, of length L.
inline Deck steel_box_deck(float L) {
    Deck d;
    d.A = 100.0f;
    d.B = 200.0f;
    d.L = L;
    d.H = 1.0f;
    d.E = 2.1E5f;
    d.NI = 0.3f;
    d.SIGY = 235.0f;
    return d;
}

}  // namespace test_sections
}  // namespace sekcja
