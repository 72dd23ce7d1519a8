import math
from pathlib import Path

import numpy as np
import pytest

import sekcja
from conftest import REFERENCE

BOX = dict(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235)


def intermediate(name):
    values = {}
    for line in (REFERENCE / name / "intermediate.txt").read_text().splitlines():
        key, _, value = line.partition(" ")
        values[key] = float(value)
    return values


def deck(path):
    return sekcja.read_deck((path / "DA.TXT").read_bytes())


@pytest.fixture(scope="module")
def box():
    return sekcja.analyse(**BOX)


def test_results_text_matches_console_program(reference):
    r = sekcja.analyse(*deck(reference))
    assert r.results.encode("ascii") == (reference / "expected-WYSK.TXT").read_bytes()
    expected_stop = (reference / "expected-stderr.txt").read_text().strip()
    if expected_stop:
        assert (r.status, r.stop) == (1, expected_stop)


def test_values_match_reference_intermediates(box):
    ref = intermediate("box-100x200")
    assert box.status == 0 and box.stop is None
    assert box.critical_stress == pytest.approx(ref["sigma_kr"], rel=1e-8)
    assert box.critical_stress == np.float32(np.float32(BOX["E"]) * np.float32(box.strain))
    assert box.strain == pytest.approx(ref["EPSX"], rel=1e-8)
    assert box.load_parameter == pytest.approx(ref["PIER"], rel=1e-8)
    assert box.half_waves == 1
    c = box.coefficients
    for key, ref_key in (("A0",) * 2, ("A1",) * 2, ("A1111",) * 2, ("B1111",) * 2, ("A1A0",) * 2,
                         ("A1A1111",) * 2, ("stiffness_ratio", "ETA")):
        assert getattr(c, key) == pytest.approx(ref[ref_key], rel=1e-8), key
    assert (box.Mkr, box.My) == pytest.approx((ref["Mkr"], ref["My"]), rel=1e-8)
    assert box.DELKR == pytest.approx(ref["DELKR"], rel=1e-8)
    assert box.Mkr == pytest.approx(ref["MKR"], rel=1e-8)  # the moment the mechanism is scaled by


def test_limit_state_and_mechanism_are_the_written_records(box):
    ls = box.limit_state
    assert [sekcja._sekcja.format_field(v).strip() for v in (ls.moment_ratio, ls.shortening_ratio)] \
        == box.results.split("\r\n")[2].split()
    assert ls.stress >= BOX["SIGY"] and ls.amplitude > 0
    d, m = box.mechanism_path
    assert d.shape == m.shape == (199,)
    written = [line.split() for line in box.results.split("\r\n")[4:] if line]
    field = sekcja._sekcja.format_field
    assert written == [[field(a).strip(), field(b).strip()] for a, b in zip(d, m)]
    assert np.all(np.diff(d) > 0)


def test_elastic_path_follows_the_equilibrium_up_to_the_limit_state(box):
    d, m = box.elastic_path
    ls, c = box.limit_state, box.coefficients
    assert (m[0], d[0]) == (1.0, 1.0)
    assert (m[-1], d[-1]) == (np.float32(ls.moment_ratio), np.float32(ls.shortening_ratio))
    x = np.sqrt((m[1:-1] - 1.0) * c.A1A1111)
    assert np.allclose(d[1:-1], 0.5 * x * x * c.A1A0 + m[1:-1], rtol=1e-5)
    assert np.all(np.diff(m) > 0) and np.all(np.diff(d) > 0)


def test_mode_tables(box):
    kr = (20, 40, 20)
    widths = (0.5, 1.0, 0.5)
    assert [p.name for p in box.mode] == list(sekcja.PLATES)
    for p, n, w in zip(box.mode, kr, widths):
        assert p.states.shape == (8, n + 1)
        assert np.allclose(p.eta, np.linspace(0.0, w, n + 1), rtol=0, atol=1e-7)
    # scaled so that the largest deflection is +H
    peak = max(p.deflection[np.argmax(np.abs(p.deflection))] for p in box.mode)
    assert peak == pytest.approx(BOX["H"], rel=1e-6)
    # rigid corners: one plate's deflection is the next one's in-plane displacement
    flange, web, top = box.mode
    assert web.states[1][0] == pytest.approx(flange.states[4][-1], rel=1e-5)
    assert top.states[1][0] == pytest.approx(web.states[4][-1], rel=1e-5)


def test_half_wave_numbers():
    s = dict(A=100, B=200, L=150, H=2, E=2.1e5, NI=0.3, SIGY=460)
    one = sekcja.analyse(**s)
    both = sekcja.analyse(**s, half_waves=(1, 2, 1))
    assert one.status == 0 and both.status == 0
    assert (one.half_waves, both.half_waves) == (1, 2)
    assert one.critical_stress == pytest.approx(407.8, abs=0.05)
    assert both.critical_stress == pytest.approx(391.2, abs=0.1)
    assert both.searched[0] == (1, 2)
    assert both.searched[1][0] == one.load_parameter
    assert both.load_parameter == both.searched[1][1] < one.load_parameter
    assert sekcja.analyse(**s, half_waves=(2, 2, 1)).results == both.results


def test_stop_is_a_result_with_what_came_before():
    kapa = sekcja.analyse(*deck(REFERENCE / "kapa-80x80"))
    assert (kapa.status, kapa.stop) == (1, "BLAD W KAPA")
    assert "NALEZY REDUKOWAC SRODNIK" in kapa.console
    assert kapa.coefficients is not None and kapa.critical_stress > 0
    assert kapa.limit_state is None and kapa.mechanism_path is None and kapa.elastic_path is None
    stocky = sekcja.analyse(*deck(REFERENCE / "stocky-100x100"))
    assert (stocky.status, stocky.stop) == (1, "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA")
    assert stocky.Mkr > stocky.My and stocky.limit_state is None
    assert stocky.results.count("\r\n") == 1


@pytest.mark.parametrize("kw, message", [
    (dict(A=0), "arguments: A (flange width) = 0 must be a positive number"),
    (dict(H=-1), "arguments: H (wall thickness) = -1 must be a positive number"),
    (dict(E=math.inf), "must be a finite positive number"),
    (dict(NI=0.6), "NI (Poisson's ratio) = 0.6 must satisfy -1 < NI <= 0.5"),
    (dict(SIGY=math.nan), "SIGY"),
])
def test_invalid_values_raise_value_error(kw, message):
    with pytest.raises(ValueError) as e:
        sekcja.analyse(**{**BOX, **kw})
    assert message in str(e.value)


@pytest.mark.parametrize("hw", [(0, 1, 1), (2, 1, 1), (1, 51, 1), (1, 2, 0), (1, 2)])
def test_invalid_half_waves_raise_value_error(hw):
    with pytest.raises(ValueError, match="half_waves"):
        sekcja.analyse(**BOX, half_waves=hw)


def test_read_deck_uses_the_console_programs_words():
    assert sekcja.read_deck(b"100\n200\n300\n1\n2.1E5\n0.3\n235\n") == \
        tuple(float(np.float32(v)) for v in (100, 200, 300, 1, 2.1e5, 0.3, 235))
    with pytest.raises(ValueError, match=r"^DA\.TXT: ended after line 2"):
        sekcja.read_deck(b"100\n200\n")


@pytest.mark.parametrize("L, lower", [
    (100.0, False),   # L = A: one half-wave governs
    (300.0, True),    # the example: three half-waves buckle first
    (1000.0, True),   # a long column
])
def test_member_critical_stress_is_what_the_half_wave_range_finds(L, lower):
    one = sekcja.analyse(A=100, B=200, L=L, H=1, E=2.1e5, NI=0.3, SIGY=235)
    n = one.member_half_waves
    assert (n > 1) == lower and not one.member_capped
    member = sekcja.analyse(A=100, B=200, L=L, H=1, E=2.1e5, NI=0.3, SIGY=235, half_waves=(1, n, 1))
    assert member.half_waves == n
    assert member.critical_stress == one.member_critical_stress
    assert (one.member_critical_stress < one.critical_stress) == lower
    # The one-half-wave analysis itself is unchanged by the search.
    assert one.half_waves == 1 and one.searched[0] == (1,)


def test_member_search_says_when_it_ends_still_falling():
    # Flanges 100 buckle in half-waves of about a flange width: L = 60 A would
    # need some 60 of them, beyond the 50 searched.
    r = sekcja.analyse(A=100, B=200, L=6000, H=1, E=2.1e5, NI=0.3, SIGY=235)
    assert r.member_half_waves == 50 and r.member_capped
    fifty = sekcja.analyse(A=100, B=200, L=6000, H=1, E=2.1e5, NI=0.3, SIGY=235, half_waves=(1, 50, 1))
    assert fifty.critical_stress == r.member_critical_stress < r.critical_stress
