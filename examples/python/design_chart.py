"""Design chart: ultimate moment over yield moment against flange slenderness.

Steel boxes with flange A = 100 mm, webs B = A and B = 2 A, length L = A and
walls from stocky to very thin (A/H from 15 to 250), S355.  For each section
the chart shows

* the program's limit state, Mu/My = (M/Mkr at the limit state) * Mkr / My;
* EN 1993-1-5, the elastic moment of the effective section over My;
* the direct strength method, from My and the member's critical moment Mcrl.

Sections that stop with "BLAD W KAPA" (the effective width of the compression
flange vanishes before the limit state) are marked at the foot of the chart,
as are those whose critical moment exceeds the yield moment (no post-buckling
range: they yield first).

    python3 design_chart.py [--small] [-o design_chart.png]
"""

import argparse
import time

import numpy as np

import sekcja
from sekcja import design

A = 100.0
STEEL = dict(E=2.1e5, NI=0.3, SIGY=355.0)
RATIOS = (1.0, 2.0)
KAPA = "BLAD W KAPA"
YIELDS_FIRST = "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA"


def study(n):
    rows = [dict(B=r * A, H=A / s, B_over_A=r, A_over_H=s)
            for r in RATIOS for s in np.geomspace(15.0, 250.0, n)]
    return sekcja.sweep(rows, A=A, L=A, **STEEL)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--small", action="store_true", help="8 sections a series instead of 60 (quick check)")
    p.add_argument("-o", "--output", default="design_chart.png", help="picture to write (PNG)")
    args = p.parse_args(argv)

    start = time.perf_counter()
    df = study(8 if args.small else 60)
    elapsed = time.perf_counter() - start
    bad = df[df["status"] == 2]
    if len(bad):
        raise SystemExit(f"invalid sections: {bad['stop'].tolist()}")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D
    from matplotlib.ticker import NullFormatter, ScalarFormatter

    fig, ax = plt.subplots(figsize=(8, 5.2))
    for i, r in enumerate(RATIOS):
        s = df[df["B_over_A"] == r]
        x = s["A_over_H"].to_numpy()
        c = f"C{i}"
        ax.plot(x, s["Mu_My"], "o-", color=c, ms=4)
        ax.plot(x, s["M_en1993"] / s["My"], "--", color=c)
        ax.plot(x, s["M_dsm"] / s["My"], ":", color=c, lw=2)
        kapa = s["stop"] == KAPA
        ax.plot(x[kapa.to_numpy()], np.full(kapa.sum(), 0.04 + 0.05 * i), "x", color=c, ms=6)
        first = s["stop"] == YIELDS_FIRST
        ax.plot(x[first.to_numpy()], np.full(first.sum(), 0.04 + 0.05 * i), "|", color=c, ms=8)
        done = x[(s["status"] == 0).to_numpy()]
        reach = f"limit state for A/H {done.min():.0f} to {done.max():.0f}" if len(done) else "no limit state"
        print(f"B/A = {r:g}: {reach}; {int(kapa.sum())} stop with {KAPA}, "
              f"{int(first.sum())} yield before buckling")

    ax.set_xscale("log")
    ax.set_xticks([15, 20, 30, 50, 70, 100, 150, 250])
    ax.xaxis.set_major_formatter(ScalarFormatter())
    ax.xaxis.set_minor_formatter(NullFormatter())
    ax.set_xlabel("flange slenderness A / H")
    per_AH = design.flange_slenderness(1.0, 1.0, STEEL["SIGY"], STEEL["E"])  # lambda_p of A/H = 1
    lam = ax.secondary_xaxis("top", functions=(lambda s: s * per_AH, lambda l: l / per_AH))
    lam.set_xticks([0.3, 0.5, 0.7, 1, 1.5, 2, 3, 5])
    lam.xaxis.set_major_formatter(ScalarFormatter())
    lam.xaxis.set_minor_formatter(NullFormatter())
    lam.set_xlabel("flange plate slenderness \u03bbp (EN 1993-1-5)")
    ax.set_ylabel("ultimate moment / yield moment")
    ax.set_ylim(0, 1.15)
    ax.axhline(1.0, color="0.7", lw=0.8)
    ax.grid(True, which="both", lw=0.3)
    handles = [Line2D([], [], color=f"C{i}", lw=6, alpha=0.6, label=f"B/A = {r:g}")
               for i, r in enumerate(RATIOS)]
    handles += [Line2D([], [], color="k", marker="o", ms=4, label="sekcja: limit state Mu/My"),
                Line2D([], [], color="k", ls="--", label="EN 1993-1-5 effective section"),
                Line2D([], [], color="k", ls=":", lw=2, label="direct strength method"),
                Line2D([], [], color="k", ls="", marker="x", label="stops: " + KAPA),
                Line2D([], [], color="k", ls="", marker="|", ms=8, label="Mkr > My: yields first")]
    ax.legend(handles=handles, loc="upper right", fontsize=8)
    ax.set_title(f"Box columns in bending, A = {A:g} mm, L = A, "
                 f"fy = {STEEL['SIGY']:g} MPa", fontsize=10)
    fig.tight_layout()
    fig.savefig(args.output, dpi=110)
    print(f"{len(df)} sections in {elapsed:.2f} s; wrote {args.output}")


if __name__ == "__main__":
    main()
