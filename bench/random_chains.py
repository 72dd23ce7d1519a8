"""How long one buckle() call takes on odd sections: random valid chains of
1 to 6 plates, widths from 0.1 to 3000, thin and thick plates side by side,
flat and curved, isotropic and laminated, any edge codes and stresses, at a
random length.  Seeded, so the sections are the same on every run.

    PYTHONPATH=build/python python3 bench/random_chains.py [N] [SEED]

Prints the slowest calls, how many took over a second, and how the calls
ended (a critical load, or which stop).
"""

import collections
import math
import sys
import time

import numpy as np

import sekcja
from sekcja import Layer, Plate, Section

EDGES = sekcja.section.EDGES


def random_section(rng):
    n = int(rng.integers(1, 7))
    plates = []
    for _ in range(n):
        width = float(10 ** rng.uniform(-1, math.log10(3000)))
        t = float(width * 10 ** rng.uniform(-3, -0.5))
        if rng.random() < 0.3:
            ply = lambda a: Layer(t / 4, 140e3, 10e3, 0.3, 5e3, a)  # noqa: E731
            angles = rng.choice([0, 90, 45, -45], 4)
            kw = dict(layers=[ply(float(a)) for a in angles])
        else:
            kw = dict(E=float(rng.choice([2.1e5, 7e4])), nu=float(rng.uniform(0.0, 0.45)))
        if rng.random() < 0.25:
            kw["radius"] = float(rng.choice([-1, 1]) * width * rng.uniform(0.7, 20))
        s1, s2 = rng.uniform(-1, 1, 2)
        if max(s1, s2) <= 0:
            s1 = -s1
        plates.append(Plate(width, t, stress=(float(s1), float(s2)), **kw))
    angles = [float(rng.uniform(-170, 170)) for _ in range(n - 1)]
    return Section(plates, angles, start=str(rng.choice(EDGES)), end=str(rng.choice(EDGES)))


def main(argv):
    count = int(argv[1]) if len(argv) > 1 else 200
    seed = int(argv[2]) if len(argv) > 2 else 19
    rng = np.random.default_rng(seed)
    times, ends = [], collections.Counter()
    made = 0
    while made < count:
        try:
            s = random_section(rng)
        except ValueError:
            continue  # not a valid section (e.g. too many points)
        length = float(max(p.width for p in s.plates) * 10 ** rng.uniform(-1, 2))
        made += 1
        t = time.perf_counter()
        r = sekcja.buckle(s, length)
        t = time.perf_counter() - t
        times.append((t, made, len(s.plates), length, r.stop or "critical load"))
        ends[r.stop or "critical load"] += 1
    times.sort(reverse=True)
    print(f"{count} random chains (seed {seed}): {sum(t for t, *_ in times):.2f} s in all, "
          f"median {1e3 * float(np.median([t for t, *_ in times])):.2f} ms")
    print(f"over one second: {sum(1 for t, *_ in times if t > 1.0)}")
    for t, k, n, length, end in times[:5]:
        print(f"  {t * 1e3:9.1f} ms  section {k}, {n} plates, L = {length:.4g}: {end}")
    for end, n in ends.most_common():
        print(f"  {n:4d}  {end}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
