import shutil
import subprocess
import sys

import numpy as np
import pytest

import sekcja
from sekcja import plot
from conftest import REFERENCE

PNG = b"\x89PNG\r\n\x1a\n"


def run_cli(folder, env):
    return subprocess.run([sys.executable, "-m", "sekcja", str(folder)], env=env,
                          capture_output=True, text=True, timeout=60)


def test_cli_runs_a_deck_like_the_console_program(tmp_path, reference, pythonpath_env):
    shutil.copy(reference / "DA.TXT", tmp_path / "DA.TXT")
    (tmp_path / "WYSK.TXT").write_text("stale results")
    p = run_cli(tmp_path, pythonpath_env)
    assert (tmp_path / "WYSK.TXT").read_bytes() == (reference / "expected-WYSK.TXT").read_bytes()
    stop = (reference / "expected-stderr.txt").read_text().strip()
    r = sekcja.run_deck(tmp_path)
    assert p.returncode == r.status
    if stop:
        assert stop in p.stderr.splitlines()
    if r.limit_state is not None:
        assert (tmp_path / "path.png").read_bytes()[:8] == PNG
    else:
        assert not (tmp_path / "path.png").exists()
    assert (tmp_path / "mode.png").read_bytes()[:8] == PNG


def test_cli_bad_deck_is_status_2(tmp_path, pythonpath_env):
    p = run_cli(tmp_path, pythonpath_env)
    assert p.returncode == 2 and "DA.TXT: deck not found" in p.stderr
    (tmp_path / "DA.TXT").write_text("100\n200\n300\n0\n2.1E5\n0.3\n235\n")
    p = run_cli(tmp_path, pythonpath_env)
    assert p.returncode == 2
    assert p.stderr.strip() == "sekcja: DA.TXT: H (wall thickness) = 0 must be a positive number"
    assert (tmp_path / "WYSK.TXT").read_bytes() == b""


@pytest.fixture(scope="module")
def box():
    return sekcja.analyse(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235)


def test_section_drawing_keeps_the_corners_together(box):
    geo = plot.section_geometry(box)
    (x1, y1, ux1, uy1), (x2, y2, ux2, uy2), (x3, y3, ux3, uy3) = geo
    # undeformed: centre line -> corner -> web -> corner -> centre line
    assert (x1[0], y1[0], x1[-1], y1[-1]) == (50.0, 0.0, 0.0, 0.0)
    assert (x2[-1], y2[-1], x3[0], x3[-1], y3[-1]) == (0.0, 200.0, 0.0, 50.0, 200.0)
    # displaced corners coincide (rigid junctions)
    assert np.allclose([ux1[-1], uy1[-1]], [ux2[0], uy2[0]], rtol=1e-4, atol=1e-9)
    assert np.allclose([ux2[-1], uy2[-1]], [ux3[0], uy3[0]], rtol=1e-4, atol=1e-9)
    # deflection is normal to each plate: the web moves sideways
    assert np.max(np.abs(ux2)) == pytest.approx(1.0, rel=1e-6)


def test_pictures_have_titles_and_labels(box, tmp_path):
    fig = plot.equilibrium_path(box)
    ax = fig.axes[0]
    assert "100 x 200" in ax.get_title() and "M/Mkr" in ax.get_ylabel() and "\u0394" in ax.get_xlabel()
    labels = [l.get_label() for l in ax.get_lines()]
    assert "elastic post-buckling" in labels and "plastic mechanism" in labels
    assert any(l.startswith("limit state") for l in labels)
    fig = plot.buckled_section(box, tmp_path / "mode.png")
    assert "Buckling mode" in fig.axes[0].get_title()
    assert (tmp_path / "mode.png").read_bytes()[:8] == PNG
    kapa = sekcja.analyse(*sekcja.read_deck((REFERENCE / "kapa-80x80" / "DA.TXT").read_bytes()))
    with pytest.raises(ValueError, match="no limit state"):
        plot.equilibrium_path(kapa)
