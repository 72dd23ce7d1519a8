"""Signature curve of a square box in bending: critical stress against half-wavelength.

Each point is one analysis with one half-wave over the length L, so L is the
half-wavelength of the mode.  The curve's minimum is the local-buckling
stress of a long member; the buckling coefficient is

    k = sigma_cr / (pi^2 E / (12 (1 - nu^2)) * (t/A)^2).

An independent finite-strip computation of a square box in bending finds the
minimum at a half-wavelength of about 0.83 A with k = 5.32.

Beside it, the same curve of a lipped channel 200 x 70 x 20 x 2 in
compression through the general section API (sekcja.signature, both cores):
local buckling, then the distortional mode, then the whole member.

    python3 signature_curve.py [--small] [-o signature_curve.png]
"""

import argparse
import math
import time

import numpy as np

import sekcja

A = B = 100.0        # mm, square box
H = 1.0              # mm, wall thickness
STEEL = dict(E=2.1e5, NI=0.3, SIGY=235.0)
FINITE_STRIP = (0.83, 5.32)   # L/A and k of the minimum by a finite-strip computation


def buckling_coefficient(stress):
    E, nu = STEEL["E"], STEEL["NI"]
    return np.asarray(stress) / (math.pi ** 2 * E / (12 * (1 - nu ** 2)) * (H / A) ** 2)


def curve(ratios):
    df = sekcja.sweep([dict(L=r * A) for r in ratios], A=A, B=B, H=H, **STEEL)
    if df["critical_stress"].isna().any():
        raise SystemExit("no critical stress at L/A = "
                         + ", ".join(f"{r:.3g}" for r in np.asarray(ratios)[df["critical_stress"].isna()]))
    return df["critical_stress"].to_numpy()


def minimum(ratios, stress):
    """The minimum of the curve: the grid's lowest point, refined on a finer grid
    between its neighbours and by a parabola through the three lowest points."""
    i = int(np.clip(np.argmin(stress), 1, len(ratios) - 2))
    fine = np.linspace(ratios[i - 1], ratios[i + 1], 9)
    s = curve(fine)
    j = int(np.clip(np.argmin(s), 1, len(fine) - 2))
    x, y = fine[j - 1:j + 2], s[j - 1:j + 2]
    a, b, c = np.polyfit(x, y, 2)
    x0 = -b / (2 * a)
    return x0, float(np.polyval([a, b, c], x0))


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--small", action="store_true", help="a coarse grid of 12 lengths (quick check)")
    p.add_argument("-o", "--output", default="signature_curve.png", help="picture to write (PNG)")
    args = p.parse_args(argv)

    start = time.perf_counter()
    ratios = np.geomspace(0.3, 3.0, 12 if args.small else 60)
    stress = curve(ratios)
    x0, s0 = minimum(ratios, stress)
    k0 = float(buckling_coefficient(s0))
    elapsed = time.perf_counter() - start

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import NullFormatter, ScalarFormatter

    fig, (ax, ax2) = plt.subplots(1, 2, figsize=(12, 4.5), gridspec_kw=dict(width_ratios=(7, 5)))
    ax.plot(ratios, stress, "o-", ms=3, label="critical stress, one half-wave over L")
    ax.plot([x0], [s0], "v", color="C3", ms=9,
            label=f"minimum: L/A = {x0:.3f}, k = {k0:.3f}")
    ax.axvline(FINITE_STRIP[0], color="0.6", ls="--", lw=1,
               label=f"finite strip: L/A = {FINITE_STRIP[0]}, k = {FINITE_STRIP[1]}")
    ax.set_xscale("log")
    ax.set_xticks([0.3, 0.5, 0.7, 1, 1.5, 2, 3])
    ax.xaxis.set_major_formatter(ScalarFormatter())
    ax.xaxis.set_minor_formatter(NullFormatter())
    ax.set_xlabel("half-wavelength L / A")
    ax.set_ylabel("critical stress \u03c3kr [MPa]")
    ax.set_title(f"Signature curve: square box {A:g} x {B:g} x {H:g} in bending, steel")
    k_axis = ax.secondary_yaxis("right", functions=(buckling_coefficient,
                                                    lambda k: k / buckling_coefficient(1.0)))
    k_axis.set_ylabel("k = \u03c3kr / (\u03c0\u00b2E/(12(1-\u03bd\u00b2)) (t/A)\u00b2)")
    ax.set_ylim(0, min(stress.max(), 4 * s0) * 1.05)
    ax.grid(True, which="both", lw=0.3)
    ax.legend(loc="upper center")

    channel = sekcja.sections.lipped_channel(web=200, flange=70, lip=20, t=2, E=STEEL["E"], nu=STEEL["NI"])
    lengths = np.geomspace(30, 3000, 20 if args.small else 80)
    channel_stress = sekcja.signature(channel, lengths).stress
    ax2.plot(lengths, channel_stress, "o-", ms=3, color="C2")
    ax2.set_xscale("log")
    ax2.set_xlabel("half-wavelength L [mm]")
    ax2.set_ylabel("critical stress \u03c3cr [MPa]")
    ax2.set_title("Lipped channel 200 x 70 x 20 x 2 in compression")
    ax2.set_ylim(0, 4.0 * float(np.nanmin(channel_stress)))
    ax2.grid(True, which="both", lw=0.3)
    fig.tight_layout()
    fig.savefig(args.output, dpi=110)
    print(f"{len(ratios)} lengths + 9 near the minimum in {elapsed:.2f} s")
    print(f"minimum at L/A = {x0:.3f}: sigma_cr = {s0:.2f} MPa, k = {k0:.3f} "
          f"(finite strip: L/A = {FINITE_STRIP[0]}, k = {FINITE_STRIP[1]})")
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
