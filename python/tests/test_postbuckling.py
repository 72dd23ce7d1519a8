"""After the critical load, for any section: the post-buckling coefficients of
every kind of mode, the mode itself, curved plates and mirror images, judged
by physics (an Euler column keeps no stiffness after buckling) and by
invariance (reversing the chain, splitting a plate, mirroring the section)."""

import math
from dataclasses import replace

import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section

E, NU = 2.1e5, 0.3


def reversed_chain(s: Section) -> Section:
    """The same section walked from its other end: each plate turned end for
    end (stresses, part and radius), its layer stack reversed and its fibre
    angles negated, the junction angles reversed and negated."""
    plates = []
    for p in reversed(s.plates):
        layers = None if p.layers is None else tuple(replace(l, angle=-l.angle) for l in reversed(p.layers))
        plates.append(replace(p, stress=p.stress[::-1], part=(1.0 - p.part[1], 1.0 - p.part[0]),
                              radius=-p.radius, layers=layers))
    return Section(plates, [-a for a in reversed(s.angles)], start=s.end, end=s.start, E=s.E, nu=s.nu)


def deflection(r):
    return np.concatenate([m.states[4] for m in r.mode])


# ---- the coefficients of modes that move the fold lines --------------------------


@pytest.mark.parametrize("L, lo, hi", [(150.0, 0.6, 0.75), (900.0, 0.2, 0.5), (3000.0, 0.1, 0.5),
                                       (10000.0, 0.0, 1e-5)],
                         ids=["local", "distortional", "flexural-torsional", "flexural"])
def test_lipped_channel_stiffness_ratio_for_every_mode(L, lo, hi):
    # With w alone in the quartic term: -0.055 at 900 mm, -2.27 at 3000,
    # -0.58 at 10 000, status 0.  At 10 000 mm the member buckles as an
    # Euler column: every fibre shortens alike, no stiffness is left.
    r = sekcja.buckle(sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), L)
    assert r.status == 0, r.stop
    assert lo <= r.coefficients.stiffness_ratio <= hi
    assert r.coefficients.B1111 >= 0.0


def test_euler_columns_keep_no_stiffness_after_buckling():
    # A free strip 10 x 1 buckles out of its plane at pi^2 E t^2 / (12 L^2);
    # a [0/90] strip with simple edges buckles in its plane (ETA was inf).
    strip = Section([Plate(10, 1)], [], start="free", end="free", E=E, nu=NU)
    r = sekcja.buckle(strip, 500.0, window=(0.0, 0.01, 1e-5))
    assert r.critical_stress == pytest.approx(math.pi ** 2 * E / (12 * 500.0 ** 2), rel=1e-3)
    assert 0.0 <= r.coefficients.stiffness_ratio < 1e-6
    ply = lambda a: Layer(0.5, E1=140e3, E2=10e3, nu12=0.3, G12=5e3, angle=a)
    cross = Section([Plate(10, 1, layers=[ply(0), ply(90)])], [], start="simple", end="simple")
    r = sekcja.buckle(cross, 500.0)
    assert r.status == 0, r.stop
    assert 0.0 <= r.coefficients.stiffness_ratio < 1e-6


def test_a_mode_without_deflection_keeps_the_critical_load():
    # A strip 10 x 1, simple edges free in plane, L = 500: it buckles in its
    # own plane, sigma = pi^2 E (b^2/12) / L^2, a mode with no deflection to
    # scale by.  The critical load is a result; the mode and the
    # coefficients are absent, and the stop says why.
    strip = Section([Plate(10, 1)], [], start="simple", end="simple", E=E, nu=NU)
    euler = math.pi ** 2 * E * (10.0 ** 2 / 12.0) / 500.0 ** 2
    r = sekcja.buckle(strip, 500.0)
    assert (r.status, r.stop) == (1, "BLAD W POSTACI WYBOCZENIA")
    assert r.critical_stress == pytest.approx(euler, rel=2e-3)
    assert r.mode is None and r.coefficients is None
    assert sekcja.signature(strip, [500.0]).stress[0] == pytest.approx(r.critical_stress)


# ---- the stress where the integrals take it ---------------------------------------


def test_plate_in_bending_reversed_or_split():
    # The stress taken half a step off over the whole plate gave ETA 0.8601
    # as given, 0.8107 reversed, 0.9751 split in two; the critical load was
    # the same in all three.
    given = Section([Plate(100, 1, stress=(1, -1), steps=40)], [], start="simple", end="simple", E=E, nu=NU)
    split = Section([Plate(100, 1, stress=(1, -1), steps=20, part=(0, 0.5)),
                     Plate(100, 1, stress=(1, -1), steps=20, part=(0.5, 1))], [0.0],
                    start="simple", end="simple", E=E, nu=NU)
    etas = [sekcja.buckle(s, 66.7).coefficients.stiffness_ratio
            for s in (given, reversed_chain(given), split)]
    assert etas == pytest.approx([etas[0]] * 3, abs=1e-5)


# ---- the mode of a plate whose buckles die away across it ----------------------------


def test_plate_in_bending_with_symmetry_edges_has_its_mode():
    # Its buckles sit at the compressed edge and die away across the tension
    # side: the march from the compressed edge left no eigenvalue at zero and
    # the least modulus took an in-plane direction ("BLAD W POSTACI
    # WYBOCZENIA"; 13 of 40 signature points nan).
    s = Section([Plate(200, 1, stress=(1, -1))], [], start="symmetry", end="symmetry", E=E, nu=NU)
    r, rr = sekcja.buckle(s, 30.0), sekcja.buckle(reversed_chain(s), 30.0)
    assert r.status == 0, r.stop
    assert r.load_parameter == pytest.approx(rr.load_parameter, rel=1e-7)
    np.testing.assert_allclose(deflection(r), deflection(rr)[::-1], atol=1e-5)
    assert r.coefficients.stiffness_ratio == pytest.approx(rr.coefficients.stiffness_ratio, abs=1e-5)
    lengths = np.linspace(10.0, 400.0, 40)
    assert not np.isnan(sekcja.signature(s, lengths).stress).any()


def test_a_mode_in_the_plates_plane_is_refused_alike_between_nodes():
    # 10 x 2.5, antisymmetry and simple edges, 8 steps, L = 27.183: at a
    # strain of 0.18 it buckles in its own plane.  The chain said so
    # ("BLAD W POSTACI WYBOCZENIA"); between nodes the null vector's
    # rounding-level deflection was scaled to the thickness, u and v 3e29,
    # status 0.
    s = Section([Plate(10, 2.5, steps=8)], [], start="antisymmetry", end="simple", E=E, nu=NU)
    nodes = Section(s.plates, None, None, None, E=E, nu=NU, nodes=((0.0, 0.0), (10.0, 0.0)),
                    connectivity=((0, 1),), node_edges={0: "antisymmetry", 1: "simple"})
    results = [sekcja.buckle(x, 27.183) for x in (s, reversed_chain(s), nodes)]
    assert [(r.status, r.stop) for r in results] == [(1, "BLAD W POSTACI WYBOCZENIA")] * 3
    assert [r.strain for r in results] == pytest.approx([results[0].strain] * 3, rel=1e-6)
    assert all(r.mode is None and r.coefficients is None for r in results)


# ---- curved plates: the position terms ------------------------------------------------


@pytest.mark.parametrize("angle", [90.0, 30.0])
def test_curved_panel_in_bending_and_its_reverse(angle):
    # R/t = 100 in in-plane bending, L = 20: with s(t)*t in place of the
    # integral of s the reversed panel's strain was 0.35 % (90 degrees) and
    # 0.37 % (30 degrees) higher, its ETA 0.690 against 0.727 (90 degrees).
    s = sekcja.sections.cylinder_panel(100.0, 1.0, angle, E, NU, load="bending", steps=40)
    a, b = sekcja.buckle(s, 20.0), sekcja.buckle(reversed_chain(s), 20.0)
    assert b.strain == pytest.approx(a.strain, rel=1e-6)
    assert b.coefficients.stiffness_ratio == pytest.approx(a.coefficients.stiffness_ratio, abs=1e-5)


# ---- mirror images of laminated sections -----------------------------------------------


@pytest.mark.parametrize("angles", [(0.0, 90.0), (30.0, -60.0)], ids=["cross-ply", "angle-ply"])
def test_mirror_image_of_a_laminated_channel_buckles_alike(angles):
    # mirrored() kept each layer stack's order: 1.9 % to 5.1 % off.
    ply = lambda a: Layer(0.5, E1=140e3, E2=10e3, nu12=0.3, G12=5e3, angle=a)
    layers = [ply(a) for a in angles]
    s = Section([Plate(20, 1, layers=layers), Plate(60, 1, layers=layers), Plate(100, 1, layers=layers),
                 Plate(60, 1, layers=layers), Plate(20, 1, layers=layers)], [90, 90, 90, 90])
    m = s.mirrored()
    assert [p.layers for p in m.plates] == [tuple(layers[::-1])] * 5
    for L in (80.0, 400.0):
        a, b = sekcja.buckle(s, L), sekcja.buckle(m, L)
        assert b.strain == pytest.approx(a.strain, rel=1e-6), L
        assert b.coefficients.stiffness_ratio == pytest.approx(a.coefficients.stiffness_ratio, abs=1e-5), L


# ---- one channel, every description: the same coefficients ----------------------------


def _channel(t_lips=(3.0, 1.5), scale=1.0, E_=E, reference=None, split_web=False):
    """A lipped channel 200 x 70 x 20 x 2 with lips of thickness t_lips (the
    first lip first), lengths times `scale`."""
    lip1, lip2 = (Plate(20 * scale, t_lips[0] * scale), Plate(20 * scale, t_lips[1] * scale))
    flange, web = Plate(70 * scale, 2 * scale), Plate(200 * scale, 2 * scale)
    plates = [lip1, flange] + ([Plate(100 * scale, 2 * scale)] * 2 if split_web else [web]) + [flange, lip2]
    angles = [90.0, 90.0] + ([0.0] if split_web else []) + [90.0, 90.0]
    return Section(plates, angles, E=E_, nu=NU, reference=reference)


def _channel_nodes(first):
    """The same channel between nodes, its plates listed from either lip."""
    nodes = [(70.0, 180.0), (70.0, 200.0), (0.0, 200.0), (0.0, 0.0), (70.0, 0.0), (70.0, 20.0)]
    plates = [(0, 1, 3.0), (1, 2, 2.0), (2, 3, 2.0), (3, 4, 2.0), (4, 5, 1.5)]
    if first == "last lip":
        plates = [(j, i, t) for i, j, t in reversed(plates)]
    return Section.from_nodes(nodes, plates, E=E, nu=NU)


ENERGIES = ("A0", "A1", "A1111", "B1111")
RATIOS = ("A1A0", "A1A1111", "stiffness_ratio")


@pytest.mark.parametrize("L", [150.0, 600.0], ids=["local", "distortional"])
@pytest.mark.parametrize("name, section, energy_unit", [
    ("lips in the other order", lambda: reversed_chain(_channel()), 1.0),
    ("mirror image", lambda: _channel().mirrored(), 1.0),
    ("web split in two", lambda: _channel(split_web=True), 1.0),
    ("in m and Pa", lambda: _channel(scale=1e-3, E_=E * 1e6), 1e-3),
    ("between nodes, from the first lip", lambda: _channel_nodes("first lip"), 1.0),
    ("between nodes, from the last lip", lambda: _channel_nodes("last lip"), 1.0),
])
def test_every_description_of_a_channel_gives_the_same_coefficients(L, name, section, energy_unit):
    # The mode was scaled to the first plate's thickness (a lip 3 or 1.5
    # thick), so A1 came out four times larger with the lips listed the
    # other way round and A1111 sixteen times; the amplitude is now the
    # section's own (mean square displacement = mean thickness squared).
    # Energies go with the unit of energy (N mm to N m: 1e-3); the ratios
    # have none.
    a = sekcja.buckle(_channel(), L)
    b = sekcja.buckle(section(), L * (1e-3 if energy_unit != 1.0 else 1.0))
    assert a.status == b.status == 0, (a.stop, b.stop)
    assert b.strain == pytest.approx(a.strain, rel=1e-4)
    for key in ENERGIES:
        assert getattr(b.coefficients, key) == pytest.approx(getattr(a.coefficients, key) * energy_unit,
                                                             rel=1e-4), key
    for key in RATIOS:
        assert getattr(b.coefficients, key) == pytest.approx(getattr(a.coefficients, key), rel=1e-4), key
