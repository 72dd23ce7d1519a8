"""The count of buckling loads below a trial load, and the search by count."""

import math

import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section

E, NU = 2.1e5, 0.3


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
                       (lambda: sekcja.count_below(channel, 600, load_parameter=1e7), "not guaranteed")]:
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
    curve = sekcja.signature(channel, lengths)
    # the member's curve falls steadily there; a passed-over pair would show
    # as a value several times its neighbours
    assert np.all(np.diff(curve) < 0)
