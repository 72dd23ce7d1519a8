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
    assert classify(r) == ("local", {"local": 1.0, "distortional": 0.0, "global": 0.0})


def test_a_stopped_analysis_has_nothing_to_classify():
    # the default window ends before the critical load of a tiny length
    r = sekcja.buckle(channel(), 0.01, window=(0, 1, 0.2))
    assert not r.ok
    with pytest.raises(ValueError, match="nothing to classify"):
        classify(r)
