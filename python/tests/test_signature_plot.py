"""Signature curves, threads, pictures and the example of any section."""

import math
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest

import sekcja
from conftest import run_while_ticking
from sekcja import Layer, Plate, Section, plot

E, NU = 2.1e5, 0.3
PNG = b"\x89PNG\r\n\x1a\n"
ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)


def test_signature_is_buckle_at_every_length(channel):
    lengths = np.geomspace(40, 1000, 9)
    curve = sekcja.signature(channel, lengths)
    assert curve.dtype == np.float64 and curve.shape == lengths.shape
    assert list(curve) == [sekcja.buckle(channel, L, half_waves=1).critical_stress for L in lengths]
    # the same, length by length, whatever the number of threads
    assert np.array_equal(sekcja.signature(channel, lengths, threads=1), curve)
    assert np.array_equal(sekcja.signature(channel, lengths[::-1], threads=2), curve[::-1])


def test_signature_of_a_laminate_is_a_strain():
    layers = [Layer(0.25, 140e3, 10e3, 0.3, 5e3, a) for a in (0, 90, 90, 0)]
    s = Section([Plate(100, 1, layers=layers)], [], start="simple", end="simple")
    curve = sekcja.signature(s, [50.0, 100.0, 200.0])
    assert list(curve) == [sekcja.buckle(s, L).strain for L in (50.0, 100.0, 200.0)]


def test_signature_is_nan_where_the_analysis_stops():
    # a simply supported plate: k = 4 at L = b, k = 18.06 at L = b/4,
    # beyond a window that ends at 5
    s = sekcja.sections.plate(100, 1, E, NU)
    curve = sekcja.signature(s, [100.0, 25.0], window=(0.0, 5.0, 0.2), refine=False)
    assert curve[0] == sekcja.buckle(s, 100.0).critical_stress and math.isnan(curve[1])
    assert sekcja.buckle(s, 25.0, window=(0.0, 5.0, 0.2)).status == 1


def test_signature_finds_the_roots_a_scan_passes_over(channel):
    # From L = 4400 to 5000 the channel's lowest symmetric mode and lowest
    # antisymmetric mode (58.3 and 58.5 MPa at 5000) lie within one step of
    # a scan of the window, which passed over both.  The two families alone,
    # in halves of the channel, each have one root there; the count finds
    # the lower of the two at every length.
    lengths = [1800.0, 2300.0, 4400.0, 4700.0, 5000.0]
    curve = sekcja.signature(channel, lengths)

    def half(end):
        return Section([Plate(20, 2), Plate(70, 2), Plate(200, 2, part=(0.0, 0.5))], [90, 90],
                       start="free", end=end, E=E, nu=NU)

    families = [sekcja.signature(half(end), lengths) for end in ("symmetry", "antisymmetry")]
    np.testing.assert_allclose(curve, np.minimum(*families), rtol=1e-4)  # steps of 10 and 5 mm across the web


def test_buckle_and_signature_release_the_gil():
    # a long scan: a plate so short against its integration steps (half-
    # wavelength 12.5, steps of 5) that its stiffness, and so the count,
    # cannot be formed, and whose critical load lies beyond a finely stepped
    # window: the search scans the window
    s = sekcja.sections.plate(100, 1, E, NU)
    window = (0.0, 17.0, 0.0005)
    calls = [lambda: sekcja.buckle(s, 12.5, window=window),
             lambda: sekcja.signature(s, [12.5, 12.0], window=window, threads=1)]
    for call in calls:
        _, duration, gap = run_while_ticking(call)
        assert duration > 0.1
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
    fig = plot.signature(lengths, sekcja.signature(channel, lengths), tmp_path / "sig.png")
    assert fig.axes[0].get_xscale() == "log"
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
