import os
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

try:
    import sekcja  # noqa: F401
except ImportError:  # not on PYTHONPATH: try the default build folder
    sys.path.insert(0, str(ROOT / "build" / "python"))
    import sekcja  # noqa: F401

REFERENCE = ROOT / "tests" / "data" / "reference"


def reference_decks():
    return sorted(p for p in REFERENCE.iterdir() if (p / "DA.TXT").is_file())


@pytest.fixture(params=reference_decks(), ids=lambda p: p.name)
def reference(request):
    return request.param


@pytest.fixture
def pythonpath_env():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(Path(sekcja.__file__).parents[1])] +
                                        ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    return env
