"""Signature curve of a lipped channel 200 x 70 x 20 x 2 mm (steel) in
compression: the critical stress of one half-wave against its length, from
short local buckles through the distortional mode to flexural-torsional
buckling of the whole member.

    PYTHONPATH=build/python python3 examples/python/signature_lipped_channel.py [PNG]

Writes the curve to PNG (default signature_lipped_channel.png in the current
folder) and prints the minima of the curve: local and distortional buckling.
"""

import sys
import time

import matplotlib

matplotlib.use("Agg")  # pictures to files only

import numpy as np  # noqa: E402

import sekcja  # noqa: E402
from sekcja import plot  # noqa: E402


def main(argv):
    out = argv[1] if len(argv) > 1 else "signature_lipped_channel.png"
    section = sekcja.sections.lipped_channel(web=200, flange=70, lip=20, t=2, E=2.1e5, nu=0.3)
    lengths = np.geomspace(30, 5000, 80)
    start = time.perf_counter()
    stress = sekcja.signature(section, lengths).stress
    elapsed = time.perf_counter() - start

    # the minima of the curve: local buckling, then the distortional mode
    minima = [k for k in range(1, len(lengths) - 1)
              if stress[k] < stress[k - 1] and stress[k] < stress[k + 1]]
    print(f"{len(lengths)} lengths in {elapsed * 1e3:.0f} ms")
    names = ("local", "distortional")
    for name, k in zip(names, minima):
        print(f"{name + ':':14s}{stress[k]:7.1f} MPa at L = {lengths[k]:6.0f} mm")

    fig = plot.signature(lengths, stress, ylabel="critical stress (MPa)",
                         title="Lipped channel 200 x 70 x 20 x 2 mm in compression")
    ax = fig.axes[0]
    ax.set_xlabel("half-wavelength (mm)")
    for name, i in zip(names, minima):
        ax.annotate(f"{name}\n{stress[i]:.0f} MPa", (lengths[i], stress[i]), xytext=(0, -30),
                    textcoords="offset points", ha="center", fontsize=8,
                    arrowprops=dict(arrowstyle="-", color="0.4"))
    fig.savefig(out)
    print(f"written {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
