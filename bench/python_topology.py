"""Timing of the Python API on branched and closed sections (the engine of
any topology): single buckle calls of an I section 200 x 100 x 2 x 3 mm in
compression at a local, a distortional and a member length, and its
signature curve of 50 half-wavelengths on one thread and on two; the same
for a closed tube 100 x 200 x 1 in bending.

    PYTHONPATH=build/python python3 bench/python_topology.py [REPEATS]

Prints the best and the median of REPEATS runs (default 20) of each.
"""

import sys

import numpy as np

import sekcja
from sekcja import sections

from python_signature import timed  # this folder's


def main(argv):
    repeats = int(argv[1]) if len(argv) > 1 else 20
    cases = (
        ("I section 200 x 100 x 2 x 3", sections.i_section(200, 100, 2, 3, E=2.1e5, nu=0.3),
         (150.0, 1000.0, 5000.0), np.geomspace(100, 10000, 50)),
        ("tube 100 x 200 x 1, bending", sections.rhs(100, 200, 1, 1, 1, E=2.1e5, nu=0.3, load="bending"),
         (100.0, 300.0, 3000.0), np.geomspace(50, 5000, 50)),
    )
    print(f"best / median of {repeats} runs")
    rows = []
    for name, section, singles, lengths in cases:
        for L in singles:
            r = sekcja.buckle(section, L)
            best, median = timed(lambda: sekcja.buckle(section, L), repeats)
            rows.append((f"{name}: buckle, L = {L:g} (X = {r.load_parameter:.3g}, {r.half_waves} half-wave)",
                         best, median))
        missing = int(np.isnan(sekcja.signature(section, lengths, threads=2).stress).sum())
        for threads in (1, 2):
            best, median = timed(lambda: sekcja.signature(section, lengths, threads=threads),
                                 repeats)
            rows.append((f"{name}: signature, 50 lengths {lengths[0]:g} to {lengths[-1]:g}, "
                         f"{threads} thread{'s' if threads > 1 else ''} ({missing} stopped)",
                         best, median))
    width = max(len(r[0]) for r in rows)
    for name, best, median in rows:
        print(f"{name:{width}s}  {best * 1e3:8.2f} ms  {median * 1e3:8.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
