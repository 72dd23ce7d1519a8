"""The count of buckling loads below a trial load, and the search by count."""

import math

import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section

E, NU = 2.1e5, 0.3
SINGULAR = "PUNKT OSOBLIWY UKLADU PASM: BRAK OBCIAZENIA KRYTYCZNEGO"


@pytest.fixture(scope="module")
def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)


def plate_stress(k, b=100.0, t=0.5):
    return k * math.pi ** 2 * E * (t / b) ** 2 / (12 * (1 - NU ** 2))


def test_count_below_a_simply_supported_plate_at_l_equal_b():
    # k = (1 + n^2)^2 = 4, 25, 100 with n half-waves across
    s = sekcja.sections.plate(100, 0.5, E, NU)
    table = [(3.9, 0), (4.1, 1), (24.5, 1), (25.5, 2), (99.0, 2), (101.0, 3)]
    for k, n in table:
        assert sekcja.count_below(s, 100, load_parameter=k) == n
        assert sekcja.count_below(s, 100, plate_stress(k)) == n
    # two half-waves along: k = (2 + n^2 / 2)^2 = 6.25, 16
    assert [sekcja.count_below(s, 100, load_parameter=k, half_waves=2) for k in (6.0, 6.5, 15.5, 16.5)] == [0, 1, 1, 2]


def test_count_below_takes_exactly_one_trial_load(channel):
    layers = [Layer(0.25, 140e3, 10e3, 0.3, 5e3, a) for a in (0, 90, 90, 0)]
    laminate = Section([Plate(100, 1, layers=layers)], [], start="simple", end="simple")
    for call, text in [(lambda: sekcja.count_below(channel, 600), "exactly one"),
                       (lambda: sekcja.count_below(channel, 600, 100.0, load_parameter=2.0), "exactly one"),
                       (lambda: sekcja.count_below(laminate, 100, 1.0), "isotropic"),
                       (lambda: sekcja.count_below(channel, 600, load_parameter=-1.0), "0 or more"),
                       (lambda: sekcja.count_below(channel, 600, load_parameter=2.0, half_waves=0), "half_waves"),
                       (lambda: sekcja.count_below(channel, 600, load_parameter=1e7), "not certified")]:
        with pytest.raises(ValueError, match=text):
            call()
    assert sekcja.count_below(laminate, 100, load_parameter=0.5) == 0


def test_buckle_finds_both_close_modes_of_the_channel_at_five_metres(channel):
    r = sekcja.buckle(channel, 5000, modes=2)
    assert r.status == 0
    assert r.critical_stress == pytest.approx(58.27, abs=0.01)
    assert r.critical_stresses[0] == r.critical_stress and r.load_parameters[0] == r.load_parameter
    assert r.critical_stresses[1] == pytest.approx(58.45, abs=0.01)
    assert len(r.load_parameters) == 2
    # the count agrees: one mode below the midpoint, two above both
    mid = 0.5 * (r.critical_stresses[0] + r.critical_stresses[1])
    assert [sekcja.count_below(channel, 5000, s) for s in (58.0, mid, 58.6)] == [0, 1, 2]


def test_buckle_at_2030_86_ends_on_a_root(channel):
    # the scan's refinement stalled there on its last trial point, 15.79767
    r = sekcja.buckle(channel, 2030.86, modes=2)
    assert r.status == 0
    assert r.load_parameters == pytest.approx((15.6962, 15.8008), abs=2e-4)
    x = r.load_parameters[0]
    assert sekcja.count_below(channel, 2030.86, load_parameter=x * (1 - 1e-7)) == 0
    assert sekcja.count_below(channel, 2030.86, load_parameter=x * (1 + 1e-7)) == 1


def test_buckle_modes_are_checked_and_laminates_have_no_stresses(channel):
    for modes in (0, 11, 1.5, True):
        with pytest.raises(ValueError, match="modes"):
            sekcja.buckle(channel, 600, modes=modes)
    layers = [Layer(0.25, 140e3, 10e3, 0.3, 5e3, a) for a in (0, 90, 90, 0)]
    laminate = Section([Plate(100, 1, layers=layers)], [], start="simple", end="simple")
    r = sekcja.buckle(laminate, 100, modes=3)
    assert r.critical_stresses is None and len(r.load_parameters) == 3
    assert np.all(np.diff(r.load_parameters) > 0)


def test_signature_by_count_has_no_spike_where_modes_cross(channel):
    lengths = np.linspace(4200, 6300, 15)
    curve = sekcja.signature(channel, lengths).stress
    # the member's curve falls steadily there; a passed-over pair would show
    # as a value several times its neighbours
    assert np.all(np.diff(curve) < 0)


# ---- every answer certified ----------------------------------------------------


def rounded_tube(width, depth, t, r):
    """A closed rectangular tube with quarter-arc corners of radius r
    (centre lines), counter-clockwise from the bottom left."""
    w, d = width / 2.0, depth / 2.0
    nodes = [(-w + r, -d), (w - r, -d), (w, -d + r), (w, d - r), (w - r, d), (-w + r, d), (-w, d - r), (-w, -d + r)]
    arc = Plate(None, t, radius=r)
    plates = [(0, 1, t), (1, 2, arc), (2, 3, t), (3, 4, arc), (4, 5, t), (5, 6, arc), (6, 7, t), (7, 0, arc)]
    return Section.from_nodes(nodes, plates, E=E, nu=NU)


def certified_root(s, L, r, half_waves=1):
    """The result is a root the count stands behind: none below it, one at
    least above it."""
    x = r.load_parameter
    assert sekcja.count_below(s, L, load_parameter=x * (1 - 1e-7), half_waves=half_waves) == 0
    assert sekcja.count_below(s, L, load_parameter=x * (1 + 1e-7), half_waves=half_waves) >= 1


# Sections and lengths where the count could not be formed with the given
# steps and the search fell back on a scan (a phantom root, status 0), or
# stopped: every one has a root the count brackets.  Stresses from a refined
# analysis where the table gives one.
@pytest.mark.parametrize("make, L, stress", [
    # a stocky channel at lengths of a few thicknesses: 92174.7 and 63205.9 by the scan
    (lambda: sekcja.sections.lipped_channel(300, 75, 20, 4, E, NU), 20.0, 7661.0),
    (lambda: sekcja.sections.lipped_channel(300, 75, 20, 4, E, NU), 15.0, 13565.0),
    # stopped without convergence, or with no critical load
    (lambda: sekcja.sections.i_section(300, 150, 4, 6, E, NU), 80.0, None),
    (lambda: sekcja.sections.i_section(300, 150, 4, 6, E, NU), 3198.18, None),
    (lambda: sekcja.sections.i_section(300, 150, 4, 6, E, NU), 75.0, None),
    (lambda: sekcja.sections.i_section(300, 150, 4, 6, E, NU), 50.0, None),
    (lambda: sekcja.sections.multicell([150, 150], 150, 2, E, NU), 120.0, None),
    (lambda: sekcja.sections.multicell([150, 150], 150, 2, E, NU), 150.0, None),
    (lambda: sekcja.sections.rhs(100, 300, 2, 2, 2, E, NU), 75.0, None),
    (lambda: sekcja.sections.rhs(100, 300, 2, 2, 2, E, NU), 50.0, None),
    (lambda: rounded_tube(100, 200, 2, 10), 100.0, None),
    (lambda: rounded_tube(100, 200, 2, 10), 1000.0, None),
    # thick walls: the root lies far above the count's old limit
    (lambda: sekcja.sections.box(100, 100, 30, 30, E, NU), 100.0, 53863.0),
])
def test_every_root_is_bracketed_by_the_count(make, L, stress):
    s = make()
    r = sekcja.buckle(s, L)
    assert r.status == 0, r.stop
    if stress is not None:
        assert r.critical_stress == pytest.approx(stress, rel=2e-4)
    certified_root(s, L, r)


def test_the_lowest_of_many_half_wave_numbers_is_not_lost():
    # with half_waves=(1, 40, 1) the I section's 210.49 MPa at 14 half-waves
    # was lost to a stop of another number
    s = sekcja.sections.i_section(300, 150, 4, 6, E, NU)
    r = sekcja.buckle(s, 3198.18, half_waves=(1, 40, 1))
    assert r.status == 0, r.stop
    assert r.half_waves == 14 and r.critical_stress == pytest.approx(210.49, abs=0.01)
    certified_root(s, 3198.18, r, half_waves=14)


@pytest.mark.parametrize("L", [50.0, 15.0])
def test_a_wide_thin_plate_at_short_lengths_is_the_wide_column(L):
    # 3000 x 3, simple edges: the march's default steps of 150 mm gave 24 %
    # and 40 % below the wide column with status 0
    s = sekcja.sections.plate(3000, 3, E, NU)
    r = sekcja.buckle(s, L)
    assert r.status == 0, r.stop
    wide_column = math.pi ** 2 * E * 3.0 ** 2 / (12 * (1 - NU ** 2) * L ** 2)
    # one half-wave each way: the wide column times (1 + (L/b)^2)^2
    assert r.critical_stress == pytest.approx(wide_column * (1 + (L / 3000) ** 2) ** 2, rel=2e-5)


def lipped_angle(k, modulus, t=6, lip=15):
    """A lipped angle lip + 60 + 60 + lip by t, lengths times k."""
    return Section([Plate(lip * k, t * k), Plate(60 * k, t * k), Plate(60 * k, t * k), Plate(lip * k, t * k)],
                   [90, 90, 90], E=modulus, nu=NU)


def three_plates(reference, widths=(20, 70, 200), t=1.0):
    return Section([Plate(w, t) for w in widths], [90, 90], start="free", end="symmetry", E=E, nu=NU,
                   reference=reference)


# One section, described in other units or with another reference plate, is
# one answer: the strain, the half-wave number, the status.  (The 1 %
# asymmetry of a stiffness in mm and MPa, and the reference plate's strain
# as the scan's grid, made them differ by up to 0.2 % and 500 %.)
@pytest.mark.parametrize("a, b, half_waves", [
    ((lipped_angle(1.0, E), 60.0), (lipped_angle(1e-3, E * 1e6), 0.06), 1),
    # (at 5 mm the stocky angle's lowest root is the strip system's singular
    # point: one stop in either unit)
    ((lipped_angle(1.0, E, 8, 30), 5.0), (lipped_angle(1e-3, E * 1e6, 8, 30), 5e-3), 1),
    ((lipped_angle(1.0, E, 4, 5), 5.0), (lipped_angle(1e-3, E * 1e6, 4, 5), 5e-3), 1),
    ((three_plates(0), 20.0), (three_plates(1), 20.0), 1),
    ((three_plates(0), 20.0), (three_plates(2), 20.0), 3),
    ((three_plates(0, t=4.0), 100.0), (three_plates(1, t=4.0), 100.0), 1),
    ((three_plates(0, (5, 200, 100), 4.0), 20.0), (three_plates(1, (5, 200, 100), 4.0), 20.0), 3),
])
def test_one_section_in_any_description_is_one_answer(a, b, half_waves):
    ra, rb = (sekcja.buckle(s, length, half_waves=half_waves) for s, length in (a, b))
    if ra.stop == SINGULAR:
        assert (rb.status, rb.stop) == (1, SINGULAR)
        return
    assert ra.status == rb.status == 0, (ra.stop, rb.stop)
    assert ra.half_waves == rb.half_waves
    assert ra.strain == pytest.approx(rb.strain, rel=1e-6)


def test_a_plate_under_a_moment_is_one_decision_from_either_end():
    # the same plate, its stress pattern and edges given from one end or the
    # other: a stocky plate at 10 mm had its mode from one end only
    for t, L in ((1.0, 5.0), (1.0, 50.0), (5.0, 10.0), (5.0, 300.0)):
        for edge in ("simple", "clamped", "free"):
            r1 = sekcja.buckle(Section([Plate(100, t, stress=(-1.0, 1.0))], [], start=edge, end="simple",
                                       E=E, nu=NU), L)
            r2 = sekcja.buckle(Section([Plate(100, t, stress=(1.0, -1.0))], [], start="simple", end=edge,
                                       E=E, nu=NU), L)
            assert (r1.status, r1.stop) == (r2.status, r2.stop), (t, L, edge)
            assert r1.strain is not None and r1.strain == pytest.approx(r2.strain, rel=1e-6)


def test_the_count_does_not_depend_on_the_steps_given():
    # a slender outstand beside a stocky plate, and a tee with a 0.5 mm web
    # in bending: the certified stiffness takes its own steps, so the answer
    # is the same for the default steps and for steps of the user's
    outstand = [Plate(100, 10), Plate(60, 1)]
    cases = [
        (Section(outstand, [90], start="simple", end="free", E=E, nu=NU),
         Section([Plate(100, 10, steps=40), Plate(60, 1, steps=40)], [90], start="simple", end="free", E=E, nu=NU),
         300.0),
        (sekcja.sections.tee(200, 100, 0.5, 5, E, NU, load="bending"),
         Section.from_nodes([(0.0, 0.0), (0.0, 200.0), (-50.0, 200.0), (50.0, 200.0)],
                            [(1, 0, Plate(None, 0.5, steps=40)), (1, 2, 5), (1, 3, 5)], E=E, nu=NU, load="bending"),
         1000.0),
    ]
    for default, given, L in cases:
        r1, r2 = sekcja.buckle(default, L), sekcja.buckle(given, L)
        assert r1.status == r2.status == 0, (r1.stop, r2.stop)
        assert r1.load_parameter == pytest.approx(r2.load_parameter, rel=1e-5)
        certified_root(default, L, r1)


def test_a_thick_laminate_counts_no_load_below_a_tiny_one():
    # a cross-ply plate 20 x 5 at half-wavelengths under its thickness: the
    # count of the given steps found 2 and 5 loads below 1e-6
    ply = lambda a: Layer(1.25, 140e3, 10e3, 0.3, 5e3, a)  # noqa: E731
    s = Section([Plate(20, 5, layers=[ply(0), ply(90), ply(90), ply(0)])], [], start="simple", end="simple")
    assert [sekcja.count_below(s, 100, load_parameter=1e-6, half_waves=m) for m in (28, 29)] == [0, 0]


def test_close_lengths_of_a_thick_orthotropic_plate_give_one_decision():
    # 89.67 x 18.76 in bending, one layer: strains 0.456 and 4.7e-11, both
    # with status 0, at 1.663 and 1.7.  The lowest root at both lies at a
    # shortening of 0.037, where the most compressed fibre's force reaches the
    # layer's shear stiffness (G12/E1 = 0.036): the strip system's singular
    # point, one stop at both lengths.
    s = Section([Plate(89.67, 18.76, stress=(-1.0, 1.0), layers=[Layer(18.76, 140e3, 10e3, 0.3, 5e3, 0.0)])], [],
                start="simple", end="simple")
    r1, r2 = sekcja.buckle(s, 1.663), sekcja.buckle(s, 1.7)
    assert (r1.status, r1.stop) == (r2.status, r2.stop) == (1, SINGULAR)


def test_a_root_beyond_the_counts_reach_is_not_certified():
    # a stocky plate under a stress gradient whose lowest root, if any, lies
    # where the plate would be shortened towards nothing: the count cannot
    # be formed there, and the answer says so (it said "no critical load")
    s = Section([Plate(18.479, 4.4388, stress=(0.7039, -0.2817), E=E, nu=0.0162)], [],
                start="simple-held", end="simple")
    r = sekcja.buckle(s, 323.0)
    assert (r.status, r.stop) == (1, "WYNIK NIEPOTWIERDZONY: BRAK ZLICZENIA OBCIAZEN KRYTYCZNYCH")
    assert r.load_parameter is None
    assert sekcja.signature(s, [323.0]).half_waves[0] == 0
    with pytest.raises(ValueError, match="not certified"):
        sekcja.count_below(s, 323.0, load_parameter=1e4)



# Where the compressive force comes near a plate's in-plane shear stiffness
# the strip system degenerates: the count jumps (by two for an isotropic
# plate, at a shortening of 0.3236 whatever the length, edges or widths) and
# the characteristic function changes sign.  That is no buckling load: the
# channel gave it as 67962.68 MPa with status 0.
@pytest.mark.parametrize("make, L", [
    (lambda: sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 2.0),
    (lambda: sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 3.0),
    (lambda: sekcja.sections.plate(200, 2, E, NU), 3.0),
    (lambda: sekcja.sections.i_section(300, 150, 4, 6, E, NU), 3.0),
    # a fibre layer along the column, G12/E1 = 1/140: the shortening G12/E1
    (lambda: Section([Plate(200, 2, layers=[Layer(2, 140e3, 10e3, 0.3, 1e3, 0.0)])], [],
                     start="simple", end="simple"), 3.0),
])
def test_a_singular_point_of_the_strip_system_is_a_stop(make, L):
    r = sekcja.buckle(make(), L)
    assert (r.status, r.stop) == (1, SINGULAR)
    assert r.load_parameter is None


@pytest.mark.parametrize("L", [2.0, 3.0])
def test_a_plate_buckles_below_the_singular_point_as_the_wide_column(L):
    # 200 x 1 with nu = 0 at the same lengths: its own root lies at 0.41 and
    # 0.18 of the shear modulus, below the singular point, and is kept;
    # the load parameter is the plate coefficient (b/L + L/b)^2
    s = sekcja.sections.plate(200, 1, E, 0.0)
    r = sekcja.buckle(s, L)
    assert r.status == 0, r.stop
    assert r.load_parameter == pytest.approx((200 / L + L / 200) ** 2, rel=2e-4)


# A channel of 200 mm far longer than its widest plate: from about 750 widths
# its bending stiffness drowns in the rounding of the plates' membrane
# stiffness, and the root came back 0.4 % to 21 % from Euler with status 0,
# the count near it reading 0/0 or 1/0.  Where the count resolves the root
# it is Euler's; where it cannot, the answer says it is not certified.
@pytest.mark.parametrize("L, certified", [(6e4, True), (8e4, True), (1.5e5, False), (3e5, False)])
def test_a_member_far_longer_than_its_plates_is_euler_or_not_certified(L, certified):
    s = sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU, radius=4)
    r = sekcja.buckle(s, L)
    if not certified:
        assert (r.status, r.stop) == (1, "WYNIK NIEPOTWIERDZONY: BRAK ZLICZENIA OBCIAZEN KRYTYCZNYCH")
        return
    assert r.status == 0, r.stop
    p = sekcja.properties(s)
    euler = math.pi ** 2 * E * min(p.I1, p.I2) / (p.area * L ** 2)
    assert r.critical_stress == pytest.approx(euler, rel=1e-3)
    X = r.load_parameter
    assert [sekcja.count_below(s, L, load_parameter=X * (1 + d), half_waves=r.half_waves)
            for d in (-1e-3, 1e-3)] == [0, 1]


def _tube_of_arcs(R):
    nodes = [(R * math.cos(k * math.pi / 2), R * math.sin(k * math.pi / 2)) for k in range(4)]
    return sekcja.Section.from_nodes(nodes, [(k, (k + 1) % 4, sekcja.Plate(None, 1.0, radius=R)) for k in range(4)],
                                     E=2.1e5, nu=0.3)


@pytest.mark.parametrize("make, length, modes", [
    # the square tube's lowest root is double (two walls buckle alike)
    (lambda: sekcja.sections.rhs(100, 100, 2, 2, 2, 2.1e5, 0.3), 1000, 3),
    (lambda: sekcja.sections.rhs(100, 100, 2, 2, 2, 2.1e5, 0.3).mirrored(), 1000, 3),
    (lambda: sekcja.sections.rhs(100, 100, 2, 2, 2, 2.1e5, 0.3, radius=4), 3000, 2),
    # a cylinder of four arcs at twice its classical half-wavelength
    (lambda: _tube_of_arcs(300.0), 59.86663337831082, 2),
], ids=["square tube", "its mirror image", "rounded square tube", "tube of arcs"])
def test_a_double_lowest_root_is_given_twice(make, length, modes):
    s = make()
    r = sekcja.buckle(s, length, modes=modes)
    assert r.status == 0, r.stop
    first, second = r.load_parameters[:2]
    assert second == pytest.approx(first, rel=1e-6)
    assert sekcja.count_below(s, length, load_parameter=first * (1 - 1e-6)) == 0
    assert sekcja.count_below(s, length, load_parameter=first * (1 + 1e-6)) == 2
