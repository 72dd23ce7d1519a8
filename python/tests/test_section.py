"""Any section through the public API, against the theory of plates and shells."""

import math
from dataclasses import replace

import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section

E, NU = 2.1e5, 0.3


def plate_stress(k, b, t, E=E, nu=NU):
    """Critical stress of a plate strip with buckling coefficient k."""
    return k * math.pi ** 2 * E / (12.0 * (1.0 - nu ** 2)) * (t / b) ** 2


def cylinder_stress(R, t, E=E, nu=NU):
    return E * t / (R * math.sqrt(3.0 * (1.0 - nu ** 2)))


def cylinder_half_wavelength(R, t, nu=NU):
    return math.pi * math.sqrt(R * t) / (12.0 * (1.0 - nu ** 2)) ** 0.25


def deflections(result):
    return np.concatenate([m.states[4] for m in result.mode])


# ---- flat plates ----------------------------------------------------------------


@pytest.mark.parametrize("L, half_waves, k, m", [
    (100.0, 1, 4.0, 1), (50.0, 1, 6.25, 1), (200.0, 1, 6.25, 1), (200.0, (1, 3, 1), 4.0, 2),
])
def test_simply_supported_plate_in_compression(L, half_waves, k, m):
    # k = (m b/L + L/(m b))^2 for m half-waves
    r = sekcja.buckle(sekcja.sections.plate(100.0, 1.0, E, NU), L, half_waves=half_waves)
    assert r.status == 0 and r.half_waves == m
    assert r.load_parameter == pytest.approx(k, rel=1e-4)
    assert r.critical_stress == pytest.approx(plate_stress(k, 100.0, 1.0), rel=1e-4)


@pytest.mark.parametrize("edges", [("free", "simple"), ("simple", "free")])
@pytest.mark.parametrize("ratio", [2.0, 3.0, 4.0, 5.0])
def test_plate_with_one_free_edge(edges, ratio):
    b = 80.0
    r = sekcja.buckle(sekcja.sections.plate(b, 0.8, E, NU, edges=edges), ratio * b)
    k = 0.425 + 1.0 / ratio ** 2
    assert r.critical_stress == pytest.approx(plate_stress(k, b, 0.8), rel=0.02)


def test_simply_supported_plate_in_in_plane_bending():
    # k = 23.9 at its lowest, for a half-wavelength of 2/3 of the width
    r = sekcja.buckle(sekcja.sections.plate(90.0, 1.0, E, NU, load="bending"), 60.0)
    assert r.load_parameter == pytest.approx(23.9, rel=2e-3)


def clt_bending_stiffness(layers, h):
    """D of a laminate by classical lamination theory (layers from z = -h/2)."""
    D = np.zeros((3, 3))
    z0 = -h / 2.0
    for l in layers:
        d = 1.0 - l.nu12 ** 2 * l.E2 / l.E1
        Q = np.array([[l.E1 / d, l.nu12 * l.E2 / d, 0.0],
                      [l.nu12 * l.E2 / d, l.E2 / d, 0.0],
                      [0.0, 0.0, l.G12]])
        c, s = math.cos(math.radians(l.angle)), math.sin(math.radians(l.angle))
        T = np.array([[c * c, s * s, 2 * c * s], [s * s, c * c, -2 * c * s], [-c * s, c * s, c * c - s * s]])
        R = np.diag([1.0, 1.0, 2.0])
        Qb = np.linalg.inv(T) @ Q @ R @ T @ np.linalg.inv(R)
        z1 = z0 + l.thickness
        D += Qb * (z1 ** 3 - z0 ** 3) / 3.0
        z0 = z1
    return D


def clt_membrane_stiffness(layers):
    A = np.zeros((3, 3))
    for l in layers:
        d = 1.0 - l.nu12 ** 2 * l.E2 / l.E1
        c2 = math.cos(math.radians(l.angle)) ** 2
        # 0 and 90 degree layers only: the two moduli swap
        E1, E2 = (l.E1, l.E2) if c2 > 0.5 else (l.E2, l.E1)
        A += l.thickness * np.array([[E1 / d, l.nu12 * l.E2 / d, 0.0], [l.nu12 * l.E2 / d, E2 / d, 0.0],
                                     [0.0, 0.0, l.G12]])
    return A


@pytest.mark.parametrize("angles", [(0, 90, 90, 0), (90, 0, 0, 90)], ids=["0/90/90/0", "90/0/0/90"])
@pytest.mark.parametrize("aspect", [0.5, 1.0, 2.0, 3.0])
def test_specially_orthotropic_cross_ply_plate(angles, aspect):
    b, h = 100.0, 1.0
    layers = [Layer(h / 4, 140e3, 10e3, 0.3, 5e3, a) for a in angles]
    s = Section([Plate(b, h, layers=layers)], [], start="simple", end="simple")
    L = aspect * b
    r = sekcja.buckle(s, L, half_waves=1)
    D = clt_bending_stiffness(layers, h)
    Nx = math.pi ** 2 * (D[0, 0] * (b / L) ** 2 + 2 * (D[0, 1] + 2 * D[2, 2]) + D[1, 1] * (L / b) ** 2) / b ** 2
    A = clt_membrane_stiffness(layers)
    strain = Nx / (A[0, 0] - A[0, 1] ** 2 / A[1, 1])  # the transverse membrane force is free
    assert r.critical_stress is None
    assert r.strain == pytest.approx(strain, rel=1e-3)


# ---- cylinders: the radius and its sign ----------------------------------------------


@pytest.mark.parametrize("R", [100.0, 300.0])
def test_cylinder_in_axial_compression(R):
    # A sector of a closed cylinder between two planes of symmetry, in two
    # curved panels, at the half-wavelength of the axisymmetric mode.
    t = 1.0
    panel = sekcja.sections.cylinder_panel(R, t, 5.0, E, NU).plates[0]
    s = Section([panel, panel], [0.0], start="symmetry", end="symmetry", E=E, nu=NU)
    r = sekcja.buckle(s, cylinder_half_wavelength(R, t))
    assert r.critical_stress == pytest.approx(cylinder_stress(R, t), rel=0.01)
    w = deflections(r)
    v = np.concatenate([m.states[1] for m in r.mode])
    assert w.min() > 0.99 * w.max()  # axisymmetric: the same deflection all round
    assert np.abs(v).max() < 1e-3 * w.max()


def faceted_cylinder(R, t, radius_sign):
    """A sector of a cylinder between planes of symmetry: a curved panel of 5
    degrees, 10 degrees as eight flat facets turning by positive angles, and
    another curved panel of 5 degrees.  It is a cylinder only when the panels
    curve the way the facets turn."""
    d = 10.0 / 8
    chord = 2.0 * R * math.sin(math.radians(d) / 2.0)
    arc = Plate(R * math.radians(5.0), t, radius=radius_sign * R)
    return Section([arc] + [Plate(chord, t)] * 8 + [arc], [d / 2] + [d] * 7 + [d / 2],
                   start="symmetry", end="symmetry", E=E, nu=NU)


@pytest.mark.parametrize("R", [100.0, 300.0])
def test_positive_radius_turns_like_a_positive_angle(R):
    t = 1.0
    L = cylinder_half_wavelength(R, t)
    sigma = cylinder_stress(R, t)

    def critical(radius_sign):
        s = faceted_cylinder(R, t, radius_sign)
        # the cylinder's modes crowd together: scan finely below twice the
        # classical load (in units of the reference strain)
        unit = sekcja.buckle(s, L).eps0
        x = sigma / E / unit
        return sekcja.buckle(s, L, window=(0.0, 2.0 * x, x / 500.0)).critical_stress

    assert critical(+1.0) == pytest.approx(sigma, rel=0.01)
    assert abs(critical(-1.0) / sigma - 1.0) > 0.1


def sigma_section(radius_sign=1.0):
    """A lipped channel whose web bulges out in a curved middle part: the arc
    turns by 40 degrees, the kinks at its ends by -20 degrees each."""
    R = 40.0 / math.radians(40.0)
    return Section([Plate(15, 1.2), Plate(60, 1.2), Plate(50, 1.2), Plate(40, 1.2, radius=radius_sign * R),
                    Plate(50, 1.2), Plate(60, 1.2), Plate(15, 1.2)],
                   [90, 90, -20, -20, 90, 90], E=E, nu=NU)


@pytest.mark.parametrize("section, L", [
    (sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 120.0),
    (sekcja.sections.zed(200, 70, 20, 2, E, NU, load="bending"), 600.0),
    (sekcja.sections.hat(100, 80, 30, 1.5, E, NU, load="bending"), 100.0),
    (sigma_section(), 80.0),
    (Section([Plate(60, 1, radius=80), Plate(40, 1), Plate(60, 1, radius=-50)], [30, -45],
             start="simple", end="clamped", E=E, nu=NU), 70.0),
], ids=["lipped channel", "zed in bending", "hat in bending", "curved web", "curved and kinked"])
def test_mirror_image_buckles_alike(section, L):
    r = sekcja.buckle(section, L)
    m = sekcja.buckle(section.mirrored(), L)
    assert m.critical_stress == pytest.approx(r.critical_stress, rel=1e-6)
    assert m.half_waves == r.half_waves
    # the turns matter: the same plates with the angles alone negated are another section
    if any(p.radius for p in section.plates):
        turned = replace(section, angles=[-a for a in section.angles])
        assert sekcja.buckle(turned, L).critical_stress != pytest.approx(r.critical_stress, rel=1e-3)


# ---- default steps ----------------------------------------------------------------


@pytest.mark.parametrize("section, L", [
    (sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 120.0),
    (sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 30.0),
    (sekcja.sections.zed(200, 70, 20, 2, E, NU, load="bending"), 150.0),
    (sekcja.sections.cylinder_panel(300.0, 1.0, 90.0, E, NU, edges=("symmetry", "symmetry")),
     cylinder_half_wavelength(300.0, 1.0)),
    (Section([Plate(300, 3), Plate(157, 1, radius=100)], [90], start="simple", end="symmetry",
             E=E, nu=NU), 17.0),
], ids=["lipped channel", "short lipped channel", "zed in bending", "quarter cylinder",
        "wide flat and curved"])
def test_default_steps_are_converged(section, L):
    fine = replace(section, plates=[replace(p, steps=40) for p in section.plates])
    assert sekcja.buckle(section, L).critical_stress == pytest.approx(
        sekcja.buckle(fine, L).critical_stress, rel=2e-4)


# ---- symmetry ---------------------------------------------------------------------


def test_half_lipped_channel_with_symmetry_gives_the_symmetric_local_mode():
    web, flange, lip, t = 200.0, 70.0, 20.0, 2.0
    # the same 5 mm steps in both models
    whole = Section([Plate(lip, t, steps=4), Plate(flange, t, steps=14), Plate(web, t, steps=40),
                     Plate(flange, t, steps=14), Plate(lip, t, steps=4)], [90] * 4, E=E, nu=NU)
    half = Section([Plate(lip, t, steps=4), Plate(flange, t, steps=14),
                    Plate(web, t, steps=20, part=(0.0, 0.5))], [90] * 2,
                   start="free", end="symmetry", E=E, nu=NU)
    rw, rh = sekcja.buckle(whole, 120.0), sekcja.buckle(half, 120.0)
    assert rw.eps0 == rh.eps0  # the web is the reference of both
    assert rh.critical_stress == pytest.approx(rw.critical_stress, rel=1e-6)
    for mw, mh in zip(rw.mode, rh.mode):
        n = len(mh.eta)
        np.testing.assert_allclose(mh.eta, mw.eta[:n], atol=1e-6)
        np.testing.assert_allclose(mh.states[4], mw.states[4][:n], atol=1e-4 * t)
    # the whole channel's mode is symmetric about the middle of the web
    w = rw.mode[2].states[4]
    np.testing.assert_allclose(w, w[::-1], atol=1e-4 * t)


BOXES = [
    dict(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3),
    dict(A=150, B=150, L=150, H=1, E=2.1e5, NI=0.3),
    dict(A=120, B=120, L=120, H=1.2, E=7e4, NI=0.33),
    dict(A=100.1, B=199.7, L=251.3, H=1.01, E=2.1e11, NI=0.29),
]


@pytest.mark.parametrize("d", BOXES, ids=lambda d: f"{d['A']}x{d['B']}, E={d['E']:g}")
def test_box_helper_gives_the_console_programs_buckling(d):
    a = sekcja.analyse(**d, SIGY=235)
    s = sekcja.sections.box(d["A"], d["B"], d["H"], d["H"], d["E"], d["NI"])
    b = sekcja.buckle(s, d["L"])
    # buckle refines on the certified stiffness, the console on its march of
    # the deck's steps: they differ by that march's error, about 1e-6 here
    assert b.half_waves == a.half_waves
    for name in ("critical_stress", "strain", "load_parameter"):
        assert getattr(b, name) == pytest.approx(getattr(a, name), rel=1e-5)
    # the coefficients: the box's own formulas there, those for any mode here
    # (test_postbuckling.py), within 2 % for the box's local mode
    assert b.coefficients.stiffness_ratio == pytest.approx(a.coefficients.stiffness_ratio, rel=0.02)
    for ma, mb in zip(a.mode, b.mode):
        assert np.array_equal(ma.eta, mb.eta)
        np.testing.assert_allclose(mb.states[4], ma.states[4], atol=1e-4 * d["H"])


def test_box_helper_in_compression_matches_a_square_tube():
    # a square tube in compression: every wall a plate simply supported by its
    # neighbours, k = 4 at L = b
    # (the plate-strip equations keep terms of the order of the critical
    # strain, 3.6e-4 here, which the classical k = 4 leaves out)
    s = sekcja.sections.box(100, 100, 1, 1, E, NU, load="compression")
    r = sekcja.buckle(s, 100.0)
    assert r.critical_stress == pytest.approx(plate_stress(4.0, 100, 1), rel=1e-3)


@pytest.mark.parametrize("make, top", [
    (lambda load: sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU, load=load), 1),
    (lambda load: sekcja.sections.lipped_channel(150, 60, 0, 2, E, NU, load=load), 0),
    (lambda load: sekcja.sections.zed(200, 70, 20, 2, E, NU, load=load), 1),
    (lambda load: sekcja.sections.zed(200, 70, 0, 2, E, NU, load=load), 0),
    (lambda load: sekcja.sections.hat(100, 80, 30, 1.5, E, NU, load=load), 2),
    (lambda load: sekcja.sections.hat(100, 80, 0, 1.5, E, NU, load=load), 1),
], ids=["lipped channel", "channel", "lipped zed", "zed", "hat", "hat without brims"])
def test_helpers_bend_about_the_centroidal_axis(make, top):
    # bending: no resultant force, and the top flange carries the largest
    # compression, 1; compression: 1 everywhere
    s = make("bending")
    area = [p.width * p.thickness for p in s.plates]
    mean = [(p.stress[0] + p.stress[1]) / 2.0 for p in s.plates]
    assert abs(np.dot(area, mean)) < 1e-9 * sum(area)
    assert s.plates[top].stress == pytest.approx((1.0, 1.0))
    assert max(max(p.stress) for p in s.plates) == pytest.approx(1.0)
    c = make("compression")
    assert all(p.stress == (1.0, 1.0) for p in c.plates)
    assert [p.width for p in c.plates] == [p.width for p in s.plates]


# ---- errors -------------------------------------------------------------------------


def plates(n=2, **kw):
    return [Plate(100, 1, **kw) for _ in range(n)]


BAD_SECTIONS = [
    (lambda: Section([Plate(100, 1), Plate(-5, 1)], [90], E=E, nu=NU), r"plates\[1\]: width"),
    (lambda: Section([Plate(100, 0)], [], E=E, nu=NU), r"plates\[0\]: thickness"),
    (lambda: Section([Plate(100, math.nan)], [], E=E, nu=NU), r"plates\[0\]: thickness"),
    (lambda: Section([Plate(math.inf, 1)], [], E=E, nu=NU), r"plates\[0\]: width"),
    (lambda: Section([Plate(100, 1e300)], [], E=E, nu=NU), r"plates\[0\]: thickness"),
    (lambda: Section([Plate(100, 1), Plate(100, 1, E=-2)], [90], E=E, nu=NU), r"plates\[1\]: E"),
    (lambda: Section(plates(1), [], E=math.inf, nu=NU), r"plates\[0\]: E"),
    (lambda: Section(plates(1), [], nu=NU), r"plates\[0\]: E is missing"),
    (lambda: Section(plates(1), [], E=E), r"plates\[0\]: nu is missing"),
    (lambda: Section(plates(1), [], E=E, nu=0.6), r"plates\[0\]: nu"),
    (lambda: Section(plates(1), [], E=E, nu=-1.0), r"plates\[0\]: nu"),
    (lambda: Section([Plate(100, 1), Plate(100, 1, nu=0.51)], [90], E=E, nu=NU), r"plates\[1\]: nu"),
    (lambda: Section([Plate(100, 1, layers=[Layer(0.5, E, E, NU, 8e4), Layer(0.5, 0, E, NU, 8e4)])], []),
     r"plates\[0\]\.layers\[1\]: E1"),
    (lambda: Section([Plate(100, 1, layers=[Layer(0.5, E, E, 1.2, 8e4), Layer(0.5, E, E, NU, 8e4)])], []),
     r"plates\[0\]\.layers\[0\]: NI12"),
    (lambda: Section([Plate(100, 1, layers=[Layer(0.5, E, E, NU, 8e4)] * 3)], []),
     r"plates\[0\]: layer thicknesses add up to 1\.5"),
    (lambda: Section([Plate(100, 1, layers=[Layer(0.1, E, E, NU, 8e4)] * 11)], []),
     r"plates\[0\]: has 11 layers"),
    (lambda: Section([Plate(100, 1, layers=[])], []), r"plates\[0\]: has 0 layers"),
    (lambda: Section([Plate(100, 1, layers=Layer(1, E, E, NU, 8e4))], []),
     r"plates\[0\]: layers = .* must be a sequence of Layer"),
    (lambda: Section([Plate(100, 1, layers=[Layer(1, E, E, NU, 8e4)], E=E)], []),
     r"plates\[0\]: give either E and nu or layers"),
    (lambda: Section(plates(21), [0] * 20, E=E, nu=NU), r"21 plates"),
    (lambda: Section(plates(3), [90], E=E, nu=NU), r"angles has 1 values"),
    (lambda: Section(plates(2), [math.nan], E=E, nu=NU), r"angles\[0\]: angle"),
    (lambda: Section(plates(2, steps=7), [90], E=E, nu=NU), r"plates\[0\]: steps = 7"),
    (lambda: Section(plates(2, steps=42), [90], E=E, nu=NU), r"plates\[0\]: steps = 42"),
    (lambda: Section(plates(2, steps=0), [90], E=E, nu=NU), r"plates\[0\]: steps = 0"),
    (lambda: Section(plates(2, steps=2.5), [90], E=E, nu=NU), r"plates\[0\]: steps"),
    (lambda: Section(plates(13, steps=40), [0] * 12, E=E, nu=NU), r"533 integration points"),
    (lambda: Section(plates(2, part=(0.6, 0.5)), [90], E=E, nu=NU), r"plates\[0\]: modelled part"),
    (lambda: Section(plates(2, radius=math.inf), [90], E=E, nu=NU), r"plates\[0\]: radius"),
    (lambda: Section(plates(2, stress=(1.0, math.nan)), [90], E=E, nu=NU), r"plates\[0\]: stress"),
    (lambda: Section(plates(2, stress=1.0), [90], E=E, nu=NU), r"plates\[0\]: stress"),
    (lambda: Section(plates(2, stress=(-1, 0)), [90], E=E, nu=NU), r"no fibre .* is compressed"),
    (lambda: Section(plates(2), [90], start="pinned", E=E, nu=NU), r"start = 'pinned'"),
    (lambda: Section(plates(2), [90], end=3, E=E, nu=NU), r"end = 3"),
    (lambda: Section(plates(2), [90], reference=2, E=E, nu=NU), r"reference = 2"),
    (lambda: Section([], [], E=E, nu=NU), r"0 plates"),
    (lambda: Section(Plate(100, 1), [], E=E, nu=NU), r"plates must be a sequence"),
]


@pytest.mark.parametrize("make, message", BAD_SECTIONS, ids=[m for _, m in BAD_SECTIONS])
def test_bad_section_names_plate_and_field(make, message):
    with pytest.raises(ValueError, match=message):
        make()


@pytest.fixture(scope="module")
def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)


@pytest.mark.parametrize("kw, message", [
    (dict(length=0.0), r"length = 0"),
    (dict(length=math.nan), r"length = nan"),
    (dict(length=1e39), r"length = inf must be a positive finite number"),  # as analysed, single precision
    (dict(length="1"), r"length = '1' must be a number"),
    (dict(length=100.0, half_waves=(0, 1, 1)), r"half_waves"),
    (dict(length=100.0, half_waves=(1, 51, 1)), r"half_waves"),
    (dict(length=100.0, half_waves=(2, 1)), r"half_waves"),
    (dict(length=100.0, window=(0.0, 10.0, 0.0)), r"window: step = 0"),
    (dict(length=100.0, window=(5.0, 1.0, 0.1)), r"window \(5, 1\) must satisfy 0 <= start < end"),
    (dict(length=100.0, window=(0.0, 1e5, 1e-5)), r"window: the scan would take"),
    (dict(length=100.0, window=(0.0, 10.0, 0.1, 0.0)), r"window: tolerance"),
], ids=lambda v: str(v) if isinstance(v, str) else None)
def test_bad_arguments_of_buckle(channel, kw, message):
    with pytest.raises(ValueError, match=message):
        sekcja.buckle(channel, **kw)


@pytest.mark.parametrize("lengths, message", [
    ([100.0, -1.0], r"lengths\[1\]: length = -1"),
    ([[100.0]], r"lengths must be a sequence"),
])
def test_bad_lengths_of_signature(channel, lengths, message):
    with pytest.raises(ValueError, match=message):
        sekcja.signature(channel, lengths)


def test_random_sections_raise_or_return():
    # Whatever the numbers, the analysis raises ValueError or returns a result
    # (complete or stopped), never worse.
    rng = np.random.default_rng(7)
    junk = [0.0, -1.0, 1e-30, 1e30, math.inf, math.nan, 41, (0.3, 0.2)]

    def pick(good):
        return junk[int(rng.integers(len(junk)))] if rng.random() < 0.04 else good

    outcomes = {"refused": 0, "complete": 0, "stopped": 0}
    for _ in range(200):
        n = int(rng.integers(1, 6))
        ps = [Plate(pick(rng.uniform(5, 200)), pick(rng.uniform(0.3, 3)),
                    stress=(pick(rng.uniform(-1, 1)), pick(rng.uniform(-1, 1))),
                    radius=pick(float(rng.choice([0.0, 0.0, -1.0, 1.0])) * rng.uniform(10, 500)),
                    steps=pick([None, 2, 4, 20, 40][int(rng.integers(5))]),
                    part=pick([(0.0, 1.0), (0.0, 0.5), (0.5, 1.0)][int(rng.integers(3))]))
              for _ in range(n)]
        try:
            s = Section(ps, [pick(rng.uniform(-180, 180)) for _ in range(n - 1)],
                        start=sekcja.section.EDGES[int(rng.integers(8))],
                        end=sekcja.section.EDGES[int(rng.integers(8))],
                        E=pick(rng.uniform(1e3, 1e6)), nu=pick(rng.uniform(-0.5, 0.5)))
            r = sekcja.buckle(s, pick(rng.uniform(1, 2000)), window=(0.0, 200.0, 0.5))
        except ValueError:
            outcomes["refused"] += 1
            continue
        assert r.status in (0, 1) and (r.stop is None) == (r.status == 0)
        if r.status == 0:
            outcomes["complete"] += 1
            assert r.load_parameter > 0 and len(r.mode) == n
            assert all(np.isfinite(m.states).all() for m in r.mode)
        else:
            outcomes["stopped"] += 1
    assert min(outcomes.values()) >= 10, outcomes  # every way out was taken
