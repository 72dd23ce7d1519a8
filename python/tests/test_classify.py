import pytest

import sekcja
from sekcja import classify, sections

STEEL = dict(E=2.1e5, nu=0.3)


def channel():
    return sections.lipped_channel(200, 70, 20, 2, **STEEL)


def hat():
    return sections.hat(100, 80, 30, 1.5, **STEEL)


def i_section():
    return sections.i_section(200, 100, 4, 6, **STEEL)


def square_box():
    return sections.box(100, 100, 1, 1, load="compression", **STEEL)


# Modes whose kind is known: local buckling of the walls at short
# half-wavelengths, the lipped channel's flange-lip distortion near its
# distortional minimum, and the member's flexural-torsional and flexural
# buckling of long members.
CASES = [
    pytest.param(channel, 100, "local", id="lipped-channel-100"),
    pytest.param(channel, 150, "local", id="lipped-channel-150"),
    pytest.param(channel, 600, "distortional", id="lipped-channel-600"),
    pytest.param(channel, 3000, "global", id="lipped-channel-3000"),
    pytest.param(channel, 5000, "global", id="lipped-channel-5000"),
    pytest.param(channel, 8000, "global", id="lipped-channel-8000"),
    pytest.param(channel, 20000, "global", id="lipped-channel-20000"),
    pytest.param(hat, 60, "local", id="hat-60"),
    pytest.param(hat, 100, "local", id="hat-100"),
    pytest.param(square_box, 100, "local", id="square-box-L=A"),
    pytest.param(i_section, 5000, "global", id="i-section-5000"),
]


@pytest.mark.parametrize("make, length, label", CASES)
def test_labels_of_known_modes(make, length, label):
    r = sekcja.buckle(make(), length)
    c = classify(r)
    assert c.label == label
    assert sum(c.fractions.values()) == pytest.approx(1.0, abs=1e-12)
    assert all(0.0 <= v <= 1.0 for v in c.fractions.values())
    # the mirror image moves the same way: the same fractions
    m = classify(sekcja.buckle(make().mirrored(), length))
    for k, v in c.fractions.items():
        assert m.fractions[k] == pytest.approx(v, abs=1e-6)


def test_clear_cases_are_nearly_pure():
    # local buckling leaves the fold lines in place; a long member moves its
    # section as a rigid body
    assert classify(sekcja.buckle(channel(), 150)).fractions["local"] > 0.999
    assert classify(sekcja.buckle(channel(), 8000)).fractions["global"] > 0.999


def test_a_section_without_fold_lines_is_local():
    # a plate simply supported along both edges at L = 3 b: three half-waves
    # across nothing, yet only plate bending
    r = sekcja.buckle(sections.plate(100, 1, **STEEL), 300)
    c = classify(r)
    assert c.label == "local"
    assert c.fractions == pytest.approx({"local": 1.0, "distortional": 0.0, "global": 0.0}, abs=1e-12)


def test_a_stopped_analysis_has_nothing_to_classify():
    # the default window ends before the critical load of a tiny length
    r = sekcja.buckle(channel(), 0.01, window=(0, 1, 0.2))
    assert not r.ok
    with pytest.raises(ValueError, match="nothing to classify"):
        classify(r)


# ---------------------------------------------------------------------------
# The decomposition into the global, distortional and local spaces
# ---------------------------------------------------------------------------

import math  # noqa: E402

from sekcja.classify import decompose  # noqa: E402
from sekcja.section import Plate, Section  # noqa: E402


def tube_of_arcs(R=50.0, t=0.5, n=8):
    """A circular tube of n arcs joined tangentially: no fold anywhere."""
    nodes = [(R * math.cos(2 * math.pi * k / n), R * math.sin(2 * math.pi * k / n)) for k in range(n)]
    return Section.from_nodes(nodes, [(k, (k + 1) % n, Plate(None, t, radius=R)) for k in range(n)],
                              **STEEL)


def split_rhs(pieces):
    """rhs(400, 60, 10, 10, 1) with each flange as `pieces` plates in line."""
    b, h = 400.0, 60.0
    bottom = [(b * i / pieces, 0.0) for i in range(pieces + 1)]
    top = [(b * (pieces - i) / pieces, h) for i in range(pieces + 1)]
    nodes = bottom + top
    n = len(bottom)
    plates = [(i, i + 1, 10) for i in range(pieces)] + [(n - 1, n, 1)]
    plates += [(n + i, n + i + 1, 10) for i in range(pieces)] + [(2 * n - 1, 0, 1)]
    return Section.from_nodes(nodes, plates, **STEEL)


def rounded_channel(r=4.0, t=2.0):
    """The lipped channel 200 x 70 x 20 x 2 (centre lines to the sharp
    folds) with every fold rounded to an arc of radius r, tangent to its
    plates."""
    path = [(70.0, 20.0), (70.0, 0.0), (0.0, 0.0), (0.0, 200.0), (70.0, 200.0), (70.0, 180.0)]
    nodes, plates = [path[0]], []
    for k in range(1, len(path) - 1):
        p0, p1, p2 = path[k - 1], path[k], path[k + 1]
        d0 = [(b - a) / math.dist(p0, p1) for a, b in zip(p0, p1)]
        d1 = [(b - a) / math.dist(p1, p2) for a, b in zip(p1, p2)]
        nodes.append((p1[0] - r * d0[0], p1[1] - r * d0[1]))
        plates.append((len(nodes) - 2, len(nodes) - 1, t))
        nodes.append((p1[0] + r * d1[0], p1[1] + r * d1[1]))
        turn = d0[0] * d1[1] - d0[1] * d1[0]
        plates.append((len(nodes) - 2, len(nodes) - 1, Plate(None, t, radius=math.copysign(r, turn))))
    nodes.append(path[-1])
    plates.append((len(nodes) - 2, len(nodes) - 1, t))
    return Section.from_nodes(nodes, plates, **STEEL)


def reversed_channel():
    """The lipped channel 200 x 70 x 20 x 2 with every plate run the other way."""
    s = channel()
    return Section.from_nodes(s.nodes, [(j, i, 2.0) for i, j in reversed(s.connectivity)], **STEEL)


# Modes whose decomposition is known in closed form: plate bending with the
# fold lines still, a long column's rigid section, a lipped channel's
# flange-lip rotation at its distortional minimum, a tube's shell mode
# (cos 2 theta round the circumference and more: no rigid part).
CLOSED_FORMS = [
    pytest.param(lambda: sections.plate(100, 1, **STEEL), 300, "local", 1.0, id="plate"),
    pytest.param(i_section, 5000, "global", 0.999, id="long-I-column"),
    pytest.param(channel, 20000, "global", 0.999, id="long-channel"),
    pytest.param(channel, 600, "distortional", 0.8, id="channel-distortional-minimum"),
    pytest.param(channel, 150, "local", 0.999, id="channel-local-minimum"),
    pytest.param(tube_of_arcs, 25, "local", 0.99, id="tube-of-arcs-shell-mode"),
    # a rounded fold is one fold: the web's buckle turns it without moving it
    pytest.param(rounded_channel, 150, "local", 0.999, id="rounded-channel-local-minimum"),
]


@pytest.mark.parametrize("make, length, label, at_least", CLOSED_FORMS)
def test_decomposition_against_closed_forms(make, length, label, at_least):
    d = decompose(sekcja.buckle(make(), length))
    assert d.label == label
    assert d.fractions[label] >= at_least


def test_a_long_tube_of_arcs_buckles_globally():
    # no fold, yet the rigid section is still a space of its own
    d = decompose(sekcja.buckle(tube_of_arcs(t=2.0), 20000))
    assert d.label == "global" and d.fractions["global"] > 0.99
    assert d.global_mode.startswith("flexural")


# The same mode described otherwise: walls split in line, plates run the
# other way.  The fractions must not move.
SAME_MODE = [
    pytest.param(lambda: sections.rhs(400, 60, 10, 10, 1, **STEEL), lambda: split_rhs(8), 2000,
                 id="rhs-flanges-in-8"),
    pytest.param(channel, reversed_channel, 600, id="channel-reversed"),
    pytest.param(channel, reversed_channel, 3000, id="channel-reversed-long"),
    pytest.param(tube_of_arcs, lambda: tube_of_arcs(n=12), 25, id="tube-8-or-12-arcs-shell"),
    pytest.param(lambda: tube_of_arcs(t=2.0), lambda: tube_of_arcs(t=2.0, n=12), 20000,
                 id="tube-8-or-12-arcs-long"),
    pytest.param(rounded_channel, lambda: rounded_channel().mirrored(), 150,
                 id="rounded-channel-mirrored"),
]


@pytest.mark.parametrize("make, other, length", SAME_MODE)
def test_fractions_do_not_depend_on_how_the_walls_are_described(make, other, length):
    a = decompose(sekcja.buckle(make(), length))
    b = decompose(sekcja.buckle(other(), length))
    assert a.label == b.label
    for k, v in a.fractions.items():
        assert b.fractions[k] == pytest.approx(v, abs=2e-3)


def test_the_tube_split_in_line_is_global_as_a_whole():
    # an in-line node is no fold: the flanges in 8 pieces still sway as one
    d = decompose(sekcja.buckle(split_rhs(8), 2000))
    assert d.label == "global" and d.fractions["global"] > 0.95


def test_the_antisymmetric_distortional_mode_is_not_global():
    # lipped channel 100 x 80 x 12 x 1.2 at 300 mm: its second mode, both
    # flanges swaying the same way, looks at the four folds like a translation
    s = sections.lipped_channel(100, 80, 12, 1.2, **STEEL)
    r = sekcja.buckle(s, 300, modes=2)
    lo, hi = 0.5 * sum(r.load_parameters), r.load_parameters[1] * (1 + 1e-6)
    d = decompose(sekcja.buckle(s, 300, window=(lo, hi, hi - lo)))
    assert d.label == "distortional" and d.fractions["global"] < 0.05


GLOBAL_MODES = [
    pytest.param(i_section, 5000, "flexural about the minor axis", id="I-flexural"),
    pytest.param(channel, 3000, "flexural-torsional", id="channel-flexural-torsional"),
    pytest.param(lambda: sections.angle(60, 60, 2, **STEEL), 500, "flexural-torsional",
                 id="angle-rotation-about-heel"),
]


@pytest.mark.parametrize("make, length, name", GLOBAL_MODES)
def test_global_modes_are_named(make, length, name):
    d = decompose(sekcja.buckle(make(), length))
    assert d.label == "global" and d.global_mode == name
    assert sum(d.global_parts.values()) == pytest.approx(1.0)
