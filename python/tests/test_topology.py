"""Branched and closed sections through the public API, against plate and
member theory, the half box, the chain and their mirror images."""

import math
from dataclasses import replace

import pytest

import sekcja
from sekcja import Plate, Section, sections

E, NU = 2.1e5, 0.3


def plate_k(stress, b, t):
    """Buckling coefficient of a plate b x t at `stress`."""
    return stress / (math.pi ** 2 * E / (12.0 * (1.0 - NU ** 2)) * (t / b) ** 2)


# Each arm of a cruciform turns about the centre line like a plate simply
# supported there and free at its tip: the section buckles at that plate's
# load, k = 6 (1 - nu) / pi^2 + (b/L)^2 at long lengths.
@pytest.mark.parametrize("ratio", [1, 2, 5, 20])
def test_cruciform_buckles_as_a_plate_with_one_free_edge(ratio):
    b, t = 50.0, 2.0
    cross = sekcja.buckle(sections.cruciform(b, t, E, NU), ratio * b)
    arm = sekcja.buckle(sections.plate(b, t, E, NU, edges=("simple", "free")), ratio * b)
    assert cross.ok and arm.ok
    assert cross.load_parameter == pytest.approx(arm.load_parameter, rel=1e-6)
    assert cross.half_waves == 1


def test_a_long_cruciform_reaches_the_torsional_limit():
    # ... which is its torsional buckling stress G J / Ip (no warping) as a member
    b, t, L = 50.0, 2.0, 2500.0
    s = sections.cruciform(b, t, E, NU)
    r = sekcja.buckle(s, L)
    assert plate_k(r.critical_stress, b, t) == pytest.approx(6 * (1 - NU) / math.pi ** 2 + (b / L) ** 2,
                                                             rel=1e-3)
    p = sekcja.properties(s)
    assert r.critical_stress == pytest.approx(E / (2 * (1 + NU)) * p.J / (p.Ix + p.Iy), rel=0.01)


# A long I section buckles as a member about its minor axis,
# pi^2 E Iy / (A L^2): the torsional stress (G J + pi^2 E Iw / L^2) / Ip
# lies above it wherever local buckling leaves the section rigid (torsion
# alone is the long cruciform above).
@pytest.mark.parametrize("depth, width, tw, tf, L", [
    (200, 100, 6, 10, 10000),
    (200, 100, 6, 10, 20000),
    (400, 200, 8, 8, 8000),
    (100, 200, 10, 2, 16000),
])
def test_long_i_section_buckles_as_a_member(depth, width, tw, tf, L):
    s = sections.i_section(depth, width, tw, tf, E, NU)
    p = sekcja.properties(s)
    G = E / (2 * (1 + NU))
    euler = math.pi ** 2 * E * min(p.Ix, p.Iy) / (p.area * L ** 2)
    torsion = (G * p.J + math.pi ** 2 * E * p.Iw / L ** 2) / (p.Ix + p.Iy)
    assert euler < torsion
    r = sekcja.buckle(s, L)
    assert r.ok and r.half_waves == 1
    assert r.critical_stress == pytest.approx(euler, rel=0.01)


# The whole tube with equal walls in bending and the console's half box
# (symmetry edges at the flange centre lines), on the same integration grid.
@pytest.mark.parametrize("L", [100, 300, 1000])
def test_tube_in_bending_buckles_as_the_half_box(L):
    nodes = [(0.0, 0.0), (100.0, 0.0), (100.0, 200.0), (0.0, 200.0)]
    walls = [(0, 1), (1, 2), (2, 3), (3, 0)]
    tube = Section.from_nodes(nodes, [(i, j, Plate(None, 1.0, steps=40)) for i, j in walls],
                              E=E, nu=NU, load="bending")
    whole = sekcja.buckle(tube, L)
    half = sekcja.buckle(sections.box(100, 200, 1, 1, E, NU), L)
    assert whole.ok and half.ok
    assert whole.strain == pytest.approx(half.strain, rel=1e-6)
    assert whole.half_waves == half.half_waves


def lipped_channel_by_nodes(**kw):
    """The lipped channel 200 x 70 x 20 x 2 as a section between nodes that
    is not turned into a chain (angles None): the general engine."""
    chain = sections.lipped_channel(200, 70, 20, 2, E, NU, **kw)
    return chain, Section(chain.plates, None, None, None, E=E, nu=NU, reference=chain.reference,
                          nodes=chain.nodes, connectivity=chain.connectivity,
                          node_edges=chain.node_edges)


@pytest.mark.parametrize("L", [120, 600, 3000])
def test_the_general_engine_gives_the_chains_roots(L):
    chain, general = lipped_channel_by_nodes()
    a, b = sekcja.buckle(chain, L), sekcja.buckle(general, L)
    assert a.ok and b.ok
    # the chain's determinant and the assembled stiffness (symmetric part)
    # agree to the integrator's asymmetry
    assert b.load_parameter == pytest.approx(a.load_parameter, rel=1e-6)
    assert b.coefficients.stiffness_ratio == pytest.approx(a.coefficients.stiffness_ratio, rel=1e-4, abs=1e-5)
    for p, q in zip(a.mode, b.mode):
        assert abs(abs(q.states[4]).max() - abs(p.states[4]).max()) <= 1e-4 * 2.0


def unequal_cells():
    return sections.multicell([100.0, 60.0], 80.0, 1.0, E, NU, load={"P": 1.0, "Mx": 2e5})


def offset_tee():
    # a T whose web meets the flange off its middle
    return Section.from_nodes([(0.0, 0.0), (0.0, 80.0), (-30.0, 80.0), (60.0, 80.0)],
                              [(1, 0, 1.5), (1, 2, 2.0), (1, 3, 2.0)], E=E, nu=NU, load="bending-y")


@pytest.mark.parametrize("make", [unequal_cells, offset_tee])
@pytest.mark.parametrize("L", [60, 400])
def test_mirror_images_buckle_alike(make, L):
    s = make()
    a, b = sekcja.buckle(s, L), sekcja.buckle(s.mirrored(), L)
    assert a.ok and b.ok
    assert b.load_parameter == pytest.approx(a.load_parameter, rel=1e-9)
    assert b.coefficients.stiffness_ratio == pytest.approx(a.coefficients.stiffness_ratio, rel=1e-4)


def test_signature_of_an_i_section_matches_buckle():
    s = sections.i_section(200, 100, 2, 3, E, NU)
    lengths = [100.0, 400.0, 2000.0]
    curve = sekcja.signature(s, lengths, threads=2).stress
    for L, v in zip(lengths, curve):
        assert v == pytest.approx(sekcja.buckle(s, L).critical_stress, rel=1e-12)


def closed_cylinder(arcs, R=100.0, t=1.0):
    nodes = [(R * math.cos(2 * math.pi * k / arcs), R * math.sin(2 * math.pi * k / arcs)) for k in range(arcs)]
    return Section.from_nodes(nodes, [(k, (k + 1) % arcs, Plate(None, t, radius=R, steps=160 // arcs))
                                      for k in range(arcs)], E=E, nu=NU)


def test_a_closed_cylinder_of_curved_plates():
    # The same tube cut into 4 or 8 arcs (the same integration grid): alike
    # to the curved plate's own model, which makes a quarter arc differ from
    # two eighths by up to 0.3 % in a chain too; its lowest critical stress
    # over the lengths near the classical half-wave is the thin cylinder's
    # E t / (R sqrt(3 (1 - nu^2))).
    R, t = 100.0, 1.0
    classical = E * t / (R * math.sqrt(3 * (1 - NU ** 2)))
    half_wave = math.pi * math.sqrt(R * t) / (12 * (1 - NU ** 2)) ** 0.25
    lengths = [f * half_wave for f in (1.0, 1.5, 2.0, 2.5, 3.0)]
    four = sekcja.signature(closed_cylinder(4), lengths).stress
    eight = sekcja.signature(closed_cylinder(8), lengths).stress
    assert eight == pytest.approx(four, rel=5e-3)
    assert min(four) == pytest.approx(classical, rel=0.02)


# The count and the n lowest loads through the public API: just below each
# load the count is the number of loads below it, just above it one more
# (two at the cruciform's double root, flexure about either axis; a long
# cruciform has three loads within reach, the third its torsion).
@pytest.mark.parametrize("make, L, n, double", [
    (lambda: sections.i_section(200, 100, 2, 3, E, NU), 150, 4, False),
    (lambda: sections.i_section(200, 100, 2, 3, E, NU), 3000, 4, False),
    (lambda: sections.rhs(100, 200, 1, 2, 1, E, NU, load="bending"), 300, 4, False),
    (lambda: sections.multicell([100.0, 60.0], 80.0, 1.0, E, NU), 200, 4, False),
    (lambda: sections.cruciform(50, 2, E, NU), 5000, 3, True),
])
def test_counts_agree_with_the_lowest_roots(make, L, n, double):
    s = make()
    r = sekcja.buckle(s, L, modes=n)
    loads = r.load_parameters
    assert r.ok and len(loads) == n and loads[0] == r.load_parameter
    assert list(loads) == sorted(loads)
    for x in loads:
        below = sum(1 for y in loads if y < x * (1 - 1e-6))
        assert sekcja.count_below(s, L, load_parameter=x * (1 - 1e-6)) == below
        assert sekcja.count_below(s, L, load_parameter=x * (1 + 1e-6)) >= below + 1
    assert (loads[1] == pytest.approx(loads[0], rel=1e-9)) == double
    if not double:
        assert sekcja.count_below(s, L, load_parameter=loads[0] * (1 + 1e-6)) == 1


@pytest.mark.parametrize("load", ["compression", "bending-y"])
@pytest.mark.parametrize("L", [60, 400])
def test_flange_halves_differing_in_thickness_alone_keep_their_own_stiffness(load, L):
    # The halves are alike in every datum but their thickness, so the count
    # may take neither's stiffness for the other's: listed in either order,
    # the tee buckles alike.
    nodes = [(0.0, 0.0), (0.0, 80.0), (-40.0, 80.0), (40.0, 80.0)]
    halves = [(1, 2, 2.0), (1, 3, 3.0)]
    a = sekcja.buckle(Section.from_nodes(nodes, [(1, 0, 1.5)] + halves, E=E, nu=NU, load=load), L)
    b = sekcja.buckle(Section.from_nodes(nodes, [(1, 0, 1.5)] + halves[::-1], E=E, nu=NU, load=load), L)
    assert a.ok and b.ok
    assert b.load_parameter == pytest.approx(a.load_parameter, rel=1e-9)
