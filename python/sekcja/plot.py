"""Pictures of analysis results (matplotlib).

- equilibrium_path: M/Mkr against Delta/Delta_kr of a box column: the
  pre-buckling line, the elastic post-buckling branch up to the limit point,
  and the plastic-mechanism branch; the limit point is marked.
- buckled_section: the section drawn to scale with its buckling mode
  superposed, magnified: any section of flat and curved plates, a chain or
  plates between nodes, branched or closed (a result of sekcja.buckle), or
  the modelled half box (a result of sekcja.analyse).
- signature: the critical stress (or strain) against the half-wavelength.

Importing this module leaves matplotlib's backend as the user chose it; pass
`path` to save a picture (a figure made here is then closed) or `ax` to draw
into axes of your own (their figure stays open, saved to `path` too when
given).
"""

import math

import matplotlib.pyplot as plt
import numpy as np

__all__ = ["equilibrium_path", "buckled_section", "section_geometry", "signature"]


def equilibrium_path(result, path=None, ax=None):
    """Draws the equilibrium path of a box column.

    The pre-buckling line, the elastic post-buckling branch up to the limit
    point, and the plastic-mechanism branch, as the moment ratio M/Mkr against
    the end-shortening ratio Delta/Delta_kr; the limit point is marked.

    Parameters
    ----------
    result : Result
        A result of `sekcja.analyse` that reached the limit state.
    path : str or path-like, optional
        Where to save the picture; a figure made here is then closed.
    ax : matplotlib.axes.Axes, optional
        Axes to draw into; their figure stays open.

    Returns
    -------
    matplotlib.figure.Figure

    Raises
    ------
    ValueError
        When the analysis reached no limit state.
    """
    if result.limit_state is None or result.elastic_path is None:
        raise ValueError("the analysis reached no limit state: no equilibrium path to draw")
    own = ax is None
    fig, ax = _axes(ax, (7.0, 5.0))
    el = result.elastic_path
    ax.plot([0.0, 1.0], [0.0, 1.0], color="0.45", lw=1.2, ls="--", label="pre-buckling")
    ax.plot(el.shortening_ratio, el.moment_ratio, color="tab:blue", lw=1.8, label="elastic post-buckling")
    me = result.mechanism_path
    if me is not None and len(me.shortening_ratio):
        ax.plot(me.shortening_ratio, me.moment_ratio, color="tab:red", lw=1.8, label="plastic mechanism")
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
    return _finish(fig, path, own)


def _chain(result, heading):
    """(plates, angles, origin, heading, turn) of the drawn chain: plates as
    (modelled width, radius); turn -1 draws the mirror image."""
    if hasattr(result, "section"):
        s = result.section
        plates = [((p.part[1] - p.part[0]) * p.width, p.radius) for p in s.plates]
        return plates, list(s.angles), (0.0, 0.0), float(heading), 1.0
    # The half box of analyse(): drawn as the console program's pictures
    # always showed it, the tension flange at the bottom, from its centre line
    # leftwards to the corner, the web up the y axis, the compression flange
    # rightwards to its centre line.  The chain turns clockwise there: the
    # mirror image of the counter-clockwise turns of its +90 degree angles.
    A, B = result.A, result.B
    return [(A / 2.0, 0.0), (B, 0.0), (A / 2.0, 0.0)], [90.0, 90.0], (A / 2.0, 0.0), 180.0, -1.0


def section_geometry(result, heading=0.0):
    """Undeformed and displaced points of every plate, in section units.

    Parameters
    ----------
    result : BucklingResult or Result
        A result of `sekcja.buckle` or of `sekcja.analyse` that holds a mode.
    heading : float or None, optional
        Direction of the first plate, degrees counter-clockwise from +x.  The
        chain starts at the origin and turns counter-clockwise by each positive
        junction angle; a plate of positive radius bends the same way.  None
        draws a section with nodes where its nodes are, as a branched or closed
        section always is (each plate from its first node to its second).  The
        half box of `sekcja.analyse` is drawn from (A/2, 0) leftwards, the web
        along x = 0 up to y = B.

    Returns
    -------
    list of tuple
        ``(x, y, ux, uy)`` per plate: the undeformed points of the modelled part
        and the mode's displacement there (in-plane displacement along the plate,
        deflection normal to it, positive to the left of the plate's direction).

    Raises
    ------
    ValueError
        When the analysis stopped before the buckling mode was found.
    """
    if result.mode is None:
        raise ValueError("the analysis stopped before the buckling mode was found")
    s = getattr(result, "section", None)
    if s is not None and s.nodes is not None and (s.angles is None or heading is None):
        return _node_geometry(s, result.mode)
    plates, angles, (x0, y0), heading, turn = _chain(result, heading or 0.0)
    h = float(heading)  # degrees
    out = []
    for k, ((width, radius), pm) in enumerate(zip(plates, result.mode)):
        if k:
            h += turn * angles[k - 1]
        s = (np.asarray(pm.eta) - pm.eta[0]) / (pm.eta[-1] - pm.eta[0]) * width
        if radius:
            c = turn / radius  # signed curvature of the drawing
            th = h + np.degrees(c * s)
            x = x0 + (np.sin(np.radians(th)) - _sind(h)) / c
            y = y0 - (np.cos(np.radians(th)) - _cosd(h)) / c
            tx, ty = np.cos(np.radians(th)), np.sin(np.radians(th))
        else:
            th = np.full_like(s, h)
            tx, ty = np.full_like(s, _cosd(h)), np.full_like(s, _sind(h))
            x, y = x0 + s * tx, y0 + s * ty
        nx, ny = -turn * ty, turn * tx  # the tangent turned towards the chain's positive turns
        v, w = pm.states[1], pm.states[4]
        out.append((x, y, v * tx + w * nx, v * ty + w * ny))
        x0, y0, h = float(x[-1]), float(y[-1]), float(th[-1])
    return out


def _node_geometry(section, mode):
    """section_geometry of a section between nodes: each plate from its
    first node to its second, the deflection positive to the left of that
    direction."""
    from .properties import _Line
    out = []
    for (i, j), p, pm in zip(section.connectivity, section.plates, mode):
        line = _Line.between(section.nodes[i], section.nodes[j], float(p.radius))
        x, y = line.points(pm.eta)
        tx, ty = line.tangents(pm.eta)
        v, w = pm.states[1], pm.states[4]
        out.append((x, y, v * tx - w * ty, v * ty + w * tx))
    return out


def _cosd(deg):
    """cos of an angle in degrees, exact at multiples of 90 degrees."""
    q, r = divmod(deg, 90.0)
    return (1.0, 0.0, -1.0, 0.0)[int(q) % 4] if r == 0.0 else math.cos(math.radians(deg))


def _sind(deg):
    return _cosd(deg - 90.0)


def buckled_section(result, path=None, ax=None, magnify=None, heading=0.0):
    """Draws the section to scale with its buckling mode superposed.

    Parameters
    ----------
    result : BucklingResult or Result
        A result of `sekcja.buckle` (any section of flat and curved plates, a
        chain or plates between nodes, branched or closed) or of
        `sekcja.analyse` (the modelled half box).
    path : str or path-like, optional
        Where to save the picture.
    ax : matplotlib.axes.Axes, optional
        Axes to draw into.
    magnify : float, optional
        Scale of the mode; by default its largest displacement is drawn at 12 %
        of the section's larger extent.
    heading : float or None, optional
        As for `section_geometry`.

    Returns
    -------
    matplotlib.figure.Figure
    """
    geo = section_geometry(result, heading)
    xs = np.concatenate([g[0] for g in geo])
    ys = np.concatenate([g[1] for g in geo])
    extent = max(float(np.ptp(xs)), float(np.ptp(ys)), 1e-30)
    umax = max(float(np.max(np.hypot(ux, uy))) for _, _, ux, uy in geo)
    if magnify is None:
        magnify = 0.12 * extent / umax if umax > 0 else 1.0
    box = not hasattr(result, "section")
    own = ax is None
    fig, ax = _axes(ax, (6.0, 7.0) if box else (6.5, 6.5))
    for k, (x, y, ux, uy) in enumerate(geo):
        ax.plot(x, y, color="0.55", lw=2.5, solid_capstyle="butt",
                label="section (to scale)" if k == 0 else None)
        ax.plot(x + magnify * ux, y + magnify * uy, color="tab:red", lw=1.8,
                label=f"buckling mode \u00d7 {magnify:.3g}" if k == 0 else None)
    if box:
        A, B = result.A, result.B
        for yc in (0.0, B):  # symmetry lines at the flange centre lines
            ax.plot([A / 2.0, A / 2.0], [yc - 0.08 * B, yc + 0.08 * B], color="0.3", lw=0.8, ls="-.")
        ax.annotate("tension flange", (A / 4.0, 0.0), xytext=(0, -16), textcoords="offset points",
                    ha="center", fontsize=8)
        ax.annotate("compression flange", (A / 4.0, B), xytext=(0, 10), textcoords="offset points",
                    ha="center", fontsize=8)
        ax.annotate("web", (0.0, B / 2.0), xytext=(-8, 0), textcoords="offset points",
                    ha="right", va="center", rotation=90, fontsize=8)
    elif result.section.angles is None or (heading is None and result.section.nodes is not None):
        s = result.section
        for node, edge in s.node_edges.items():
            ax.annotate(edge, s.nodes[node], xytext=(4, 4), textcoords="offset points",
                        fontsize=7, color="0.3")
    else:
        s = result.section
        for (x, y, _, _), edge, end in ((geo[0], s.start, 0), (geo[-1], s.end, -1)):
            ax.annotate(edge, (x[end], y[end]), xytext=(4, 4), textcoords="offset points",
                        fontsize=7, color="0.3")
    ax.set_aspect("equal")
    pad = 0.2 * extent
    ax.set_xlim(float(xs.min()) - pad, float(xs.max()) + pad)
    ax.set_ylim(float(ys.min()) - pad, float(ys.max()) + pad)
    ax.set_xlabel("x (section units)")
    ax.set_ylabel("y (section units)")
    hw = result.half_waves
    value = (f"\u03c3cr = {result.critical_stress:.4g}" if result.critical_stress is not None
             else f"\u03b5cr = {result.strain:.4g}")
    ax.set_title(f"Buckling mode, {hw} half-wave{'s' if hw != 1 else ''}, {value}\n" + result.title,
                 fontsize=10)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best", fontsize=8)
    return _finish(fig, path, own)


def signature(lengths, values=None, path=None, ax=None, ylabel=None, title=None):
    """Draws a signature curve against the half-wavelength on a logarithmic axis.

    Parameters
    ----------
    lengths : SignatureResult or array_like
        A result of `sekcja.signature` (its stress, or its strain for a
        laminated section), or the half-wavelengths with `values` given apart.
    values : array_like, optional
        The critical values at `lengths`; NaN (a stopped analysis) leaves a gap.
    path : str or path-like, optional
        Where to save the picture.
    ax : matplotlib.axes.Axes, optional
        Axes to draw into.
    ylabel, title : str, optional
        Labels of the picture.

    Returns
    -------
    matplotlib.figure.Figure

    Raises
    ------
    ValueError
        When `lengths` and `values` are not sequences of the same length.
    """
    if values is None and hasattr(lengths, "load_parameter"):
        result = lengths
        lengths, values = result.lengths, result.values
        if ylabel is None:
            ylabel = "critical strain" if result.stress is None else "critical stress"
    lengths = np.asarray(lengths, dtype=float)
    values = np.asarray(values, dtype=float)
    if lengths.shape != values.shape or lengths.ndim != 1:
        raise ValueError("lengths and values must be sequences of the same length")
    own = ax is None
    fig, ax = _axes(ax, (7.0, 4.5))
    ax.semilogx(lengths, values, "-o", ms=3, color="tab:blue", lw=1.5)
    ax.set_xlabel("half-wavelength")
    ax.set_ylabel(ylabel or "critical stress")
    ax.set_title(title or "Signature curve", fontsize=10)
    finite = values[np.isfinite(values)]
    if finite.size:
        ax.set_ylim(0.0, 1.1 * float(finite.max()))
    ax.grid(True, which="both", alpha=0.3)
    return _finish(fig, path, own)


__all__ += ["dsm"]

_LABEL_COLOURS = {"local": "tab:blue", "distortional": "tab:orange", "global": "tab:green"}


def dsm(result, path=None, ax=None):
    """Draws the signature curve behind a design strength.

    The critical stress of the lowest modes against the half-wavelength, each
    point coloured by its label, the local and distortional minima and the
    member's global load marked, and the strengths in a small table.

    Parameters
    ----------
    result : sekcja.dsm.Compression or sekcja.dsm.Bending
        A result of `sekcja.dsm.compression` or `sekcja.dsm.bending`.
    path : str or path-like, optional
        Where to save the picture.
    ax : matplotlib.axes.Axes, optional
        Axes to draw into.

    Returns
    -------
    matplotlib.figure.Figure
    """
    c = result.curve
    column = hasattr(result, "Pn")
    scale, unit = (result.A, "P") if column else (result.Sf, "M")
    own = ax is None
    fig, ax = _axes(ax, (9.5, 5.0))
    for label, colour in _LABEL_COLOURS.items():
        pts = [(L, v) for L, row, names in zip(c.lengths, c.stresses, c.labels)
               for v, n in zip(row, names) if n == label and np.isfinite(v)]
        if pts:
            x, y = zip(*pts)
            ax.semilogx(x, y, "o", ms=3.5, color=colour, label=f"{label} modes")
    ax.semilogx(c.lengths, c.stresses[:, 0], "-", color="0.5", lw=1.0, label="lowest mode")
    marks = [("local", "l", result.Lcrl, getattr(result, unit + "crl")),
             ("distortional", "d", result.Lcrd, getattr(result, unit + "crd")),
             ("global", "e", result.length, getattr(result, unit + "cre"))]
    for label, letter, L, value in marks:
        if value is not None and L is not None:
            ax.plot([L], [value / scale], "*", ms=13, mfc=_LABEL_COLOURS[label], mec="black",
                    zorder=5)
            ax.annotate(f"{unit}cr{letter} = {value:.4g}", (L, value / scale), xytext=(6, 6),
                        textcoords="offset points", fontsize=8)
    rows = [[f"{unit}y", f"{getattr(result, unit + 'y'):.4g}"],
            [f"{unit}ne", f"{getattr(result, unit + 'ne'):.4g}"],
            [f"{unit}nl", f"{getattr(result, unit + 'nl'):.4g}"],
            [f"{unit}nd", "-" if getattr(result, unit + "nd") is None
             else f"{getattr(result, unit + 'nd'):.4g}"],
            [f"{unit}n ({result.governs})", f"{getattr(result, unit + 'n'):.4g}"]]
    table = ax.table(cellText=rows, colWidths=[0.22, 0.14], bbox=[1.02, 0.55, 0.36, 0.4])
    table.auto_set_font_size(False)
    table.set_fontsize(8)
    finite = c.stresses[np.isfinite(c.stresses)]
    if finite.size:
        lowest = c.stresses[:, 0][np.isfinite(c.stresses[:, 0])]
        ax.set_ylim(0.0, 1.6 * float(lowest.max()) if lowest.size else 1.1 * float(finite.max()))
    ax.set_xlabel("half-wavelength")
    ax.set_ylabel("critical stress" + ("" if column else " at the extreme compression fibre"))
    kind = "compression" if column else "bending"
    ax.set_title(f"Direct strength method, {kind}: L = {result.length:.6g}, fy = {result.fy:.6g}",
                 fontsize=10)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="upper left", fontsize=8)
    return _finish(fig, path, own)


def _axes(ax, size):
    if ax is not None:
        return ax.figure, ax
    fig, ax = plt.subplots(figsize=size, dpi=100)
    return fig, ax


def _finish(fig, path, own):
    """Lays out and saves the figure; closes it after saving only when it was
    made here (`own`), never the caller's."""
    fig.tight_layout()
    if path is not None:
        try:
            fig.savefig(path)
        finally:
            if own:
                plt.close(fig)
    return fig
