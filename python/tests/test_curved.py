"""Curved plates: arcs, rounded corners and tubes against beam theory, shell
theory and the same sections with their arcs as flat facets."""

import math

import numpy as np
import pytest

import sekcja
from sekcja import Plate, Section
from sekcja import sections as S

E, NU = 2.1e5, 0.3
G = E / (2.0 * (1.0 + NU))


def arc_points(p0, p1, R, n):
    """n + 1 points along the shorter arc of signed radius R from p0 to p1
    (counter-clockwise for R > 0)."""
    (x0, y0), (x1, y1) = p0, p1
    c = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / c, (y1 - y0) / c
    h = math.sqrt(R * R - c * c / 4.0)
    s = 1.0 if R > 0 else -1.0
    cx, cy = (x0 + x1) / 2.0 - s * dy * h, (y0 + y1) / 2.0 + s * dx * h
    a0 = math.atan2(y0 - cy, x0 - cx)
    sweep = 2.0 * math.asin(c / (2.0 * abs(R)))
    return [(cx + abs(R) * math.cos(a0 + s * sweep * k / n), cy + abs(R) * math.sin(a0 + s * sweep * k / n))
            for k in range(n + 1)]


def faceted(section, n):
    """The section between nodes with each arc replaced by n flat facets
    between points on it."""
    nodes, plates = list(section.nodes), []
    for (i, j), p in zip(section.connectivity, section.plates):
        if not p.radius:
            plates.append((i, j, p.thickness))
            continue
        pts = arc_points(nodes[i], nodes[j], p.radius, n)
        ids = [i] + list(range(len(nodes), len(nodes) + n - 1)) + [j]
        nodes += pts[1:-1]
        plates += [(ids[k], ids[k + 1], p.thickness) for k in range(n)]
    return Section.from_nodes(nodes, plates, E=E, nu=NU)


def beam_stress(section, L):
    """The lowest flexural or flexural-torsional buckling stress of an open
    section by thin-walled beam theory (pinned, warping free), from its
    centre-line properties with the walls' own bending t^3/12 added."""
    p = sekcja.properties(section)
    Ix, Iy, Ixy = p.Ix, p.Iy, p.Ixy
    for (i, j), pl in zip(section.connectivity, section.plates):
        a, b = section.nodes[i], section.nodes[j]
        pts = arc_points(a, b, pl.radius, 64) if pl.radius else [a, b]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            ds = math.hypot(x1 - x0, y1 - y0)
            nx, ny = -(y1 - y0) / ds, (x1 - x0) / ds
            own = pl.thickness ** 3 / 12.0 * ds
            Ix, Iy, Ixy = Ix + own * ny * ny, Iy + own * nx * nx, Ixy + own * nx * ny
    k2 = (math.pi / L) ** 2
    x0, y0 = p.shear_centre[0] - p.centroid[0], p.shear_centre[1] - p.centroid[1]
    K = np.array([[E * Iy * k2, E * Ixy * k2, 0.0], [E * Ixy * k2, E * Ix * k2, 0.0],
                  [0.0, 0.0, G * p.J + E * p.Iw * k2]])
    M = np.array([[1.0, 0.0, y0], [0.0, 1.0, -x0], [y0, -x0, (Ix + Iy) / p.area + x0 * x0 + y0 * y0]])
    return min(np.linalg.eigvals(np.linalg.solve(M, K)).real) / p.area


def free_arc(R, sweep, t):
    a = math.radians(sweep) / 2.0
    nodes = [(R * math.cos(-a), R * math.sin(-a)), (R * math.cos(a), R * math.sin(a))]
    return Section.from_nodes(nodes, [(0, 1, Plate(None, t, radius=R))], E=E, nu=NU)


def tube(R, t):
    """A closed circular tube of four quarter arcs."""
    pts = [(R * math.cos(k * math.pi / 2), R * math.sin(k * math.pi / 2)) for k in range(4)]
    return Section.from_nodes(pts, [(k, (k + 1) % 4, Plate(None, t, radius=R)) for k in range(4)], E=E, nu=NU)


# An arc moves as a rigid body without strain: every mode in which it
# translates or turns (a long column's) comes out of beam theory.
@pytest.mark.parametrize("section, L, rel", [
    (free_arc(100.0, 5.0, 2.0), 20000.0, 5e-3),
    (free_arc(100.0, 30.0, 2.0), 20000.0, 5e-3),
    (free_arc(100.0, 90.0, 2.0), 20000.0, 5e-3),
    (free_arc(100.0, 180.0, 2.0), 20000.0, 5e-3),
    (free_arc(100.0, 180.0, 2.0), 50000.0, 5e-3),
    # the angle, 110 times too stiff when an arc's rigid motion strained it
    (S.angle(60, 60, 2, E, NU, radius=2), 20000.0, 1e-2),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=1), 8000.0, 1e-2),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=15), 8000.0, 1e-2),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=3), 20000.0, 1e-2),
    (S.zed(200, 70, 20, 2, E, NU, radius=3), 20000.0, 1e-2),
    (S.hat(100, 80, 20, 2, E, NU, radius=3), 20000.0, 1e-2),
    (S.i_section(200, 100, 6, 10, E, NU, radius=5), 10000.0, 1e-2),
], ids=["arc 5 degrees", "arc 30 degrees", "arc 90 degrees", "arc 180 degrees", "arc 180 degrees, 50 m",
        "angle 60x60x2 r 2", "lipped channel r 1, 8 m", "lipped channel r 15, 8 m", "lipped channel r 3, 20 m",
        "zed r 3", "hat r 3", "I section r 5"])
def test_long_columns_with_arcs_follow_beam_theory(section, L, rel):
    r = sekcja.buckle(section, L)
    assert r.status == 0
    assert r.critical_stress == pytest.approx(beam_stress(section, L), rel=rel)


# At moderate lengths (local, distortional and global modes) the arcs against
# flat facets: 16 facets for the angle's one corner; the engine's 20 plates
# leave the channel and the zed 2 and 3 facets a corner, whose error falls as
# 1/n^2 and is extrapolated.
@pytest.mark.parametrize("section, facets, L", [
    (S.angle(60, 60, 2, E, NU, radius=2), (16,), 300.0),
    (S.angle(60, 60, 2, E, NU, radius=2), (16,), 1000.0),
    (S.angle(60, 60, 2, E, NU, radius=2), (16,), 3000.0),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=3), (2, 3), 200.0),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=10), (2, 3), 600.0),
    (S.lipped_channel(200, 70, 20, 2, E, NU, radius=3), (2, 3), 2000.0),
    (S.zed(200, 70, 20, 2, E, NU, radius=3), (2, 3), 600.0),
    (S.zed(200, 70, 20, 2, E, NU, radius=3), (2, 3), 2000.0),
], ids=["angle 0.3 m", "angle 1 m", "angle 3 m", "channel r 3, 0.2 m", "channel r 10, 0.6 m",
        "channel r 3, 2 m", "zed 0.6 m", "zed 2 m"])
def test_rounded_sections_against_flat_facets(section, facets, L):
    got = sekcja.buckle(section, L).critical_stress
    values = [sekcja.buckle(faceted(section, n), L).critical_stress for n in facets]
    if len(values) == 1:
        want, rel = values[0], 5e-4
    else:  # Richardson's extrapolation from n = 2 and 3
        want, rel = values[1] + (values[1] - values[0]) * 4.0 / 5.0, 2e-3
    assert got == pytest.approx(want, rel=rel)


def test_thin_cylinder_and_tube_as_a_column():
    R, t = 100.0, 1.0
    classical = E * t / (R * math.sqrt(3.0 * (1.0 - NU ** 2)))
    L = math.pi * math.sqrt(R * t) / (12.0 * (1.0 - NU ** 2)) ** 0.25  # the axisymmetric half-wavelength
    assert sekcja.buckle(tube(R, t), L).critical_stress == pytest.approx(classical, rel=5e-3)
    # Euler: pi^2 E I / (A L^2), I = pi R^3 t (the wall's own bending adds (t/R)^2 / 8)
    for L in (20000.0, 50000.0):
        euler = math.pi ** 2 * E * (R * R / 2.0) / L ** 2
        assert sekcja.buckle(tube(R, t), L).critical_stress == pytest.approx(euler, rel=5e-3)


@pytest.mark.parametrize("L", [172.0, 300.0])
def test_panel_free_to_move_in_plane_buckles_below_the_cylinder_like_its_facets(L):
    # A panel of 10 degrees of a cylinder R/t = 3000 whose straight edges are
    # supported out of plane only: an edge mode, 10 % and 15 % below the
    # classical stress at these lengths, which 19 flat facets reproduce.
    R, t, sweep = 3000.0, 1.0, 10.0
    panel = Section([Plate(R * math.radians(sweep), t, radius=R)], [], start="simple", end="simple", E=E, nu=NU)
    chord = 2.0 * R * math.sin(math.radians(sweep / 19) / 2.0)
    facets = Section([Plate(chord, t, steps=4)] * 19, [sweep / 19] * 18, start="simple", end="simple", E=E,
                     nu=NU)
    classical = E * t / (R * math.sqrt(3.0 * (1.0 - NU ** 2)))
    got = sekcja.buckle(panel, L).critical_stress
    assert got == pytest.approx(sekcja.buckle(facets, L).critical_stress, rel=2e-3)
    assert got < 0.92 * classical


@pytest.mark.parametrize("L", [150.0, 1000.0, 5000.0])
def test_mirror_image_and_reversed_description_of_a_rounded_channel(L):
    s = S.lipped_channel(200, 70, 20, 2, E, NU, radius=3)
    reversed_ = Section.from_nodes(
        s.nodes, [(j, i, Plate(None, p.thickness, radius=-p.radius) if p.radius else p.thickness)
                  for (i, j), p in list(zip(s.connectivity, s.plates))[::-1]], E=E, nu=NU)
    r = sekcja.buckle(s, L).critical_stress
    assert sekcja.buckle(s.mirrored(), L).critical_stress == pytest.approx(r, rel=1e-6)
    assert sekcja.buckle(reversed_, L).critical_stress == pytest.approx(r, rel=1e-6)


# ---- the ready-made sections' corner radius ----------------------------------------


@pytest.mark.parametrize("make", [
    lambda r: S.lipped_channel(200, 70, 20, 2, E, NU, radius=r),
    lambda r: S.lipped_channel(200, 70, 0, 2, E, NU, radius=r),
    lambda r: S.zed(200, 70, 20, 2, E, NU, load="bending", radius=r),
    lambda r: S.hat(100, 80, 20, 2, E, NU, radius=r),
    lambda r: S.angle(60, 40, 2, E, NU, radius=r),
    lambda r: S.rhs(200, 100, 2, 3, 2.5, E, NU, radius=r),
    lambda r: S.i_section(200, 100, 6, 10, E, NU, load="bending", radius=r),
], ids=["lipped channel", "plain channel", "zed in bending", "hat", "angle", "rhs", "I section"])
def test_rounded_corners_keep_the_centre_line_dimensions(make):
    sharp, round_ = make(0), make(3.0)
    assert make(0.0) == sharp  # radius 0 is the sharp section, unchanged
    arcs = [p for p in round_.plates if p.radius]
    assert len(arcs) == len(round_.plates) - len(sharp.plates)
    # each arc turns by the corner's angle at centre-line radius 3 + t/2
    for p in arcs:
        assert abs(p.radius) == pytest.approx(3.0 + p.thickness / 2.0)
    ps, pr = sekcja.properties(sharp), sekcja.properties(round_)
    assert pr.extent == pytest.approx(ps.extent, abs=1e-9)  # the walls keep their centre lines
    assert pr.area < ps.area


def test_a_corner_radius_the_walls_cannot_hold_is_refused():
    with pytest.raises(ValueError, match="too large"):
        S.lipped_channel(200, 70, 20, 2, E, NU, radius=20)
    with pytest.raises(ValueError, match="too large"):
        S.i_section(200, 100, 6, 10, E, NU, radius=60)
    with pytest.raises(ValueError, match="radius"):
        S.angle(60, 60, 2, E, NU, radius=-1)
    with pytest.raises(ValueError, match="radius"):
        S.i_section(200, 100, 6, 10, E, NU, radius=math.nan)


@pytest.mark.parametrize("L", [100.0, 3000.0])
def test_count_of_a_rounded_tube_rises_by_one_at_each_of_its_lowest_loads(L):
    # the closed tube's roots are refined on the sign of its stiffness's
    # determinant; the count across each must rise by exactly one
    s = S.rhs(150, 100, 1.5, 1.5, 1.5, E, NU, radius=6)
    roots = sekcja.buckle(s, L, modes=4).load_parameters
    assert [sekcja.count_below(s, L, load_parameter=x * (1 - 1e-6)) for x in roots] == [0, 1, 2, 3]
    assert [sekcja.count_below(s, L, load_parameter=x * (1 + 1e-6)) for x in roots] == [1, 2, 3, 4]


def ring(R, t, n, turn=0.0, load="compression"):
    """A closed circular tube of n equal arcs, its first node `turn` radians
    from the x axis."""
    pts = [(R * math.cos(turn + 2 * math.pi * k / n), R * math.sin(turn + 2 * math.pi * k / n)) for k in range(n)]
    return Section.from_nodes(pts, [(k, (k + 1) % n, Plate(None, t, radius=R)) for k in range(n)], E=E, nu=NU,
                              load=load)


def split_arcs(section, n, load):
    """The section between nodes with each arc described as n arcs."""
    nodes, plates = list(section.nodes), []
    for (i, j), p in zip(section.connectivity, section.plates):
        if not p.radius:
            plates.append((i, j, p.thickness))
            continue
        ids = [i] + list(range(len(nodes), len(nodes) + n - 1)) + [j]
        nodes += arc_points(nodes[i], nodes[j], p.radius, n)[1:-1]
        plates += [(ids[k], ids[k + 1], Plate(None, p.thickness, radius=p.radius)) for k in range(n)]
    return Section.from_nodes(nodes, plates, E=E, nu=NU, load=load)


# Beam theory's stress across an arc goes with the distance from the neutral
# axis: an arc is analysed in pieces that follow it, and the stress is 1 at
# the extreme fibre wherever it lies, so the load does not depend on how
# many arcs describe the wall or where their nodes are (within 0.5 %; the
# 4-arc tube was 13 % and 8 % stiffer than the 20-arc one, the turned one 7 %
# softer than the unturned).
@pytest.mark.parametrize("L, tubes", [
    (51.84, [(4, 0.0), (8, 0.0), (16, 0.0), (20, 0.0), (4, math.pi / 4), (5, 0.3)]),
    (17.28, [(4, 0.0), (8, 0.0), (4, math.pi / 4)]),
], ids=["51.84", "17.28"])
def test_a_tube_in_bending_buckles_alike_however_its_arcs_lie(L, tubes):
    values = [sekcja.buckle(ring(100.0, 1.0, n, turn, "bending"), L).critical_stress for n, turn in tubes]
    assert max(values) == pytest.approx(min(values), rel=5e-3)


def test_rounded_rhs_in_bending_alike_with_one_or_two_arcs_a_corner():
    # about the diagonal the corner arcs hold the extreme fibres (727.3
    # against 764.3 when the stress was linear along each arc)
    load = {"Mx": 1.0, "My": 1.0}
    one = S.rhs(100, 100, 2, 2, 2, E, NU, radius=10, load=load)
    two = split_arcs(one, 2, load)
    got = sekcja.buckle(one, 100.0).critical_stress
    assert got == pytest.approx(sekcja.buckle(two, 100.0).critical_stress, rel=2e-3)
    # the mirror image carries the mirrored load
    assert sekcja.buckle(one.mirrored(), 100.0).critical_stress == pytest.approx(got, rel=1e-6)


def test_stresses_replaced_after_a_bending_load_stand():
    # dsm.compression replaces a section's own load by uniform compression:
    # the arcs then carry that, not the bending they were given
    from dataclasses import replace
    bent = S.rhs(100, 100, 2, 2, 2, E, NU, radius=10, load={"Mx": 1.0, "My": 1.0})
    pressed = replace(bent, plates=tuple(replace(p, stress=(1.0, 1.0)) for p in bent.plates))
    assert sekcja.buckle(pressed, 100.0).critical_stress == pytest.approx(
        sekcja.buckle(S.rhs(100, 100, 2, 2, 2, E, NU, radius=10), 100.0).critical_stress, rel=1e-9)


def arcs_with_fin(R, t, big, small, fin):
    """A panel of two arcs (big and small degrees), simply supported held at
    its straight edges, with a radial fin of `fin` x 1 at their joint."""
    pt = lambda deg, r=R: (r * math.cos(math.radians(deg)), r * math.sin(math.radians(deg)))
    nodes = [pt(0), pt(big), pt(big + small), pt(big, R + fin)]
    return Section.from_nodes(nodes, [(0, 1, Plate(None, t, radius=R)), (1, 2, Plate(None, t, radius=R)),
                                      (1, 3, 1.0)], E=E, nu=NU, edges={0: "simple-held", 2: "simple-held"})


# Arcs that need more than MAX_STEPS steps in a closed or branched section are
# cut at new nodes on them (they stopped without a critical load); their
# modes still come back one a plate, and the load parameter in units of the
# reference plate as given.
@pytest.mark.parametrize("section, R", [
    (ring(1500.0, 1.0, 3), 1500.0),
    (ring(3000.0, 1.0, 3), 3000.0),
    (ring(3000.0, 1.0, 4), 3000.0),
    (arcs_with_fin(3000.0, 1.0, 85.0, 5.0, 10.0), 3000.0),
], ids=["3 arcs R 1500", "3 arcs R 3000", "4 arcs R 3000", "branched panel R 3000"])
def test_wide_arcs_between_nodes_against_the_thin_cylinder(section, R):
    t = 1.0
    classical = E * t / (R * math.sqrt(3.0 * (1.0 - NU ** 2)))
    L = math.pi * math.sqrt(R * t) / (12.0 * (1.0 - NU ** 2)) ** 0.25
    r = sekcja.buckle(section, L)
    assert r.status == 0
    assert r.critical_stress == pytest.approx(classical, rel=1e-3)
    assert len(r.mode) == len(section.plates)
    for m, p in zip(r.mode, section.plates):
        # widths as the module holds the nodes (single precision)
        assert (m.eta[0], m.eta[-1], m.width) == pytest.approx((0.0, 1.0, p.width), rel=1e-4)
        assert np.all(np.diff(m.eta) > 0.0)
    assert sekcja.count_below(section, L, load_parameter=0.999 * r.load_parameter) == 0
    assert sekcja.count_below(section, L, load_parameter=1.001 * r.load_parameter) >= 1
