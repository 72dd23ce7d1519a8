"""Column curve of a lipped channel 200 x 70 x 20 x 2 mm in S350 by the
direct strength method: the nominal strength Pn over the squash load Py
against the member's length, each point coloured by the mode that governs.

    PYTHONPATH=build/python python3 examples/python/column_curve.py [--small] [PNG]

Writes the picture to PNG (default column_curve.png in the current folder)
and prints the strengths at each length.  --small takes 4 lengths instead of
24 (a quick check).
"""

import sys
import time

import matplotlib

matplotlib.use("Agg")  # pictures to files only

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import sekcja  # noqa: E402
from sekcja import dsm  # noqa: E402

COLOURS = {"local": "tab:blue", "distortional": "tab:orange", "global": "tab:green"}


def main(argv):
    small = "--small" in argv
    args = [a for a in argv[1:] if a != "--small"]
    out = args[0] if args else "column_curve.png"
    section = sekcja.sections.lipped_channel(web=200, flange=70, lip=20, t=2, E=2.1e5, nu=0.3)
    fy = 350.0
    lengths = np.geomspace(300, 6000, 4 if small else 24)

    start = time.perf_counter()
    results = [dsm.compression(section, L, fy) for L in lengths]
    elapsed = time.perf_counter() - start
    print(f"{len(lengths)} lengths in {elapsed:.2f} s")
    print("    L (mm)   Pcrl (kN)   Pcrd (kN)   Pcre (kN)   Pn (kN)   Pn/Py   governs")
    def kn(v):
        return "           -" if v is None else f"{v / 1e3:12.1f}"

    for L, r in zip(lengths, results):
        print(f"{L:10.0f}{kn(r.Pcrl)}{kn(r.Pcrd)}{kn(r.Pcre)}{r.Pn / 1e3:10.1f}"
              f"{r.Pn / r.Py:8.3f}   {r.governs}")
    notes = sorted({n for r in results for n in r.notes})
    for n in notes:
        print("note:", n)

    fig, ax = plt.subplots(figsize=(7.5, 4.8), dpi=100)
    ratio = np.array([r.Pn / r.Py for r in results])
    ax.plot(lengths, ratio, "-", color="0.6", lw=1.0)
    for label, colour in COLOURS.items():
        pick = [k for k, r in enumerate(results) if r.governs == label]
        if pick:
            ax.plot(lengths[pick], ratio[pick], "o", ms=6, color=colour, label=f"{label} governs")
    for name, key, style in (("global only, Pne/Py", "Pne", "--"),
                             ("distortional, Pnd/Py", "Pnd", ":")):
        ax.plot(lengths, [np.nan if getattr(r, key) is None else getattr(r, key) / r.Py
                          for r in results], style, color="0.35", lw=1.0, label=name)
    ax.set_xlabel("member length L (mm), pin-ended")
    ax.set_ylabel("Pn / Py")
    ax.set_ylim(0.0, 1.05)
    ax.set_xlim(0.0, lengths[-1] * 1.03)
    ax.set_title("Lipped channel 200 x 70 x 20 x 2 mm, S350: direct strength method\n"
                 f"Py = A fy = {results[0].Py / 1e3:.1f} kN", fontsize=10)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper right", fontsize=8)
    fig.tight_layout()
    fig.savefig(out)
    print(f"written {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
