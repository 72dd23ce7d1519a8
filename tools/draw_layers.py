"""Draws docs/layers.png: the layers of the C++ library and of the Python
package, lowest at the bottom, each depending only on those below it.

    python3 tools/draw_layers.py [out.png]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

CPP = [  # lowest first
    ["src/model", "src/output", "src/eigen"],
    ["src/plate"],
    ["src/buckling"],
    ["src/postbuckling", "src/capacity"],
    ["src/driver  (main, deck, phases)"],
]
PYTHON = [
    ["_sekcja (compiled)", "_convert"],
    ["section, sections, topology,\nproperties, geometry", "_results"],
    ["buckle, signature, count_below, analyse"],
    ["classify, dsm, design"],
    ["sweep, plot"],
    ["studio"],
]


def column(ax, x0, width, layers, title, colour):
    h, gap = 0.8, 0.35
    for row, names in enumerate(layers):
        y = row * (h + gap)
        w = (width - 0.15 * (len(names) - 1)) / len(names)
        for k, name in enumerate(names):
            x = x0 + k * (w + 0.15)
            ax.add_patch(plt.Rectangle((x, y), w, h, fc=colour, ec="0.3", lw=1.0))
            ax.text(x + w / 2, y + h / 2, name, ha="center", va="center", fontsize=8, wrap=True)
        if row:
            ax.annotate("", xy=(x0 + width / 2, y - gap + 0.03), xytext=(x0 + width / 2, y - 0.03),
                        arrowprops=dict(arrowstyle="->", color="0.35"))
    ax.text(x0 + width / 2, len(layers) * (h + gap) + 0.1, title, ha="center", fontsize=10,
            weight="bold")


def main(out="docs/layers.png"):
    fig, ax = plt.subplots(figsize=(10, 5.6), dpi=100)
    column(ax, 0.0, 4.2, CPP, "C++ library (one folder a box)", "#dbe8f6")
    column(ax, 5.0, 5.0, PYTHON, "Python package", "#e6f2df")
    ax.annotate("", xy=(4.25, 4.9), xytext=(5.1, 0.75),
                arrowprops=dict(arrowstyle="->", color="0.35", ls="--"))
    ax.text(4.55, 2.6, "binds the\nlibrary's faces", ha="center", fontsize=7, color="0.3", rotation=0)
    ax.text(2.1, -0.5, "an arrow points to what a layer uses: always downwards, never back up",
            ha="center", fontsize=8, color="0.3")
    ax.set_xlim(-0.2, 10.2)
    ax.set_ylim(-0.8, 7.6)
    ax.axis("off")
    fig.tight_layout()
    fig.savefig(out)


if __name__ == "__main__":
    main(*sys.argv[1:])
