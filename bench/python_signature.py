"""Timing of the Python API on a lipped channel 200 x 70 x 20 x 2 mm in
compression: single buckle calls (at 5000 mm two modes lie 0.009 reference
strains apart), and the signature curve of 50 half-wavelengths on one thread
and on every core.

    PYTHONPATH=build/python python3 bench/python_signature.py [REPEATS]

Prints the best and the median of REPEATS runs (default 20) of each.
"""

import os
import statistics
import sys
import time

import numpy as np

import sekcja


def timed(f, repeats):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times), statistics.median(times)


def main(argv):
    repeats = int(argv[1]) if len(argv) > 1 else 20
    section = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    lengths = np.geomspace(50, 3000, 50)
    print(f"lipped channel 200 x 70 x 20 x 2, {os.cpu_count()} cores, best / median of {repeats} runs")
    rows = []
    for L, what in ((120.0, "local"), (600.0, "distortional"), (3000.0, "global"),
                    (5000.0, "two modes 0.009 apart")):
        r = sekcja.buckle(section, L)
        best, median = timed(lambda: sekcja.buckle(section, L), repeats)
        rows.append((f"buckle, L = {L:g} ({what}, X = {r.load_parameter:.1f})", best, median))
    for threads in (1, None):
        best, median = timed(lambda: sekcja.signature(section, lengths, threads=threads), repeats)
        rows.append((f"signature, 50 lengths, {'1 thread' if threads == 1 else 'all cores'}", best, median))
    width = max(len(r[0]) for r in rows)
    for name, best, median in rows:
        print(f"{name:{width}s}  {best * 1e3:8.2f} ms  {median * 1e3:8.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
