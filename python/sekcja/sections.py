"""Ready-made sections: each helper returns a Section.

Dimensions are centre-line widths; every plate is isotropic (E, nu) with the
wall thickness t.  The length is given to sekcja.buckle or sekcja.signature.

Loads (relative pre-buckling stress, positive in compression, largest
compression 1):

- "compression": uniform axial compression, 1 everywhere.
- "bending": bending about the section's horizontal centroidal axis (parallel
  to the flanges; for the channel and the hat the major principal axis when
  the web is the deeper part), stress proportional to the distance from that
  axis, the top flange (the first in the chain) in compression.  For a zed
  this is the geometric axis of a purlin restrained against lateral movement,
  not its inclined principal axis.
"""

import math

from .section import Plate, Section

__all__ = ["box", "lipped_channel", "hat", "zed", "plate", "cylinder_panel"]

LOADS = ("compression", "bending")


def _load(load):
    if load not in LOADS:
        raise ValueError(f"load = {load!r} must be one of {', '.join(LOADS)}")
    return load


def _chain(widths, angles, heading, t, E, nu, load, start="free", end="free"):
    """A flat chain with its first plate heading `heading` degrees from the x
    axis, its stresses by `load` (bending about the horizontal centroidal
    axis, the highest fibre compressed most)."""
    x, y, h = 0.0, 0.0, math.radians(heading)
    ys = [0.0]
    for k, b in enumerate(widths):
        if k:
            h += math.radians(angles[k - 1])
        x, y = x + b * math.cos(h), y + b * math.sin(h)
        ys.append(y)
    if _load(load) == "compression":
        stress = [(1.0, 1.0)] * len(widths)
    else:
        area = sum(widths)
        yc = sum(b * (ys[k] + ys[k + 1]) / 2.0 for k, b in enumerate(widths)) / area
        top = max(ys) - yc
        stress = [((ys[k] - yc) / top, (ys[k + 1] - yc) / top) for k in range(len(widths))]
    plates = [Plate(b, t, stress=s) for b, s in zip(widths, stress)]
    return Section(plates, angles, start=start, end=end, E=E, nu=nu)


def box(A, B, HA, HB, E, nu, load="bending"):
    """Half of a rectangular hollow section cut along the centre lines of its
    flanges, as the console program models it: half flange A (thickness HA,
    part (0, 0.5), from its centre line to the corner), web B (HB), half flange
    A, at right angles, symmetric at both cuts, steps 20, 40, 20, reference
    plate 0.  "bending": -1 on the first (tension) flange, -1 to 1 across the
    web, 1 on the last (compression) flange; "compression": 1 everywhere."""
    bending = _load(load) == "bending"
    stress = [(-1.0, -1.0), (-1.0, 1.0), (1.0, 1.0)] if bending else [(1.0, 1.0)] * 3
    plates = [Plate(A, HA, stress=stress[0], steps=20, part=(0.0, 0.5)),
              Plate(B, HB, stress=stress[1], steps=40),
              Plate(A, HA, stress=stress[2], steps=20, part=(0.0, 0.5))]
    return Section(plates, [90.0, 90.0], start="symmetry", end="symmetry", E=E, nu=nu, reference=0)


def lipped_channel(web, flange, lip, t, E, nu, load="compression"):
    """A lipped channel (lip = 0: a plain channel), lips turned inwards, free
    at both lip tips.  Chain: lip, flange, web, flange, lip, every turn +90
    degrees."""
    if lip:
        return _chain([lip, flange, web, flange, lip], [90.0] * 4, 90.0, t, E, nu, load)
    return _chain([flange, web, flange], [90.0] * 2, 180.0, t, E, nu, load)


def hat(top, web, brim, t, E, nu, load="compression"):
    """A hat section (brims = 0: a channel standing on its flanges' tips): brim,
    web, top, web, brim, with turns +90, -90, -90, +90 degrees, free at the
    brims' edges.  In bending the top is compressed."""
    if brim:
        return _chain([brim, web, top, web, brim], [90.0, -90.0, -90.0, 90.0], 0.0, t, E, nu, load)
    return _chain([web, top, web], [-90.0, -90.0], 90.0, t, E, nu, load)


def zed(web, flange, lip, t, E, nu, load="compression"):
    """A lipped zed (lip = 0: a plain zed): lip, flange, web, flange, lip, with
    turns +90, +90, -90, -90 degrees; the flanges point to opposite sides and
    the lips towards the web's middle."""
    if lip:
        return _chain([lip, flange, web, flange, lip], [90.0, 90.0, -90.0, -90.0], 90.0, t, E, nu, load)
    return _chain([flange, web, flange], [90.0, -90.0], 180.0, t, E, nu, load)


def _plate_stress(load):
    if load == "compression":
        return (1.0, 1.0)
    if load == "bending":
        return (1.0, -1.0)
    raise ValueError(f"load = {load!r} must be one of compression, bending "
                     "(in-plane bending, the start edge compressed)")


def plate(b, t, E, nu, edges=("simple", "simple"), load="compression", steps=None):
    """A single plate of width b with the given edge conditions (start, end).
    "compression": 1 across; "bending": in-plane bending, 1 at the start edge,
    -1 at the end edge."""
    start, end = edges
    return Section([Plate(b, t, stress=_plate_stress(load), steps=steps)], [], start=start,
                   end=end, E=E, nu=nu)


def cylinder_panel(R, t, angle, E, nu, edges=("simple", "simple"), load="compression",
                   steps=None):
    """A cylindrical panel of radius R (positive) spanning `angle` degrees of
    arc (width R * angle in radians), edges (start, end).  Loads as for
    plate()."""
    start, end = edges
    width = R * math.radians(angle)
    return Section([Plate(width, t, stress=_plate_stress(load), radius=R, steps=steps)], [],
                   start=start, end=end, E=E, nu=nu)
