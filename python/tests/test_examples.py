import subprocess
import sys

import pytest

from conftest import ROOT

EXAMPLES = ROOT / "examples" / "python"
PNG = b"\x89PNG\r\n\x1a\n"


@pytest.mark.parametrize("script, picture, says", [
    ("signature_curve.py", "signature_curve.png", "minimum at L/A = 0.8"),
    ("design_chart.py", "design_chart.png", "16 sections"),
    ("sweep_cluster.py", None, "identical tables: yes"),
])
def test_example_runs_on_a_small_grid(script, picture, says, tmp_path, pythonpath_env):
    p = subprocess.run([sys.executable, str(EXAMPLES / script), "--small"], cwd=tmp_path,
                       env=pythonpath_env, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    assert says in p.stdout
    if picture is not None:
        assert (tmp_path / picture).read_bytes()[:8] == PNG
