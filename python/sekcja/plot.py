"""Pictures of an analysis result (matplotlib, Agg backend).

- equilibrium_path: M/Mkr against Delta/Delta_kr: the pre-buckling line, the
  elastic post-buckling branch up to the limit point, and the plastic-mechanism
  branch; the limit point is marked.
- buckled_section: the modelled half box drawn to scale (half tension flange,
  web, half compression flange) with the buckling mode superposed, magnified.
"""

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

__all__ = ["equilibrium_path", "buckled_section", "section_geometry"]


def equilibrium_path(result, path=None, ax=None):
    """Draws the equilibrium path; saves it to `path` when given.

    Needs a result that reached the limit state.  Returns the figure."""
    if result.limit_state is None or result.elastic_path is None:
        raise ValueError("the analysis reached no limit state: no equilibrium path to draw")
    fig, ax = _axes(ax, (7.0, 5.0))
    d_el, m_el = result.elastic_path
    ax.plot([0.0, 1.0], [0.0, 1.0], color="0.45", lw=1.2, ls="--", label="pre-buckling")
    ax.plot(d_el, m_el, color="tab:blue", lw=1.8, label="elastic post-buckling")
    if result.mechanism_path is not None and len(result.mechanism_path[0]):
        d_me, m_me = result.mechanism_path
        ax.plot(d_me, m_me, color="tab:red", lw=1.8, label="plastic mechanism")
    ls = result.limit_state
    ax.plot([ls.shortening_ratio], [ls.moment_ratio], "o", ms=8, mfc="gold", mec="black",
            zorder=5, label=f"limit state: M/Mkr = {ls.moment_ratio:.4g}, "
                            f"\u0394/\u0394kr = {ls.shortening_ratio:.4g}")
    ax.plot([1.0], [1.0], "s", ms=5, color="0.3", label="buckling (\u03c3kr = "
            f"{result.critical_stress:.4g})")
    ax.set_xlabel("end-shortening ratio  \u0394/\u0394kr")
    ax.set_ylabel("moment ratio  M/Mkr")
    ax.set_title("Equilibrium path\n" + result.title, fontsize=10)
    ax.set_xlim(left=0.0)
    ax.set_ylim(bottom=0.0, top=max(1.25 * ls.moment_ratio, 1.5))
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper right", fontsize=8)
    return _finish(fig, path)


def section_geometry(result):
    """Undeformed and displaced points of the three plates, in section units.

    The web lies along x = 0 from the tension flange (y = 0) to the compression
    flange (y = B); plate 1 runs from the tension flange's centre line to the
    corner, plate 3 from the corner to the compression flange's centre line.
    Returns a list of (x, y, ux, uy) per plate: the undeformed points and the
    mode's displacement there (in-plane displacement along the plate, deflection
    normal to it, towards the side the chain turns, i.e. into the box)."""
    if result.mode is None:
        raise ValueError("the analysis stopped before the buckling mode was found")
    A, B = result.A, result.B
    # start point and unit tangent (direction of growing eta) of each plate
    frames = [((A / 2.0, 0.0), (-1.0, 0.0)), ((0.0, 0.0), (0.0, 1.0)), ((0.0, B), (1.0, 0.0))]
    out = []
    for plate, ((x0, y0), (tx, ty)) in zip(result.mode, frames):
        s = (plate.eta - plate.eta1) * plate.width
        nx, ny = ty, -tx  # tangent turned by -90 degrees, like the chain at each corner
        v, w = plate.states[1], plate.states[4]
        x, y = x0 + s * tx, y0 + s * ty
        out.append((x, y, v * tx + w * nx, v * ty + w * ny))
    return out


def buckled_section(result, path=None, ax=None, magnify=None):
    """Draws the half box with the buckling mode superposed; saves it to `path`
    when given.  `magnify` scales the mode (default: its largest displacement
    drawn at 12 % of the larger section width).  Returns the figure."""
    geo = section_geometry(result)
    A, B = result.A, result.B
    umax = max(float(np.max(np.hypot(ux, uy))) for _, _, ux, uy in geo)
    if magnify is None:
        magnify = 0.12 * max(A, B) / umax if umax > 0 else 1.0
    fig, ax = _axes(ax, (6.0, 7.0))
    for k, (x, y, ux, uy) in enumerate(geo):
        ax.plot(x, y, color="0.55", lw=2.5, solid_capstyle="butt",
                label="section (to scale)" if k == 0 else None)
        ax.plot(x + magnify * ux, y + magnify * uy, color="tab:red", lw=1.8,
                label=f"buckling mode \u00d7 {magnify:.3g}" if k == 0 else None)
    # symmetry lines at the flange centre lines
    for yc in (0.0, B):
        ax.plot([A / 2.0, A / 2.0], [yc - 0.08 * B, yc + 0.08 * B], color="0.3", lw=0.8, ls="-.")
    ax.annotate("tension flange", (A / 4.0, 0.0), xytext=(0, -16), textcoords="offset points",
                ha="center", fontsize=8)
    ax.annotate("compression flange", (A / 4.0, B), xytext=(0, 10), textcoords="offset points",
                ha="center", fontsize=8)
    ax.annotate("web", (0.0, B / 2.0), xytext=(-8, 0), textcoords="offset points",
                ha="right", va="center", rotation=90, fontsize=8)
    ax.set_aspect("equal")
    pad = 0.2 * max(A, B)
    ax.set_xlim(-pad, A / 2.0 + pad)
    ax.set_ylim(-pad, B + pad)
    ax.set_xlabel("x (section units)")
    ax.set_ylabel("y (section units)")
    hw = result.half_waves
    ax.set_title(f"Buckling mode, {hw} half-wave{'s' if hw != 1 else ''}, "
                 f"\u03c3kr = {result.critical_stress:.4g}\n" + result.title, fontsize=10)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="center right", fontsize=8)
    return _finish(fig, path)


def _axes(ax, size):
    if ax is not None:
        return ax.figure, ax
    fig, ax = plt.subplots(figsize=size, dpi=100)
    return fig, ax


def _finish(fig, path):
    fig.tight_layout()
    if path is not None:
        fig.savefig(path)
        plt.close(fig)
    return fig
