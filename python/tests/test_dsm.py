import math

import numpy as np
import pytest

import sekcja
from sekcja import dsm

# The formulas of the direct strength method (AISI S100-16), each branch,
# worked by hand.  ln 0.658 = -0.418550.
FORMULAS = [
    # global, compression: lc = sqrt(Py/Pcre)
    pytest.param(dsm.global_compression, (100.0, 400.0), 90.06509, 0.5, "inelastic",
                 # lc = 0.5: 0.658^0.25 = exp(-0.104638) = 0.900651 -> 90.0651
                 id="Pne-inelastic"),
    pytest.param(dsm.global_compression, (225.0, 100.0), 87.73862, 1.5, "inelastic",
                 # lc = 1.5 exactly (still the first branch): 0.658^2.25 = exp(-0.941738)
                 # = 0.389949 -> 87.7386 (the second branch would give 0.877 * 225 / 2.25 = 87.7)
                 id="Pne-at-1.5"),
    pytest.param(dsm.global_compression, (400.0, 100.0), 87.7, 2.0, "elastic",
                 # lc = 2: 0.877 * 400 / 4 = 87.7
                 id="Pne-elastic"),
    # local (compression and bending alike): ll = sqrt(Pne/Pcrl)
    pytest.param(dsm.local_strength, (100.0, 200.0), 100.0, math.sqrt(0.5), "stocky",
                 # ll = 0.7071 <= 0.776 -> Pne
                 id="Pnl-stocky"),
    pytest.param(dsm.local_strength, (100.0, 100.0 / 0.776 ** 2), 100.0, 0.776, "stocky",
                 # ll = 0.776 exactly -> Pne
                 id="Pnl-at-0.776"),
    pytest.param(dsm.local_strength, (100.0, 50.0), 67.17059, math.sqrt(2.0), "slender",
                 # ll = 1.4142: r = 0.5^0.4 = 0.757858, (1 - 0.113679) * 0.757858 * 100 = 67.1706
                 id="Pnl-slender"),
    # distortional, compression: ld = sqrt(Py/Pcrd)
    pytest.param(dsm.distortional_compression, (100.0, 400.0), 100.0, 0.5, "stocky",
                 # ld = 0.5 <= 0.561 -> Py
                 id="Pnd-stocky"),
    pytest.param(dsm.distortional_compression, (100.0, 50.0), 55.09351, math.sqrt(2.0), "slender",
                 # ld = 1.4142: r = 0.5^0.6 = 0.659754, (1 - 0.164938) * 0.659754 * 100 = 55.0935
                 id="Pnd-slender"),
    # global, bending: Fcre/Fy = Mcre/My
    pytest.param(dsm.global_bending, (100.0, 300.0), 100.0, math.sqrt(1.0 / 3.0), "no lateral",
                 # Fcre = 3 Fy >= 2.78 Fy -> My
                 id="Mne-no-reduction"),
    pytest.param(dsm.global_bending, (100.0, 278.0), 100.0, math.sqrt(100.0 / 278.0), "no lateral",
                 # Fcre = 2.78 Fy exactly -> My (the middle formula would give 100.0089)
                 id="Mne-at-2.78"),
    pytest.param(dsm.global_bending, (100.0, 100.0), 80.24691, 1.0, "inelastic",
                 # Fcre = Fy: (10/9) * 100 * (1 - 10/36) = 111.111 * 0.722222 = 80.2469
                 id="Mne-inelastic"),
    pytest.param(dsm.global_bending, (100.0, 56.0), 55.99647, math.sqrt(100.0 / 56.0), "inelastic",
                 # Fcre = 0.56 Fy exactly: (10/9) * 100 * (1 - 10/20.16) = 55.9965
                 id="Mne-at-0.56"),
    pytest.param(dsm.global_bending, (100.0, 50.0), 50.0, math.sqrt(2.0), "elastic",
                 # Fcre = 0.5 Fy < 0.56 Fy -> Mcre
                 id="Mne-elastic"),
    # distortional, bending: ld = sqrt(My/Mcrd)
    pytest.param(dsm.distortional_bending, (100.0, 400.0), 100.0, 0.5, "stocky",
                 # ld = 0.5 <= 0.673 -> My
                 id="Mnd-stocky"),
    pytest.param(dsm.distortional_bending, (100.0, 50.0), 59.71068, math.sqrt(2.0), "slender",
                 # ld = 1.4142: r = 0.5^0.5 = 0.707107, (1 - 0.155563) * 0.707107 * 100 = 59.7107
                 id="Mnd-slender"),
]


@pytest.mark.parametrize("formula, args, value, slenderness, branch", FORMULAS)
def test_formulas_against_hand_values(formula, args, value, slenderness, branch):
    s = formula(*args)
    assert s.value == pytest.approx(value, rel=1e-6)
    assert s.slenderness == pytest.approx(slenderness, rel=1e-12)
    assert s.branch.startswith(branch)


@pytest.mark.parametrize("formula", [dsm.global_compression, dsm.local_strength,
                                     dsm.distortional_compression, dsm.global_bending,
                                     dsm.distortional_bending])
@pytest.mark.parametrize("bad", [0.0, -1.0, math.inf, math.nan, "100", None])
def test_formulas_refuse_values_that_are_not_positive_and_finite(formula, bad):
    with pytest.raises(ValueError, match="must be"):
        formula(100.0, bad)
    with pytest.raises(ValueError, match="must be"):
        formula(bad, 100.0)


STEEL = dict(E=2.1e5, nu=0.3)


def channel(load="compression"):
    return sekcja.sections.lipped_channel(200, 70, 20, 2, load=load, **STEEL)


def i_section(load="compression"):
    return sekcja.sections.i_section(200, 100, 4, 6, load=load, **STEEL)


def strip_global_load(section, length):
    """The strip's lowest buckling load at `length`, one half-wave, checked
    to be a global mode.  The fine window finds the lowest of two modes that
    lie closer together than the default scan step (at 5000 mm)."""
    r = sekcja.buckle(section, length, window=(0, 50, 0.001))
    assert sekcja.classify(r).label == "global"
    return r.critical_stress * sekcja.properties(section).area


# The strip's global buckling load against thin-walled beam theory (rigid
# cross-section): the strip lets the section distort a little, so it lies
# slightly lower, less so the longer the member.
GLOBAL = [
    pytest.param(channel, 3000, 0.01, id="lipped-channel-3000"),
    pytest.param(channel, 5000, 0.01, id="lipped-channel-5000"),
    pytest.param(channel, 20000, 0.001, id="lipped-channel-20000"),
    pytest.param(i_section, 3000, 0.01, id="i-section-3000"),
    pytest.param(i_section, 5000, 0.01, id="i-section-5000"),
    # no distortion left, but the web's own bending stiffness through its
    # thickness, D b = E 4^3 200 / (12 (1 - nu^2)) = 1172 E against
    # E I2 = 1.0e6 E, which thin-walled theory leaves out: +0.10 %
    pytest.param(i_section, 20000, 0.0015, id="i-section-20000"),
]


@pytest.mark.parametrize("make, length, tolerance", GLOBAL)
def test_global_load_against_thin_walled_beam_theory(make, length, tolerance):
    s = make()
    classical = dsm.classical_global(s, length)
    assert strip_global_load(s, length) == pytest.approx(classical.lowest, rel=tolerance)


def test_classical_loads_of_the_lipped_channel_by_hand():
    # A = 760, I2 (minor, about the axis parallel to the web) = 537 281,
    # I1 = 4 784 000, J = sum b t^3 / 3 = 380 * 8 / 3 = 1013.33, shear centre
    # on the axis of symmetry; at L = 3000:
    # P2 = pi^2 * 2.1e5 * 537 281 / 3000^2 = 123 731, P1 = pi^2 * 2.1e5 * 4 784 000 / 9e6 = 1 101 711
    s = channel()
    p = sekcja.properties(s)
    g = dsm.classical_global(s, 3000)
    assert g.flexural_minor == pytest.approx(123_731, rel=1e-5)
    assert g.flexural_major == pytest.approx(1_101_711, rel=1e-6)
    # singly symmetric: the coupled root is the flexural-torsional formula
    # (P1 + Pt - sqrt((P1 + Pt)^2 - 4 b P1 Pt)) / (2 b), b = 1 - (x0/r0)^2
    x0 = math.hypot(p.shear_centre[0] - p.centroid[0], p.shear_centre[1] - p.centroid[1])
    r02 = (p.I1 + p.I2) / p.area + x0 ** 2
    G = 2.1e5 / 2.6
    Pt = (G * p.J + math.pi ** 2 * 2.1e5 * p.Iw / 3000 ** 2) / r02
    assert g.torsional == pytest.approx(Pt, rel=1e-12)
    b = 1.0 - x0 ** 2 / r02
    P1 = g.flexural_major
    ft = (P1 + Pt - math.sqrt((P1 + Pt) ** 2 - 4 * b * P1 * Pt)) / (2 * b)
    assert g.lowest == pytest.approx(ft, rel=1e-9)
    assert g.lowest < min(g.flexural_minor, g.torsional)


@pytest.mark.parametrize("make, length, tolerance", [
    (channel, 3000, 0.015), (channel, 6000, 0.002), (channel, 20000, 0.002),
    (i_section, 3000, 0.01)])
def test_lateral_torsional_moment_against_beam_theory(make, length, tolerance):
    # bending about an axis through the shear centre (the channel's axis of
    # symmetry, the I section's major axis): Mcre = r0 sqrt(P2 Pt)
    s = make("bending")
    r = sekcja.buckle(s, length, window=(0, 50, 0.001))
    assert sekcja.classify(r).label == "global"
    Sf = sekcja.properties(s).Wx_top   # the channel: Ix / (half the web) = 4 784 000 / 100
    assert r.critical_stress * Sf == pytest.approx(dsm.classical_lateral_torsional(s, length),
                                                   rel=tolerance)


@pytest.fixture(scope="module")
def column():
    return dsm.compression(channel(), 3000, 350)


def test_compression_of_the_lipped_channel(column):
    c = column
    assert c.Py == pytest.approx(760 * 350, rel=1e-12)
    # the minima of the signature curve (README: 106.5 MPa near 151 mm and
    # 208.4 MPa near 672 mm, from 80 lengths)
    assert c.Pcrl / c.A == pytest.approx(106.5, rel=0.003)
    assert 130 < c.Lcrl < 175
    assert c.Pcrd / c.A == pytest.approx(208.4, rel=0.003)
    assert 550 < c.Lcrd < 750
    assert c.Pcre == pytest.approx(dsm.classical_global(channel(), 3000).lowest, rel=0.01)
    # the formulas chained: Pne from Pcre, Pnl from Pne, Pnd from Py
    assert c.Pne == dsm.global_compression(c.Py, c.Pcre).value
    assert c.Pnl == dsm.local_strength(c.Pne, c.Pcrl).value
    assert c.Pnd == dsm.distortional_compression(c.Py, c.Pcrd).value
    assert c.Pn == min(c.Pne, c.Pnl, c.Pnd)
    assert c.governs == "local" and c.Pn == c.Pnl
    assert c.notes == ()
    # the curve: the lowest mode at every length, labelled
    assert len(c.curve.lengths) == len(c.curve.stresses) == len(c.curve.labels)
    assert c.curve.lengths[-1] == pytest.approx(3000)
    assert set(c.curve.labels[0][:1]) == {"local"} and c.curve.labels[-1][0] == "global"


@pytest.mark.parametrize("length, fy", [(300, 235), (1200, 550), (6000, 100)])
def test_strength_never_exceeds_the_squash_load(length, fy):
    c = dsm.compression(channel(), length, fy)
    assert 0 < c.Pn <= c.Pne <= c.Py
    assert c.Pnl <= c.Pne and (c.Pnd is None or c.Pnd <= c.Py)


def test_bending_of_the_lipped_channel():
    b = dsm.bending(channel("bending"), 3000, 350)
    # Ix = 2 * 200^3 / 12 + 2 * 140 * 100^2 + 2 * (2 * 20^3 / 12 + 40 * 90^2) = 4 784 000
    assert b.Sf == pytest.approx(47_840, rel=1e-6)
    assert b.My == pytest.approx(350 * 47_840, rel=1e-6)
    assert b.Mcre == pytest.approx(dsm.classical_lateral_torsional(channel("bending"), 3000),
                                   rel=0.015)
    assert b.Lcrl < b.Lcrd < 3000
    assert b.Mcrl > b.Mcrd   # the web's bending buckle lies above the flange's distortion
    assert b.Mne == dsm.global_bending(b.My, b.Mcre).value
    assert b.Mnl == dsm.local_strength(b.Mne, b.Mcrl).value
    assert b.Mnd == dsm.distortional_bending(b.My, b.Mcrd).value
    assert b.Mn == min(b.Mne, b.Mnl, b.Mnd) <= b.My


def test_compression_loads_a_bending_section_uniformly_and_says_so(column):
    c = dsm.compression(channel("bending"), 3000, 350)
    assert c.notes == ("the section's own load was replaced by uniform compression",)
    assert (c.Pn, c.Pcrl, c.Pcrd, c.Pcre) == (column.Pn, column.Pcrl, column.Pcrd, column.Pcre)


def laminate():
    ply = sekcja.Layer(1.0, E1=140e3, E2=10e3, nu12=0.3, G12=5e3)
    return sekcja.Section([sekcja.Plate(20, 2, layers=[ply, ply])] * 2, [90.0])


BAD = [
    pytest.param(dsm.compression, channel, 3000, 0.0, "fy = 0.0 must be a positive", id="fy-zero"),
    pytest.param(dsm.compression, channel, 3000, -350, "fy = -350.0 must be", id="fy-negative"),
    pytest.param(dsm.bending, lambda: channel("bending"), 3000, math.inf, "fy = inf", id="fy-inf"),
    pytest.param(dsm.compression, channel, 3000, math.nan, "fy = nan", id="fy-nan"),
    pytest.param(dsm.compression, channel, 3000, "350", "fy = '350' must be a number", id="fy-text"),
    pytest.param(dsm.compression, laminate, 3000, 350, "laminate: the direct strength method is "
                 "for isotropic", id="laminate"),
    pytest.param(dsm.compression, channel, 100, 350, "shorter than the local half-wavelength",
                 id="shorter-than-local"),
    pytest.param(dsm.compression, channel, 30, 350, "shorter than the local half-wavelength",
                 id="shorter-than-the-curve"),
    pytest.param(dsm.compression, channel, -5, 350, "length = -5.0 must be", id="length-negative"),
    pytest.param(dsm.bending, channel, 3000, 350, "not pure bending", id="bending-uniform-load"),
    pytest.param(dsm.compression,
                 lambda: sekcja.sections.box(100, 100, 1, 1, load="compression", **STEEL), 3000,
                 350, "needs the whole section", id="half-box"),
]


@pytest.mark.parametrize("method, make, length, fy, message", BAD)
def test_bad_input(method, make, length, fy, message):
    with pytest.raises(ValueError, match=message):
        method(make(), length, fy)


@pytest.mark.parametrize("options, message", [
    (dict(modes=0), "modes = 0 must be 1 to 10"),
    (dict(modes=11), "modes = 11 must be"),
    (dict(modes=2.0), "modes = 2.0 must be a whole number"),
    (dict(threads=0), "threads = 0 must be a positive whole number"),
    (dict(threads=True), "threads = True must be"),
])
def test_bad_options(options, message):
    with pytest.raises(ValueError, match=message):
        dsm.compression(channel(), 3000, 350, **options)


def test_example_column_curve_runs(tmp_path, pythonpath_env):
    import subprocess
    import sys
    from conftest import ROOT
    p = subprocess.run([sys.executable, str(ROOT / "examples" / "python" / "column_curve.py"),
                        "--small"], cwd=tmp_path, env=pythonpath_env, capture_output=True,
                       text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    assert "4 lengths" in p.stdout and "governs" in p.stdout
    assert (tmp_path / "column_curve.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_members_global_mode_is_not_passed_over():
    # at 4624 mm the channel's flexural-torsional and flexural modes lie
    # closer together than the default scan's step: the member's global load
    # is beam theory's within 1 %, not a mode ten times higher
    c = dsm.compression(channel(), 4624, 350)
    assert c.Pcre == pytest.approx(dsm.classical_global(channel(), 4624).lowest, rel=0.01)
    assert c.governs == "global"


def test_picture_marks_the_three_loads_and_tabulates_the_strengths(column, tmp_path):
    import matplotlib
    matplotlib.use("Agg")
    from sekcja import plot
    fig = plot.dsm(column)
    ax = fig.axes[0]
    texts = [t.get_text() for t in ax.texts]
    for name, value in (("Pcrl", column.Pcrl), ("Pcrd", column.Pcrd), ("Pcre", column.Pcre)):
        assert f"{name} = {value:.4g}" in texts
    cells = [c.get_text().get_text() for c in ax.tables[0].get_celld().values()]
    assert "Pn (local)" in cells and f"{column.Pn:.4g}" in cells
    # every labelled point of the curve is drawn, coloured by its label
    drawn = sum(len(line.get_xdata()) for line in ax.lines if line.get_label().endswith(" modes"))
    assert drawn == sum(1 for row in column.curve.labels for name in row if name)
    plot.dsm(column, tmp_path / "dsm.png")
    assert (tmp_path / "dsm.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_a_section_without_edge_stiffeners_has_no_distortional_strength():
    # an I section's flanges are outstands: their long-wave buckling is local
    # (the fold lines stay in place), and nothing is distortional
    c = dsm.compression(sekcja.sections.i_section(200, 100, 2, 3, **STEEL), 3000, 350)
    assert c.Pcrd is None and c.Lcrd is None and c.Pnd is None
    assert any(n.startswith("distortional: no mode") for n in c.notes)
    assert c.Pn == min(c.Pne, c.Pnl) <= c.Py
    assert c.Pcre == pytest.approx(c.classical.flexural_minor, rel=0.015)


def test_threads_give_the_same_result(column):
    one = dsm.compression(channel(), 3000, 350, threads=1)
    assert (one.Pcrl, one.Lcrl, one.Pcrd, one.Lcrd, one.Pcre) == \
        (column.Pcrl, column.Lcrl, column.Pcrd, column.Lcrd, column.Pcre)
    assert np.array_equal(one.curve.stresses, column.curve.stresses, equal_nan=True)
    assert one.curve.labels == column.curve.labels


def test_a_short_beam_takes_beam_theory_for_its_global_moment_and_says_so():
    # at 500 mm the lateral-torsional mode lies more than 25 times above the
    # lowest modes; the distortional branch still falls there
    b = dsm.bending(channel("bending"), 500, 350)
    assert b.Mcre == pytest.approx(dsm.classical_lateral_torsional(channel("bending"), 500),
                                   rel=1e-12)
    assert b.Mne == b.My
    assert [n.split(":")[0] for n in b.notes] == ["distortional", "global"]
    assert b.Lcrd == 500 and b.Mn == b.Mnd < b.My


# ---------------------------------------------------------------------------
# The method as the standard writes it
# ---------------------------------------------------------------------------

from sekcja import sections  # noqa: E402
from sekcja.classify import decompose  # noqa: E402
from sekcja.properties import properties  # noqa: E402
from sekcja.section import Plate, Section  # noqa: E402

_STEEL = dict(E=2.1e5, nu=0.3)


def test_pcre_is_the_flexural_torsional_mode_not_the_distortional_one():
    # lipped channel 100 x 80 x 12 x 1.2: at 300 and 500 mm the antisymmetric
    # distortional mode lies lowest of the modes that sway the section
    s = sections.lipped_channel(100, 80, 12, 1.2, **_STEEL)
    for L, beam in ((300, 1806803.0), (500, 651406.0)):
        c = dsm.compression(s, L, 450)
        assert c.Pcre == pytest.approx(beam, rel=1e-3)
        assert c.Pcre_mode == "flexural-torsional" and c.Pcre_classical == pytest.approx(beam, rel=1e-3)


def test_the_global_modes_behind_pcre_and_mcre_are_named():
    # the channel 200 x 70 x 20 x 2: flexural-torsional at 3000 mm, minor-axis
    # flexure at 20 000 mm; in bending lateral-torsional, near beam theory
    s = sections.lipped_channel(200, 70, 20, 2, **_STEEL)
    assert dsm.compression(s, 3000, 350).Pcre_mode == "flexural-torsional"
    c = dsm.compression(s, 20000, 350)
    assert c.Pcre_mode == "flexural about the minor axis"
    assert c.Pcre == pytest.approx(c.classical.flexural_minor, rel=1e-3)
    b = dsm.bending(sections.lipped_channel(200, 70, 20, 2, load="bending", **_STEEL), 3000, 350)
    assert b.Mcre_mode == "lateral-torsional"
    assert b.Mcre == pytest.approx(b.Mcre_classical, rel=0.015)


FALLING = [
    # the channel's Pcre from beam theory (300, 500), capped at it (800), the strip's
    pytest.param(lambda: sections.lipped_channel(100, 80, 12, 1.2, **_STEEL), 450,
                 (300, 500, 800, 1200, 2000), id="lipped-channel"),
    # the angle's flexural-torsional mode lies above beam theory's at short
    # lengths (the legs' own bending), capped 5 % above it up to about 450 mm
    pytest.param(lambda: sections.angle(60, 60, 2, **_STEEL), 350, (300, 400, 450, 500, 600),
                 id="equal-angle"),
]


@pytest.mark.parametrize("make, fy, lengths", FALLING)
def test_pn_does_not_rise_as_the_member_grows(make, fy, lengths):
    s = make()
    pn = [dsm.compression(s, L, fy).Pn for L in lengths]
    assert all(b <= a * (1 + 1e-9) for a, b in zip(pn, pn[1:])), pn


@pytest.mark.parametrize("L", [500, 1500, 3000])
def test_an_equal_angle_gets_a_design_strength(L):
    c = dsm.compression(sections.angle(60, 60, 2, **_STEEL), L, 350)
    assert 0.0 < c.Pn <= c.Py
    # Pcre: the lowest global mode, within a few per cent of beam theory's
    assert c.Pcre_classical is not None
    assert c.Pcre == pytest.approx(c.Pcre_classical, rel=0.05)


CLOSED = [
    pytest.param(lambda: sections.rhs(100, 200, 2, 2, 2, **_STEEL), id="rhs"),
    pytest.param(lambda: sections.multicell([100, 100], 100, 2, **_STEEL), id="multicell"),
    pytest.param(lambda: sections.rhs(400, 60, 10, 10, 1, **_STEEL), id="wide-rhs"),
]


@pytest.mark.parametrize("make", CLOSED)
def test_closed_sections_get_a_design_strength(make):
    s = make()
    c = dsm.compression(s, 2000 if max(p.width for p in s.plates) > 300 else 300, 350)
    assert 0.0 < c.Pn <= c.Py
    assert c.classical is not None and c.classical.lowest > 0.0


def test_my_is_first_yield_at_the_brims_in_tension():
    # hat 100/80/30 x 1.5 bent with its top in compression: the brims lie
    # farther from the neutral axis and yield first
    s = sections.hat(100, 80, 30, 1.5, load="bending", **_STEEL)
    b = dsm.bending(s, 1000, 350)
    assert b.My == pytest.approx(3.889e6, rel=1e-3)
    assert b.Sfy < b.Sf
    assert b.Mn <= b.My * (1 + 1e-12)


def test_an_unsymmetric_i_with_its_large_flange_compressed_yields_in_tension():
    # flanges 200 x 10 (top) and 60 x 10, web 300 x 4: the small flange lies
    # far below the centroid
    nodes = [(0, 0), (0, 300), (-30, 0), (30, 0), (-100, 300), (100, 300)]
    plates = [(0, 1, 4), (0, 2, 10), (0, 3, 10), (1, 4, 10), (1, 5, 10)]
    s = Section.from_nodes(nodes, plates, load="bending", **_STEEL)
    p = properties(s)
    b = dsm.bending(s, 3000, 350)
    assert b.My == pytest.approx(350 * p.Ix / (p.centroid[1] - 0.0), rel=1e-3)
    assert b.Mn <= b.My * (1 + 1e-12)


def test_a_restrained_zed_bends_about_its_geometric_axis():
    s = sections.zed(200, 70, 20, 2, load="bending", **_STEEL)
    p = properties(s)
    b = dsm.bending(s, 1000, 350)
    assert b.Sf == pytest.approx(p.Ix / (p.extent[3] - p.centroid[1]), rel=1e-4)
    assert b.Sf == pytest.approx(47840, rel=1e-3)


@pytest.mark.parametrize("ratio", [2.7799, 2.7, 2.78 - 1e-9])
def test_mne_never_passes_my(ratio):
    assert dsm.global_bending(1.0, ratio).value <= 1.0
    assert dsm.global_bending(2.0, 2.0 * ratio, cap=1.5).value <= 1.5


def lipped_tee():
    """Flange 100 wide on top with lips 20 down at its tips, stem 100 down, 2 mm."""
    nodes = [(0, 0), (0, 100), (-50, 100), (50, 100), (-50, 80), (50, 80)]
    return Section.from_nodes(nodes, [(1, 0, 2), (1, 2, 2), (1, 3, 2), (2, 4, 2), (3, 5, 2)],
                              **_STEEL)


def test_the_lipped_tee_buckles_flexural_torsionally_and_locally_where_it_should():
    s = lipped_tee()
    for L in (1000, 2000, 4595):
        d = decompose(sekcja.buckle(s, L))
        assert d.label == "global" and d.global_mode == "flexural-torsional"
    c = dsm.compression(s, 3000, 350)
    # the local minimum near 200 mm, not the flexural-torsional mode of a long member
    assert c.Pcrl / c.A == pytest.approx(85.3, rel=0.01)
    assert 150 < c.Lcrl < 250
    assert c.Pcre_mode == "flexural-torsional"
    assert c.Pcre == pytest.approx(c.Pcre_classical, rel=0.01)


def test_a_wide_tube_finds_its_narrow_walls_local_mode():
    # rhs 400 x 60, flanges 10 mm, webs 1 mm: the webs buckle locally near
    # 40 mm, below the reach of steps across the 400 mm flanges; the tube
    # with its flanges in 8 pieces is the reference
    from test_classify import split_rhs
    whole = dsm.compression(sections.rhs(400, 60, 10, 10, 1, **_STEEL), 2000, 350)
    split = dsm.compression(split_rhs(8), 2000, 350)
    assert whole.Pcrl == pytest.approx(split.Pcrl, rel=1e-3)
    assert whole.Lcrl < 60
    assert whole.Pn == pytest.approx(split.Pn, rel=1e-3)


def test_every_gap_in_a_curve_is_noted():
    # two equal cells side by side: the analysis fails to converge at some
    # short half-wavelengths; each such length is named in the notes
    c = dsm.compression(sections.multicell([100, 100], 100, 2, **_STEEL), 300, 350)
    missing = c.curve.lengths[~np.isfinite(c.curve.stresses[:, 0])]
    assert np.isfinite(c.curve.stresses[0, 0])
    text = " ".join(c.notes)
    for L in missing:
        assert f"{L:g}" in text


def test_a_branch_without_a_minimum_takes_the_mode_of_its_largest_fraction():
    # the tube 100 x 200 x 2: no mode is labelled distortional, but one at
    # long half-wavelengths distorts the section by a good part (0.43)
    c = dsm.compression(sections.rhs(100, 200, 2, 2, 2, **_STEEL), 1500, 350)
    assert any("largest distortional fraction" in n for n in c.notes)
    assert 200 <= c.Lcrd <= 1500
    i = int(np.argmin(abs(c.curve.lengths - c.Lcrd)))
    assert np.isclose(c.Pcrd / c.A, c.curve.stresses[i], rtol=1e-12).any()
    assert c.Pnd == c.Py   # far above the squash load: no distortional reduction


def _rebent(s, load=None, sign=1.0):
    """The section `s` with its plates' stress replaced: by `load`'s pattern,
    or by its own times `sign`."""
    plates = [(i, j, Plate(None, p.thickness, stress=(sign * p.stress[0], sign * p.stress[1])))
              for (i, j), p in zip(s.connectivity, s.plates)]
    if load is not None:
        plates = [(i, j, Plate(None, p.thickness)) for i, j, p in plates]
    return Section.from_nodes(s.nodes, plates, **({"load": load} if load else {}), **_STEEL)


def _hat():
    return sections.hat(100, 80, 30, 1.5, load="bending", **_STEEL)


def test_the_lateral_torsional_moment_is_for_the_axis_the_load_bends_about():
    # the hat bent across its axis of symmetry, top compressed (the shear
    # centre's side): AISI S100-16 F2.1.2 with Cs = +1, j = 90.59 mm, worked
    # by numerical integration of the centre line apart from the program
    hat = _hat()
    assert dsm.classical_lateral_torsional(hat, 3000) == pytest.approx(4.7303e7, rel=1e-4)
    assert dsm.classical_lateral_torsional(hat, 6000) == pytest.approx(1.19405e7, rel=1e-4)
    # the lipped channel bent about its minor axis, across its axis of
    # symmetry, either way: Pb (j + s) and Pb (s - j), s^2 = j^2 + r0^2 Pt/Pb,
    # multiply to Pb r0^2 Pt, the square of the moment with no Wagner term
    lips = _rebent(channel(), load="bending-y")
    web = _rebent(lips, sign=-1.0)
    p = properties(lips)
    L, G = 3000, 2.1e5 / 2.6
    sc = np.subtract(p.shear_centre, p.centroid)
    r02 = (p.Ix + p.Iy) / p.area + sc @ sc
    Pb = math.pi ** 2 * 2.1e5 * p.Ix / L ** 2
    Pt = (G * p.J + math.pi ** 2 * 2.1e5 * p.Iw / L ** 2) / r02
    m_lips, m_web = (dsm.classical_lateral_torsional(s, L) for s in (lips, web))
    assert m_lips < math.sqrt(r02 * Pb * Pt) < m_web   # lips compressed, away from the shear centre
    assert m_lips * m_web == pytest.approx(r02 * Pb * Pt, rel=1e-9)
    # a zed about its geometric axis (point-symmetric, F2.1.3): half the
    # doubly symmetric formula, with Pb about the axis along the web
    zed = sections.zed(200, 70, 20, 2, load="bending", **_STEEL)
    p = properties(zed)
    r02 = (p.Ix + p.Iy) / p.area
    Pb = math.pi ** 2 * 2.1e5 * p.Iy / L ** 2
    Pt = (G * p.J + math.pi ** 2 * 2.1e5 * p.Iw / L ** 2) / r02
    assert dsm.classical_lateral_torsional(zed, L) == pytest.approx(0.5 * math.sqrt(r02 * Pb * Pt),
                                                                     rel=1e-9)


@pytest.mark.parametrize("make, message", [
    (lambda: _rebent(i_section(), load="bending-y"), "minor principal axis"),
    (lambda: sections.angle(60, 60, 2, load="bending", **_STEEL), "not principal"),
    (channel, "bends it about no axis"),
])
def test_no_lateral_torsional_formula_where_none_holds(make, message):
    with pytest.raises(ValueError, match=message):
        dsm.classical_lateral_torsional(make(), 3000)


@pytest.mark.parametrize("make, length, Mn, governs", [
    # the hat across its axis of symmetry: Mcre far above My, local governs
    # (Mnl from Mne = My = 3.889e6 and Mcrl = 3.306e6)
    (_hat, 6000, 3.1319e6, "local"),
    # the I bent about its weak axis does not buckle laterally: Mn = My
    (lambda: _rebent(i_section(), load="bending-y"), 6000, 350 * 1e6 / 50, "global"),
])
def test_beams_bent_about_either_axis(make, length, Mn, governs):
    b = dsm.bending(make(), length, 350)
    assert b.Mn == pytest.approx(Mn, rel=2e-3)
    assert b.governs == governs
    assert b.Mcre_mode == "lateral-torsional"


def test_a_local_minimum_above_the_curves_window_is_bracketed_before_it_is_taken():
    # the tee 100 x 80, stem 4, flange 6: past 74 mm its local branch runs
    # above four times the lowest (torsional) mode, out of the curve's reach;
    # its minimum lies near 136 mm, 11 % below the last point the curve holds
    c = dsm.compression(sections.tee(100, 80, 4, 6, **_STEEL), 1000, 350)
    assert c.Pcrl == pytest.approx(2.0928e6, rel=3e-3)
    assert 115 < c.Lcrl < 155


@pytest.mark.parametrize("make, length, below", [
    # the tube's mode at 366 mm that is 0.46 distortional and 0.54 global
    # (its rigid torsion with the walls' distortion, 9 % of beam theory's
    # torsional load) is Pcrd; Pcre is the tube's flexural mode
    (lambda: sections.rhs(100, 60, 2, 2, 2, **_STEEL), 366.3, 0.0),
    (lambda: sections.rhs(100, 60, 2, 2, 2, **_STEEL), 300, 0.0),
    # two cells 100 x 80: the walls' shear and distortion take a fifth off
    # beam theory's flexural load at 800 mm
    (lambda: sections.multicell([100, 100], 80, 2, **_STEEL), 800, 0.25),
])
def test_a_closed_sections_global_load_is_its_flexural_mode_counted_once(make, length, below):
    c = dsm.compression(make(), length, 350)
    assert c.Pcre_mode == "flexural about the minor axis"
    beam = c.classical.flexural_minor
    assert (1 - below) * beam <= c.Pcre <= 1.05 * beam * (1 + 1e-12)
    assert c.Pcrd is None or c.Pcrd != c.Pcre


def test_a_short_tee_buckles_in_as_many_half_waves_as_give_the_lowest_global_load():
    # the tee 100 x 80, stem 4, flange 6: its global (torsional) mode is
    # lowest near 225 mm, held by the stem's own bending at shorter
    # half-waves; at 550 mm the member buckles in two half-waves of 275
    tee = sections.tee(100, 80, 4, 6, **_STEEL)
    short, longer = (dsm.compression(tee, L, 350) for L in (300, 550))
    assert longer.Pn < short.Pn
    assert any("2 half-waves of 275" in n for n in longer.notes)
    one = dsm._mode_list(tee, 275.0, 3)
    assert longer.Pcre / longer.A == pytest.approx(min(v for v, n in one if n == "global"),
                                                   rel=1e-9)


@pytest.mark.parametrize("make", [
    # the rounded angle's legs turning about the fold at 150 mm: global, as
    # the sharp angle's, not a distortional mode of its own
    lambda radius: sections.angle(60, 60, 2, radius=radius, **_STEEL),
    # the I's flange outstands buckling at 161 mm: local, the two arcs from
    # the web into each flange being one fold
    lambda radius: sections.i_section(200, 100, 4, 6, radius=radius, **_STEEL),
])
def test_rounding_the_corners_changes_no_label(make):
    sharp, rounded = (dsm.compression(make(r), 800, 350) for r in (0, 3))
    assert sharp.Pcrd is None and rounded.Pcrd is None
    assert rounded.Pcrl == pytest.approx(sharp.Pcrl, rel=0.03)
    assert rounded.Pcre_mode == sharp.Pcre_mode


def test_the_extreme_fibre_inside_a_corner_arc_yields_first():
    # a square tube with rounded corners bent about its diagonal: the fibre
    # farthest from the neutral axis is the middle of a corner arc, 39 sqrt(2)
    # + 11 from the centroid (corner arcs of centre-line radius 10 + t/2),
    # not an arc's end (the nodes, 5 % nearer)
    s = sections.rhs(100, 100, 2, 2, 2, radius=10, load={"Mx": 1, "My": 1}, **STEEL)
    r = dsm.bending(s, 1000, 350)
    Sfy = sekcja.properties(s).Ix / (39 * math.sqrt(2) + 11)
    assert r.Sfy == pytest.approx(Sfy, rel=2e-3)
    assert r.My == pytest.approx(350 * Sfy, rel=2e-3)
