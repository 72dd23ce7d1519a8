"""Thin-walled section properties against hand-worked values."""

import math

import pytest

import sekcja
from sekcja import Plate, Section
from sekcja.properties import _centre_line

T = 2.0


def approx(v):
    return pytest.approx(v, rel=1e-12, abs=1e-9)


def i_section(h, b, tw, tf):
    """Web from (0, 0) to (0, h), flanges b wide centred on its ends."""
    nodes = [(-b / 2, 0), (0, 0), (b / 2, 0), (-b / 2, h), (0, h), (b / 2, h)]
    return _centre_line(nodes, [(0, 1, tf), (1, 2, tf), (3, 4, tf), (4, 5, tf), (1, 4, tw)])


def test_i_section():
    h, b, tw, tf = 300.0, 150.0, 6.0, 10.0
    p = i_section(h, b, tw, tf)
    Ix = 2 * b * tf * (h / 2) ** 2 + tw * h ** 3 / 12
    Iy = 2 * tf * b ** 3 / 12
    assert p.area == approx(2 * b * tf + h * tw)
    assert p.centroid == (approx(0.0), approx(h / 2))
    assert (p.Ix, p.Iy, p.Ixy) == (approx(Ix), approx(Iy), approx(0.0))
    assert (p.I1, p.I2, p.angle) == (approx(Ix), approx(Iy), approx(0.0))
    assert (p.Wx_top, p.Wx_bottom) == (approx(Ix / (h / 2)), approx(Ix / (h / 2)))
    assert (p.Wy_left, p.Wy_right) == (approx(Iy / (b / 2)), approx(Iy / (b / 2)))
    assert p.J == approx((2 * b * tf ** 3 + h * tw ** 3) / 3)
    assert p.cells == 0 and not p.closed
    assert p.shear_centre == (approx(0.0), approx(h / 2))
    assert p.Iw == approx(tf * b ** 3 * h ** 2 / 24)


def test_tee():
    # flange b x tf at the top, web h x tw hanging from its middle
    h, b, tw, tf = 120.0, 100.0, 5.0, 8.0
    p = _centre_line([(-b / 2, h), (0, h), (b / 2, h), (0, 0)],
                     [(0, 1, tf), (1, 2, tf), (1, 3, tw)])
    A = b * tf + h * tw
    yc = (b * tf * h + h * tw * h / 2) / A
    Ix = b * tf * (h - yc) ** 2 + tw * h ** 3 / 12 + h * tw * (h / 2 - yc) ** 2
    assert p.area == approx(A)
    assert p.centroid == (approx(0.0), approx(yc))
    assert (p.Ix, p.Iy) == (approx(Ix), approx(tf * b ** 3 / 12))
    assert (p.Wx_top, p.Wx_bottom) == (approx(Ix / (h - yc)), approx(Ix / yc))
    assert p.J == approx((b * tf ** 3 + h * tw ** 3) / 3)
    # every plate passes through the junction: the shear centre, no warping
    assert p.shear_centre == (approx(0.0), approx(h))
    assert p.Iw == pytest.approx(0.0, abs=1e-6 * Ix * h ** 2)


def test_lipped_channel():
    # web a on the y axis, flanges b to +x, lips c turned inwards, sharp
    # corners: the shear centre and warping constant of the cold-formed
    # steel design manuals
    a, b, c, t = 200.0, 70.0, 20.0, T
    p = _centre_line([(b, c), (b, 0), (0, 0), (0, a), (b, a), (b, a - c)],
                     [(k, k + 1, t) for k in range(5)])
    A = (a + 2 * b + 2 * c) * t
    xc = (2 * b * t * b / 2 + 2 * c * t * b) / A
    Ix = t * a ** 3 / 12 + 2 * b * t * (a / 2) ** 2 + 2 * (t * c ** 3 / 12 + c * t * (a / 2 - c / 2) ** 2)
    Iy = a * t * xc ** 2 + 2 * (t * b ** 3 / 12 + b * t * (b / 2 - xc) ** 2) + 2 * c * t * (b - xc) ** 2
    m = b * (3 * a * a * b + c * (6 * a * a - 8 * c * c)) / (
        a ** 3 + 6 * a * a * b + c * (8 * c * c - 12 * a * c + 6 * a * a))
    Iw = a * a * b * b * t / 12 * (
        2 * a ** 3 * b + 3 * a * a * b * b + 48 * c ** 4 + 112 * b * c ** 3 + 8 * a * c ** 3
        + 48 * a * b * c * c + 12 * a * a * c * c + 12 * a * a * b * c + 6 * a ** 3 * c) / (
        6 * a * a * b + (a + 2 * c) ** 3 - 24 * a * c * c)
    assert p.area == approx(A)
    assert p.centroid == (approx(xc), approx(a / 2))
    assert (p.Ix, p.Iy, p.Ixy) == (approx(Ix), approx(Iy), approx(0.0))
    assert (p.Wy_left, p.Wy_right) == (approx(Iy / xc), approx(Iy / (b - xc)))
    assert p.J == approx((a + 2 * b + 2 * c) * t ** 3 / 3)
    assert p.shear_centre == (approx(-m), approx(a / 2))
    assert p.Iw == approx(Iw)


@pytest.mark.parametrize("walls, J", [
    # (top, bottom, sides) of a box b x d: Bredt, 4 A^2 / sum(b / t)
    ((2.0, 2.0, 2.0), 4 * (100 * 60) ** 2 / (2 * 100 / 2 + 2 * 60 / 2)),
    ((3.0, 1.0, 2.0), 4 * (100 * 60) ** 2 / (100 / 3 + 100 / 1 + 2 * 60 / 2)),
])
def test_closed_box(walls, J):
    b, d = 100.0, 60.0
    top, bottom, side = walls
    p = _centre_line([(0, 0), (b, 0), (b, d), (0, d)],
                     [(0, 1, bottom), (1, 2, side), (2, 3, top), (3, 0, side)])
    A = b * (top + bottom) + 2 * d * side
    yc = (b * top * d + 2 * d * side * d / 2) / A
    Ix = b * bottom * yc ** 2 + b * top * (d - yc) ** 2 + 2 * (side * d ** 3 / 12 + side * d * (d / 2 - yc) ** 2)
    assert p.area == approx(A)
    assert p.centroid == (approx(b / 2), approx(yc))
    assert p.Ix == approx(Ix)
    assert p.J == approx(J)
    assert p.cells == 1 and p.closed
    assert p.shear_centre is None and p.Iw is None


def test_two_cells_and_a_fin():
    # two equal cells side by side: the middle wall carries no shear flow by
    # symmetry, so J is Bredt's of the outer wall; a fin adds b t^3 / 3
    b, d, t = 100.0, 60.0, T
    nodes = [(0, 0), (b, 0), (2 * b, 0), (2 * b, d), (b, d), (0, d), (b, d + 40)]
    cells = [(0, 1, t), (1, 2, t), (2, 3, t), (3, 4, t), (4, 5, t), (5, 0, t), (1, 4, t)]
    outer = 4 * (2 * b * d) ** 2 / (2 * (2 * b + d) / t)
    p = _centre_line(nodes, cells)
    assert (p.J, p.cells) == (approx(outer), 2)
    p = _centre_line(nodes, cells + [(4, 6, 3.0)])
    assert (p.J, p.cells) == (approx(outer + 40 * 3.0 ** 3 / 3), 2)


def test_tube_of_arcs():
    # four quarter arcs of radius R, each between its nodes
    R, t = 50.0, T
    p = _centre_line([(R, 0), (0, R), (-R, 0), (0, -R)],
                     [(0, 1, t, R), (1, 2, t, R), (2, 3, t, R), (3, 0, t, R)])
    assert p.area == approx(2 * math.pi * R * t)
    assert (p.Ix, p.Iy) == (approx(math.pi * R ** 3 * t), approx(math.pi * R ** 3 * t))
    assert p.J == approx(2 * math.pi * R ** 3 * t)
    assert p.extent == tuple(approx(v) for v in (-R, R, -R, R))


def test_open_arc_against_formula():
    # a half tube (semicircle of radius R): shear centre 4 R / pi from the
    # centre, beyond the arc's middle; Iw = t R^5 (pi^3 / 12 - 8 / pi); the
    # same semicircle in two arcs
    R, t = 40.0, T
    one = _centre_line([(0, -R), (0, R)], [(0, 1, t, R)])
    two = _centre_line([(0, -R), (R, 0), (0, R)], [(0, 1, t, R), (1, 2, t, R)])
    assert one.shear_centre == (approx(4 * R / math.pi), approx(0.0))
    assert two.shear_centre == (approx(4 * R / math.pi), approx(0.0))
    assert two.Iw == approx(one.Iw)
    assert one.Iw == approx(t * R ** 5 * (math.pi ** 3 / 12 - 8 / math.pi))
    assert one.centroid == (approx(2 * R / math.pi), approx(0.0))


def test_chain_section_takes_widths_angles_and_radii():
    # the lipped channel as a chain of widths and angles, its first lip
    # heading down from the origin: the values between nodes, shifted
    a, b, c, t = 200.0, 70.0, 20.0, T
    chain = Section([Plate(c, t), Plate(b, t), Plate(a, t), Plate(b, t), Plate(c, t)],
                    [-90.0] * 4, E=2.1e5, nu=0.3)
    p = sekcja.properties(chain, heading=-90.0)
    q = _centre_line([(b, c), (b, 0), (0, 0), (0, a), (b, a), (b, a - c)],
                     [(k, k + 1, t) for k in range(5)])
    for name in ("area", "Ix", "Iy", "Ixy", "J", "Iw"):
        assert getattr(p, name) == pytest.approx(getattr(q, name), rel=1e-12, abs=1e-6), name
    assert p.shear_centre == pytest.approx((q.shear_centre[0] - b, q.shear_centre[1] - c), abs=1e-9)
    # a chain of curved plates: a tube cut open along one line has the open
    # tube's area and 2 pi R t^3 / 3
    R = 50.0
    tube = Section([Plate(math.pi * R / 2, t, radius=R)] * 4, [0.0] * 3, E=2.1e5, nu=0.3)
    p = sekcja.properties(tube)
    assert (p.area, p.J, p.cells) == (approx(2 * math.pi * R * t), approx(2 * math.pi * R * t ** 3 / 3), 0)
    assert (p.Ix, p.Iy) == (approx(math.pi * R ** 3 * t), approx(math.pi * R ** 3 * t))
