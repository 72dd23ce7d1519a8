"""Where the points of a section and its buckling mode lie (no drawing).

section_geometry gives, for a result of sekcja.buckle or sekcja.analyse,
the undeformed points of every plate and the mode's in-plane displacement
there; sekcja.plot draws them and sekcja.classify decomposes them, so this
module needs numpy alone.
"""

import math

import numpy as np

__all__ = ["section_geometry"]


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
