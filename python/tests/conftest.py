import os
import sys
import threading
import time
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


def run_while_ticking(call):
    """Runs call() while a Python thread ticks every millisecond.

    Returns (its result, its duration in s, the longest gap between ticks
    during it).  A call that holds the GIL leaves a gap as long as itself."""
    done = threading.Event()
    ticks = []

    def counter():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    t = threading.Thread(target=counter)
    t.start()
    try:
        time.sleep(0.05)
        start = time.perf_counter()
        result = call()
        end = time.perf_counter()
        time.sleep(0.05)
    finally:
        done.set()
        t.join()
    during = [start] + [x for x in ticks if start <= x <= end] + [end]
    gap = max(b - a for a, b in zip(during, during[1:]))
    return result, end - start, gap


def run_long_while_ticking(call, sizes, least=0.25):
    """run_while_ticking(lambda: call(size)) for each of `sizes` (growing
    work) in turn, until a call lasts at least `least` s: the work is sized
    to the machine, long enough against the 1 ms ticks that a call holding
    the GIL would leave a gap of about its whole length.  Returns the last
    run's (result, duration, gap)."""
    for size in sizes:
        out = run_while_ticking(lambda: call(size))
        if out[1] >= least:
            break
    return out
