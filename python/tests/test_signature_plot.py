"""Signature curves, threads, pictures and the example of any section."""

import math
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest

import sekcja
from conftest import run_long_while_ticking
from sekcja import Layer, Plate, Section, plot

E, NU = 2.1e5, 0.3
PNG = b"\x89PNG\r\n\x1a\n"
ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)


def test_signature_is_buckle_at_every_length(channel):
    lengths = np.geomspace(40, 1000, 9)
    sig = sekcja.signature(channel, lengths)
    assert isinstance(sig, sekcja.SignatureResult) and len(sig) == len(lengths)
    runs = [sekcja.buckle(channel, L, half_waves=1) for L in lengths]
    assert list(sig.stress) == [r.critical_stress for r in runs]
    assert list(sig.strain) == [r.strain for r in runs]
    assert list(sig.load_parameter) == [r.load_parameter for r in runs]
    assert list(sig.half_waves) == [r.half_waves for r in runs]
    assert list(sig.lengths) == [r.length for r in runs]
    # the same, length by length, whatever the number of threads
    assert sekcja.signature(channel, lengths, threads=1) == sig
    assert np.array_equal(sekcja.signature(channel, lengths[::-1], threads=2).stress, sig.stress[::-1])


def test_signature_searches_the_half_wave_range_like_buckle(channel):
    lengths = [300.0, 900.0]
    sig = sekcja.signature(channel, lengths, half_waves=(1, 4, 1), refine=False)
    runs = [sekcja.buckle(channel, L, half_waves=(1, 4, 1)) for L in lengths]
    assert list(sig.half_waves) == [r.half_waves for r in runs] and max(sig.half_waves) > 1
    assert list(sig.stress) == [r.critical_stress for r in runs]


def test_signature_of_a_laminate_is_a_strain_without_a_stress():
    layers = [Layer(0.25, 140e3, 10e3, 0.3, 5e3, a) for a in (0, 90, 90, 0)]
    s = Section([Plate(100, 1, layers=layers)], [], start="simple", end="simple")
    sig = sekcja.signature(s, [50.0, 100.0, 200.0])
    assert sig.stress is None and sig.values is sig.strain
    assert list(sig.strain) == [sekcja.buckle(s, L).strain for L in (50.0, 100.0, 200.0)]


def test_an_isotropic_plate_given_as_a_layer_has_a_stress():
    # E/(2(1+nu)) in double precision, rounded, is not bit for bit the
    # analysis's own (E/2)/(nu+1) in single precision: the signature gave a
    # strain (3.6e-4) where the plain plate gave a stress (25.3)
    E_al, nu = 7e4, 0.3
    one = Layer(1, E_al, E_al, nu, E_al / (2 * (1 + nu)))
    plain = Section([Plate(100, 1, E=E_al, nu=nu)], [], start="simple", end="simple")
    layered = Section([Plate(100, 1, layers=[one])], [], start="simple", end="simple")
    a, b = (sekcja.signature(s, [100.0]) for s in (plain, layered))
    assert b.stress is not None and sekcja.buckle(layered, 100.0).critical_stress is not None
    np.testing.assert_allclose(b.stress, a.stress, rtol=1e-6)
    np.testing.assert_allclose(a.stress, 25.3, rtol=1e-3)


def test_signature_is_nan_where_the_analysis_stops():
    # a simply supported plate: k = 4 at L = b, k = 18.06 at L = b/4,
    # beyond a window that ends at 5
    s = sekcja.sections.plate(100, 1, E, NU)
    sig = sekcja.signature(s, [100.0, 25.0], window=(0.0, 5.0, 0.2), refine=False)
    assert sig.stress[0] == sekcja.buckle(s, 100.0).critical_stress and math.isnan(sig.stress[1])
    assert math.isnan(sig.strain[1]) and math.isnan(sig.load_parameter[1]) and sig.half_waves[1] == 0
    assert sekcja.buckle(s, 25.0, window=(0.0, 5.0, 0.2)).status == 1


def test_signature_finds_the_roots_a_scan_passes_over(channel):
    # From L = 4400 to 5000 the channel's lowest symmetric mode and lowest
    # antisymmetric mode (58.3 and 58.5 MPa at 5000) lie within one step of
    # a scan of the window, which passed over both.  The two families alone,
    # in halves of the channel, each have one root there; the count finds
    # the lower of the two at every length.
    lengths = [1800.0, 2300.0, 4400.0, 4700.0, 5000.0]
    curve = sekcja.signature(channel, lengths).stress

    def half(end):
        return Section([Plate(20, 2), Plate(70, 2), Plate(200, 2, part=(0.0, 0.5))], [90, 90],
                       start="free", end=end, E=E, nu=NU)

    families = [sekcja.signature(half(end), lengths).stress for end in ("symmetry", "antisymmetry")]
    np.testing.assert_allclose(curve, np.minimum(*families), rtol=1e-4)  # steps of 10 and 5 mm across the web


def test_buckle_and_signature_release_the_gil():
    # long calls: a wide thin plate at a length of five thicknesses, its
    # strips cut finely at every half-wave number of a growing range, and
    # the signature of a growing number of such lengths
    s = sekcja.sections.plate(3000, 3, E, NU)
    sizes = [2, 4, 8, 16, 32]
    calls = [lambda n: sekcja.buckle(s, 15.0, half_waves=(1, n, 1)),
             lambda n: sekcja.signature(s, [15.0] * (4 * n), threads=1)]
    for call in calls:
        _, duration, gap = run_long_while_ticking(call, sizes)
        assert gap < 0.5 * duration


def test_threads_give_the_sequential_results(channel):
    cases = [(channel, 120.0), (channel, 600.0), (sekcja.sections.zed(200, 70, 20, 2, E, NU), 150.0),
             (sekcja.sections.hat(100, 80, 30, 1.5, E, NU), 100.0)] * 2

    def fingerprint(case):
        r = sekcja.buckle(*case)
        return r.critical_stress, r.coefficients, [m.states.tobytes() for m in r.mode]

    sequential = [fingerprint(c) for c in cases]
    with ThreadPoolExecutor(max_workers=4) as pool:
        assert list(pool.map(fingerprint, cases)) == sequential


# ---- pictures -----------------------------------------------------------------------


def test_importing_plot_keeps_the_users_backend(pythonpath_env):
    code = ("import matplotlib; matplotlib.use('svg'); import sekcja.plot; "
            "print(matplotlib.get_backend())")
    p = subprocess.run([sys.executable, "-c", code], env=pythonpath_env, capture_output=True,
                       text=True, timeout=60)
    assert p.returncode == 0, p.stderr
    assert p.stdout.strip() == "svg"


@pytest.mark.parametrize("sign", [1.0, -1.0])
def test_drawn_ring_closes_around_its_centre(sign):
    # four quarter-circle panels of radius R make a closed ring; a positive
    # radius turns left, so the centre lies at (0, R) from a start heading +x
    R = 50.0
    panel = Plate(R * math.pi / 2, 1.0, radius=sign * R)
    s = Section([panel] * 4, [0, 0, 0], start="symmetry", end="symmetry", E=E, nu=NU)
    r = sekcja.buckle(s, 20.0)
    geo = plot.section_geometry(r)
    x = np.concatenate([g[0] for g in geo])
    y = np.concatenate([g[1] for g in geo])
    np.testing.assert_allclose(np.hypot(x, y - sign * R), R, rtol=1e-12)
    np.testing.assert_allclose([x[-1], y[-1]], [0.0, 0.0], atol=1e-9 * R)


def test_drawn_chain_keeps_its_junctions_together(channel):
    r = sekcja.buckle(channel, 600.0)
    geo = plot.section_geometry(r)
    (x0, y0, _, _) = geo[0]
    assert (x0[0], y0[0], x0[-1], y0[-1]) == (0.0, 0.0, 20.0, 0.0)  # the first lip along +x
    for (xa, ya, uxa, uya), (xb, yb, uxb, uyb) in zip(geo, geo[1:]):
        np.testing.assert_allclose([xa[-1], ya[-1]], [xb[0], yb[0]], atol=1e-9)
        # rigid junctions: both plates move the corner alike
        np.testing.assert_allclose([uxa[-1], uya[-1]], [uxb[0], uyb[0]], rtol=1e-4, atol=1e-6)


def test_pictures_of_any_section(channel, tmp_path):
    r = sekcja.buckle(channel, 120.0)
    fig = plot.buckled_section(r, tmp_path / "mode.png")
    title = fig.axes[0].get_title()
    assert "Buckling mode" in title and f"\u03c3cr = {r.critical_stress:.4g}" in title
    assert (tmp_path / "mode.png").read_bytes()[:8] == PNG
    lengths = [50.0, 100.0, 200.0]
    fig = plot.signature(sekcja.signature(channel, lengths), path=tmp_path / "sig.png")
    assert fig.axes[0].get_xscale() == "log" and fig.axes[0].get_ylabel() == "critical stress"
    assert (tmp_path / "sig.png").read_bytes()[:8] == PNG
    with pytest.raises(ValueError, match="same length"):
        plot.signature([1.0, 2.0], [1.0])


def test_example_draws_a_signature_curve(tmp_path, pythonpath_env):
    script = ROOT / "examples" / "python" / "signature_lipped_channel.py"
    p = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=pythonpath_env,
                       capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "signature_lipped_channel.png").read_bytes()[:8] == PNG
    lines = dict(line.split(":", 1) for line in p.stdout.splitlines() if ":" in line)
    assert set(lines) >= {"local", "distortional"}
