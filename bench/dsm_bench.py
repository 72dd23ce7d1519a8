"""Timing of the direct strength method on a lipped channel 200 x 70 x 20 x 2
mm in S350: one dsm.compression (a labelled signature curve with its higher
modes, the two minima refined, the member's global mode) and one
dsm.bending, on one thread and on every core.

    PYTHONPATH=build/python python3 bench/dsm_bench.py [REPEATS]

Prints the best and the median wall time of REPEATS runs (default 10) of
each, the best processor time (all threads together: on a machine that other
work keeps busy, the wall time grows with the load, the processor time much
less), and what one call does: the lengths of its curve and its buckle
calls.
"""

import os
import statistics
import sys
import time

import sekcja
from sekcja import dsm


def timed(f, repeats):
    """(best, median) wall time and the best processor time (all threads) of f()."""
    times, cpu = [], []
    for _ in range(repeats):
        t, c = time.perf_counter(), time.process_time()
        f()
        times.append(time.perf_counter() - t)
        cpu.append(time.process_time() - c)
    return min(times), statistics.median(times), min(cpu)


def count_buckles(f):
    """f()'s number of sekcja.buckle calls."""
    from sekcja import section
    calls = [0]
    original = section.buckle

    def counted(*args, **kwargs):
        calls[0] += 1
        return original(*args, **kwargs)

    section.buckle = counted
    try:
        f()
    finally:
        section.buckle = original
    return calls[0]


def main(argv):
    repeats = int(argv[1]) if len(argv) > 1 else 10
    column = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    beam = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3, load="bending")
    print(f"lipped channel 200 x 70 x 20 x 2, fy = 350, {os.cpu_count()} cores, "
          f"best / median of {repeats} runs")
    rows = []
    for name, method, section in (("compression", dsm.compression, column),
                                  ("bending", dsm.bending, beam)):
        for L in (1000.0, 3000.0):
            r = method(section, L, 350.0)   # also warms the caches up
            calls = count_buckles(lambda: method(section, L, 350.0, threads=1))
            for threads in (1, None):
                best, median, cpu = timed(lambda: method(section, L, 350.0, threads=threads), repeats)
                rows.append((f"dsm.{name}, L = {L:g}, {'1 thread' if threads == 1 else 'all cores'}"
                             f" ({len(r.curve.lengths)} lengths, {calls} buckle calls)", best, median, cpu))
    width = max(len(r[0]) for r in rows)
    print(f"{'':{width}s}  {'best':>8s}     {'median':>8s}     {'processor':>9s}")
    for name, best, median, cpu in rows:
        print(f"{name:{width}s}  {best * 1e3:8.1f} ms  {median * 1e3:8.1f} ms  {cpu * 1e3:8.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
