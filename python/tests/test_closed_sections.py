"""Closed sections in long modes, against the classical theory of thin-walled
tubes: Euler's column in compression, and in bending the lateral-torsional
moment of a member whose torsion is carried by the shear flow round the cell
(Bredt), M = (pi/L) sqrt(E Iz G J) with J = 4 A^2 t / (perimeter)."""

import math

import pytest

import sekcja
from sekcja import Layer, Plate, Section, sections

E, NU = 2.1e5, 0.3


def tube_properties(b, h, t):
    """Area, second moments about the horizontal (Iy) and vertical (Iz)
    axes, and Bredt's torsion constant of a tube of centre lines b x h."""
    area = 2 * (b + h) * t
    Iy = 2 * b * t * (h / 2) ** 2 + 2 * t * h ** 3 / 12
    Iz = 2 * h * t * (b / 2) ** 2 + 2 * t * b ** 3 / 12
    J = 4 * (b * h) ** 2 * t / (2 * (b + h))
    return area, Iy, Iz, J


def tube(b, h, t, G=None, load="bending"):
    """sections.rhs, or the same tube of one orthotropic layer whose shear
    modulus G is chosen apart from E and nu."""
    if G is None:
        return sections.rhs(b, h, t, t, t, E, NU, load=load)
    wall = lambda: Plate(None, t, layers=(Layer(t, E1=E, E2=E, nu12=NU, G12=G),))
    return Section.from_nodes([(0, 0), (b, 0), (b, h), (0, h)],
                              [(0, 1, wall()), (1, 2, wall()), (2, 3, wall()), (3, 0, wall())], load=load)


# Long enough for the member to twist and bend as a whole (shorter tubes in
# bending buckle lower, locally or with the walls distorting).  The
# pre-buckling stretch of the walls acting on the shear flow put these
# 1/sqrt(1 - (1 + nu) G J / (E Iy)) above the classical moment: +15 %
# (100 x 300), +100 % (square), +240 % (300 x 100), +7 % with G = E/5.
@pytest.mark.parametrize("b, h, t, L, G", [
    (100, 300, 2, 200e3, None),
    (100, 100, 2, 100e3, None),
    (200, 100, 4, 100e3, None),
    (300, 100, 2, 200e3, None),
    (100, 300, 2, 200e3, E / 5),
])
def test_long_tube_in_bending_buckles_at_the_classical_moment(b, h, t, L, G):
    # The strip's moment approaches the classical one from below as 1/L^2
    # (the walls' distortion and shear): 0.987 and 0.997 of it at 100 and
    # 200 m for the 100 x 300 tube.  Extrapolated from L/2 and L, it is the
    # classical moment.
    area, Iy, Iz, J = tube_properties(b, h, t)
    shear = E / (2 * (1 + NU)) if G is None else G
    ratio = []
    for length in (L / 2, L):
        r = sekcja.buckle(tube(b, h, t, G), length)
        assert r.status == 0, r.stop
        stress = r.strain * E  # the stress at the compressed top flange
        ratio.append(stress * Iy / (h / 2) / (math.pi / length * math.sqrt(E * Iz * shear * J)))
    assert ratio[0] < ratio[1] <= 1 + 1e-3
    assert (4 * ratio[1] - ratio[0]) / 3 == pytest.approx(1, abs=2e-3)


@pytest.mark.parametrize("b, h, t, L", [
    (100, 300, 2, 20e3),
    (100, 100, 2, 20e3),
    (200, 100, 4, 20e3),
])
def test_long_tube_in_compression_is_euler_column(b, h, t, L):
    area, Iy, Iz, J = tube_properties(b, h, t)
    r = sekcja.buckle(tube(b, h, t, load="compression"), L)
    assert r.status == 0, r.stop
    assert r.critical_stress == pytest.approx(math.pi ** 2 * E * min(Iy, Iz) / (area * L ** 2), rel=1e-3)


def test_the_moment_follows_the_shear_modulus_as_bredt_has_it():
    # M^2 proportional to G J: a quarter of the shear modulus, half the
    # moment (with the stretch terms the ratio was 0.475).
    b, h, t, L = 100, 300, 2, 200e3
    stiff = sekcja.buckle(tube(b, h, t, E / 5.2), L)
    soft = sekcja.buckle(tube(b, h, t, E / 20.8), L)
    assert stiff.status == soft.status == 0, (stiff.stop, soft.stop)
    assert soft.strain / stiff.strain == pytest.approx(0.5, rel=2e-3)


def test_a_long_tube_with_rounded_corners_buckles_at_the_classical_moment():
    # Its corners are arcs, whose system forms its own stretches: they go
    # too (+15 % with them), and J, Iz and the extreme fibre are the
    # rounded centre line's.
    s = sections.rhs(100, 300, 2, 2, 2, E, NU, load="bending", radius=6)
    p = sekcja.properties(s)
    L = 200e3
    moment = math.pi / L * math.sqrt(E * p.Iy * E / (2 * (1 + NU)) * p.J)
    r = sekcja.buckle(s, L)
    assert r.status == 0, r.stop
    top = p.extent[3] - p.centroid[1]
    assert r.critical_stress * p.Ix / top == pytest.approx(moment, rel=3e-3)
