"""Timing of buckle on the lipped channel 200 x 70 x 20 x 2 mm in compression
with sharp corners and with corners of inside radius 3 mm (four arcs, nine
plates), at a local, a distortional and two global half-wavelengths.

    PYTHONPATH=build/python python3 bench/rounded_corners.py [REPEATS]

Prints the best and the median of REPEATS runs (default 20) of each, and the
ratio of the rounded channel's median to the sharp one's.
"""

import statistics
import sys
import time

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
    sharp = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    rounded = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3, radius=3.0)
    print(f"lipped channel 200 x 70 x 20 x 2, best / median of {repeats} runs")
    for L in (120.0, 600.0, 3000.0, 8000.0):
        medians = []
        for name, s in (("sharp", sharp), ("r = 3", rounded)):
            sekcja.buckle(s, L)
            best, median = timed(lambda: sekcja.buckle(s, L), repeats)
            medians.append(median)
            print(f"buckle, L = {L:6g}, {name:5s}  {best * 1e3:8.2f} ms  {median * 1e3:8.2f} ms")
        print(f"  rounded / sharp: {medians[1] / medians[0]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
