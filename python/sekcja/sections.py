"""Ready-made sections: each helper returns a Section.

Dimensions are centre-line widths; every plate is isotropic (E, nu) with the
wall thickness t.  The length is given to sekcja.buckle or sekcja.signature.

lipped_channel, zed, hat, angle, rhs and i_section take `radius`, the inside
radius of every corner in the section's length unit (default 0: sharp
corners, the section exactly as without it).  The centre-line dimensions
stay those between the sharp corners' points; each corner becomes an arc of
centre-line radius radius + t/2 tangent to both walls, the flats shortened
by its tangent length, and the section comes from Section.from_nodes.

Loads (relative pre-buckling stress, positive in compression, largest
compression 1):

- "compression": uniform axial compression, 1 everywhere.
- "bending": bending about the section's horizontal centroidal axis (parallel
  to the flanges; for the channel and the hat the major principal axis when
  the web is the deeper part), stress proportional to the distance from that
  axis, the top flange (the first in the chain) in compression.  For a zed
  this is the geometric axis of a purlin restrained against lateral movement,
  not its inclined principal axis.

The sections between nodes (i_section, tee, angle, cruciform, rhs, multicell)
are built by Section.from_nodes and also take its "bending-y" (about the
vertical centroidal axis, the right side compressed) and a mapping
{"P": ..., "Mx": ..., "My": ...}; their nodes are given in each docstring.
"""

import math

from .section import Plate, Section

__all__ = ["box", "lipped_channel", "hat", "zed", "plate", "cylinder_panel", "i_section", "tee",
           "angle", "cruciform", "rhs", "multicell"]

LOADS = ("compression", "bending")


def _load(load):
    if load not in LOADS:
        raise ValueError(f"load = {load!r} must be one of {', '.join(LOADS)}")
    return load


def _chain(widths, angles, heading, t, E, nu, load, start="free", end="free"):
    """A flat chain with its first plate heading `heading` degrees from the x
    axis, its stresses by `load` (bending about the horizontal centroidal
    axis, the highest fibre compressed most)."""
    x, y, h = 0.0, 0.0, float(heading)
    xs, ys = [0.0], [0.0]
    for k, b in enumerate(widths):
        if k:
            h += angles[k - 1]
        x, y = x + b * _cosd(h), y + b * _cosd(h - 90.0)
        xs.append(x)
        ys.append(y)
    if _load(load) == "compression":
        stress = [(1.0, 1.0)] * len(widths)
    else:
        area = sum(widths)
        yc = sum(b * (ys[k] + ys[k + 1]) / 2.0 for k, b in enumerate(widths)) / area
        top = max(ys) - yc
        stress = [((ys[k] - yc) / top, (ys[k + 1] - yc) / top) for k in range(len(widths))]
    plates = [Plate(b, t, stress=s) for b, s in zip(widths, stress)]
    n = len(widths)
    return Section(plates, angles, start=start, end=end, E=E, nu=nu,
                   nodes=tuple(zip(xs, ys)), connectivity=tuple((k, k + 1) for k in range(n)),
                   node_edges={0: start, n: end})


def _rounded(points, thickness, radius, E, nu, load, closed=False):
    """The section whose sharp centre line runs through `points` (a closed
    polygon when `closed`), segment k from points[k] to points[k + 1] of
    thickness thickness[k], with every corner an arc of inside radius
    `radius`: centre-line radius radius + t/2 (t the thinner wall at the
    corner), tangent to both walls, which are cut back by the arc's tangent
    length.  The walls keep their centre lines, so the dimensions between
    the corners' sharp points stay as given."""
    r = float(radius)
    if not (math.isfinite(r) and r >= 0.0):
        raise ValueError(f"radius = {radius!r} must be a number >= 0")
    pts = [(float(x), float(y)) for x, y in points]
    n = len(pts) if closed else len(pts) - 1  # segments
    corners = range(n) if closed else range(1, n)
    cut = [[0.0, 0.0] for _ in range(n)]  # cut-back at each segment's start and end
    arcs = {}
    for k in corners:
        a, b = (k - 1) % n, k % n  # segment in, segment out
        p0, p1, p2 = pts[a], pts[k % len(pts)], pts[(k + 1) % len(pts)]
        d1 = (p1[0] - p0[0], p1[1] - p0[1])
        d2 = (p2[0] - p1[0], p2[1] - p1[1])
        turn = math.atan2(d1[0] * d2[1] - d1[1] * d2[0], d1[0] * d2[0] + d1[1] * d2[1])
        if abs(turn) < 1e-12:
            continue
        t = min(float(thickness[a]), float(thickness[b]))
        rc = r + t / 2.0
        back = rc * math.tan(abs(turn) / 2.0)
        cut[a][1], cut[b][0] = back, back
        arcs[k] = (math.copysign(rc, turn), t, back)
    def along(k, s):  # the point s along segment k from its sharp start
        p, q = pts[k], pts[(k + 1) % len(pts)]
        length = math.hypot(q[0] - p[0], q[1] - p[1])
        return (p[0] + (q[0] - p[0]) * s / length, p[1] + (q[1] - p[1]) * s / length)

    for k in range(n):
        p, q = pts[k], pts[(k + 1) % len(pts)]
        length = math.hypot(q[0] - p[0], q[1] - p[1])
        if not cut[k][0] + cut[k][1] < length:
            raise ValueError(f"radius = {radius!r} is too large: the corners' arcs leave no flat "
                             f"part of a wall {length:g} long")
    nodes, plates = [along(0, cut[0][0])], []
    for k in range(n):
        i = len(nodes) - 1  # the wall's start
        corner = (k + 1) % n if closed else k + 1
        if closed and k == n - 1 and corner not in arcs:
            plates.append((i, 0, float(thickness[k])))
            break
        p, q = pts[k], pts[(k + 1) % len(pts)]
        nodes.append(along(k, math.hypot(q[0] - p[0], q[1] - p[1]) - cut[k][1]))
        plates.append((i, i + 1, float(thickness[k])))
        if corner in arcs:
            rc, t, _ = arcs[corner]
            if closed and corner == 0:
                plates.append((i + 1, 0, Plate(None, t, radius=rc)))
            else:
                nodes.append(along(corner, cut[corner][0]))
                plates.append((i + 1, i + 2, Plate(None, t, radius=rc)))
    return Section.from_nodes(nodes, plates, E=E, nu=nu, load=load)


def _sharp_points(widths, angles, heading):
    """The sharp centre-line points of a chain of widths and turns (degrees)
    starting at the origin heading `heading` degrees from +x."""
    x, y, h = 0.0, 0.0, float(heading)
    pts = [(0.0, 0.0)]
    for k, b in enumerate(widths):
        if k:
            h += angles[k - 1]
        x, y = x + b * _cosd(h), y + b * _cosd(h - 90.0)
        pts.append((x, y))
    return pts


def _chain_or_rounded(widths, angles, heading, t, E, nu, load, radius):
    if radius == 0:
        return _chain(widths, angles, heading, t, E, nu, load)
    _load(load)
    return _rounded(_sharp_points(widths, angles, heading), [t] * len(widths), radius, E, nu, load)


def _cosd(deg):
    """cos of an angle in degrees, exact at multiples of 90 degrees."""
    q, r = divmod(deg, 90.0)
    return (1.0, 0.0, -1.0, 0.0)[int(q) % 4] if r == 0.0 else math.cos(math.radians(deg))


def box(A, B, HA, HB, E, nu, load="bending"):
    """Half of a rectangular hollow section, as the console program models it.

    Half flange A (thickness HA, part (0, 0.5), from its centre line to the
    corner), web B (HB), half flange A, at right angles, symmetric at both
    cuts, steps 20, 40, 20, reference plate 0.

    Parameters
    ----------
    A, B : float
        Flange and web widths (centre lines).
    HA, HB : float
        Flange and web thicknesses.
    E, nu : float
        Young's modulus and Poisson's ratio.
    load : str, optional
        ``"bending"``: -1 on the first (tension) flange, -1 to 1 across the
        web, 1 on the last (compression) flange; ``"compression"``: 1
        everywhere.

    Returns
    -------
    Section
    """
    bending = _load(load) == "bending"
    stress = [(-1.0, -1.0), (-1.0, 1.0), (1.0, 1.0)] if bending else [(1.0, 1.0)] * 3
    plates = [Plate(A, HA, stress=stress[0], steps=20, part=(0.0, 0.5)),
              Plate(B, HB, stress=stress[1], steps=40),
              Plate(A, HA, stress=stress[2], steps=20, part=(0.0, 0.5))]
    return Section(plates, [90.0, 90.0], start="symmetry", end="symmetry", E=E, nu=nu, reference=0)


def lipped_channel(web, flange, lip, t, E, nu, load="compression", radius=0.0):
    """A lipped channel (lip = 0: a plain channel), lips turned inwards.

    Chain: lip, flange, web, flange, lip, every turn +90 degrees, free at both
    lip tips.

    Parameters
    ----------
    web, flange, lip : float
        Centre-line dimensions between the sharp corners' points.
    t : float
        Wall thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of every corner (0: sharp).  Each corner becomes an arc
        of centre-line radius radius + t/2 tangent to both walls, the flat
        parts shortened accordingly; the section then comes from
        `Section.from_nodes`, its plates the flats and arcs in chain order.

    Returns
    -------
    Section
    """
    if lip:
        return _chain_or_rounded([lip, flange, web, flange, lip], [90.0] * 4, 90.0, t, E, nu, load, radius)
    return _chain_or_rounded([flange, web, flange], [90.0] * 2, 180.0, t, E, nu, load, radius)


def hat(top, web, brim, t, E, nu, load="compression", radius=0.0):
    """A hat section (brim = 0: a channel standing on its flanges' tips).

    Chain: brim, web, top, web, brim, with turns +90, -90, -90, +90 degrees,
    free at the brims' edges.  In bending the top is compressed.

    Parameters
    ----------
    top, web, brim : float
        Centre-line dimensions.
    t : float
        Wall thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of every corner (0: sharp).  As for `lipped_channel`.

    Returns
    -------
    Section
    """
    if brim:
        return _chain_or_rounded([brim, web, top, web, brim], [90.0, -90.0, -90.0, 90.0], 0.0, t, E, nu,
                                 load, radius)
    return _chain_or_rounded([web, top, web], [-90.0, -90.0], 90.0, t, E, nu, load, radius)


def zed(web, flange, lip, t, E, nu, load="compression", radius=0.0):
    """A lipped zed (lip = 0: a plain zed).

    Chain: lip, flange, web, flange, lip, with turns +90, +90, -90, -90
    degrees; the flanges point to opposite sides and the lips towards the web's
    middle.

    Parameters
    ----------
    web, flange, lip : float
        Centre-line dimensions.
    t : float
        Wall thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of every corner (0: sharp).  As for `lipped_channel`.

    Returns
    -------
    Section
    """
    if lip:
        return _chain_or_rounded([lip, flange, web, flange, lip], [90.0, 90.0, -90.0, -90.0], 90.0, t, E, nu,
                                 load, radius)
    return _chain_or_rounded([flange, web, flange], [90.0, -90.0], 180.0, t, E, nu, load, radius)


def _plate_stress(load):
    if load == "compression":
        return (1.0, 1.0)
    if load == "bending":
        return (1.0, -1.0)
    raise ValueError(f"load = {load!r} must be one of compression, bending "
                     "(in-plane bending, the start edge compressed)")


def plate(b, t, E, nu, edges=("simple", "simple"), load="compression", steps=None):
    """A single plate.

    Parameters
    ----------
    b, t : float
        Width and thickness.
    E, nu : float
        Young's modulus and Poisson's ratio.
    edges : (str, str), optional
        Edge conditions at the start and end edges.
    load : str, optional
        ``"compression"``: 1 across; ``"bending"``: in-plane bending, 1 at the
        start edge, -1 at the end edge.
    steps : int, optional
        As for `Plate`.

    Returns
    -------
    Section
    """
    start, end = edges
    return Section([Plate(b, t, stress=_plate_stress(load), steps=steps)], [], start=start,
                   end=end, E=E, nu=nu)


def cylinder_panel(R, t, angle, E, nu, edges=("simple", "simple"), load="compression",
                   steps=None):
    """A cylindrical panel.

    Parameters
    ----------
    R : float
        Radius (positive).
    t : float
        Thickness.
    angle : float
        The arc spanned, degrees (width R * angle in radians).
    E, nu : float
        Young's modulus and Poisson's ratio.
    edges : (str, str), optional
        Edge conditions at the start and end edges.
    load : str, optional
        As for `plate`.

    Returns
    -------
    Section
    """
    start, end = edges
    width = R * math.radians(angle)
    return Section([Plate(width, t, stress=_plate_stress(load), radius=R, steps=steps)], [],
                   start=start, end=end, E=E, nu=nu)


def i_section(depth, width, tw, tf, E, nu, load="compression", radius=0.0):
    """An I (or H) section, every plate free at its tip.

    Nodes: 0 (0, 0) and 1 (0, depth) the web's ends, 2 and 3 the bottom
    flange's tips (-width/2, 0) and (width/2, 0), 4 and 5 the top flange's;
    plates: the web 0-1, then the half flanges 0-2, 0-3, 1-4, 1-5.
    ``"bending"`` compresses the top flange.

    Parameters
    ----------
    depth : float
        The web's depth between the flanges' centre lines.
    width : float
        The flanges' width.
    tw, tf : float
        Web and flange thicknesses.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of the web-to-flange corners (0: sharp); depth and width
        stay centre-line dimensions.   A centre line cannot turn both ways at a
        T, so each end of the web forks into two quarter arcs of centre-line
        radius rc = radius + t/2 (t the thinner of web and flange, whose
        thickness they take), tangent to the web and to the half flanges, which
        then start rc from the web's centre line: the flange's middle 2 rc is
        carried by the arcs.   Nodes then: 0 (0, rc) and 1 (0, depth - rc) the
        web's ends, 2 to 5 the flange tips as above, 6 (-rc, 0), 7 (rc, 0), 8
        (-rc, depth), 9 (rc, depth) the flanges' inner ends; plates: the web
        0-1, the half flanges 6-2, 7-3, 8-4, 9-5, the arcs 0-6, 0-7, 1-8, 1-9.

    Returns
    -------
    Section
    """
    h, b = float(depth), float(width) / 2.0
    r = float(radius)
    if not (math.isfinite(r) and r >= 0.0):
        raise ValueError(f"radius = {radius!r} must be a number >= 0")
    if r > 0.0:
        t = min(float(tw), float(tf))
        rc = r + t / 2.0
        if not (rc < b and 2.0 * rc < h):
            raise ValueError(f"radius = {radius!r} is too large: the corners' arcs leave no flat "
                             f"part of the flanges or the web")
        nodes = [(0.0, rc), (0.0, h - rc), (-b, 0.0), (b, 0.0), (-b, h), (b, h),
                 (-rc, 0.0), (rc, 0.0), (-rc, h), (rc, h)]
        arc = lambda sign: Plate(None, t, radius=sign * rc)  # noqa: E731
        return Section.from_nodes(nodes, [(0, 1, tw), (6, 2, tf), (7, 3, tf), (8, 4, tf), (9, 5, tf),
                                          (0, 6, arc(-1.0)), (0, 7, arc(1.0)), (1, 8, arc(1.0)),
                                          (1, 9, arc(-1.0))], E=E, nu=nu, load=load)
    return Section.from_nodes([(0.0, 0.0), (0.0, h), (-b, 0.0), (b, 0.0), (-b, h), (b, h)],
                              [(0, 1, tw), (0, 2, tf), (0, 3, tf), (1, 4, tf), (1, 5, tf)],
                              E=E, nu=nu, load=load)


def tee(depth, width, tw, tf, E, nu, load="compression"):
    """A T section: a flange on top, the web hanging from it.

    Nodes: 0 (0, 0) the web's tip, 1 (0, depth) the junction, 2 (-width/2,
    depth) and 3 (width/2, depth) the flange's tips; plates: the web 1-0, the
    half flanges 1-2 and 1-3.  ``"bending"`` compresses the flange.

    Parameters
    ----------
    depth : float
        From the flange's centre line to the web's tip.
    width : float
        The flange's width.
    tw, tf : float
        Web and flange thicknesses.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).

    Returns
    -------
    Section
    """
    h, b = float(depth), float(width) / 2.0
    return Section.from_nodes([(0.0, 0.0), (0.0, h), (-b, h), (b, h)],
                              [(1, 0, tw), (1, 2, tf), (1, 3, tf)], E=E, nu=nu, load=load)


def angle(width, height, t, E, nu, load="compression", radius=0.0):
    """An angle: a horizontal and a vertical leg meeting at the corner (0, 0),
    free at their tips.

    Nodes: 0 (width, 0), 1 (0, 0), 2 (0, height); a chain.

    Parameters
    ----------
    width, height : float
        The legs' lengths, on the centre lines from the sharp corner.
    t : float
        Thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of every corner (0: sharp).  The corner becomes an arc of
        centre-line radius radius + t/2 tangent to both legs, from (radius +
        t/2, 0) to (0, radius + t/2): nodes 0 (width, 0), 1 and 2 the arc's
        ends, 3 (0, height).

    Returns
    -------
    Section
    """
    if radius != 0:
        return _rounded([(float(width), 0.0), (0.0, 0.0), (0.0, float(height))], [t, t], radius, E, nu, load)
    return Section.from_nodes([(float(width), 0.0), (0.0, 0.0), (0.0, float(height))],
                              [(0, 1, t), (1, 2, t)], E=E, nu=nu, load=load)


def cruciform(arm, t, E, nu, load="compression"):
    """A cruciform: four arms from the centre (0, 0), free at their tips.

    Nodes: 0 the centre, 1 to 4 the tips to the right, top, left and bottom;
    plates 0-1, 0-2, 0-3, 0-4.

    Parameters
    ----------
    arm : float
        Each arm's length.
    t : float
        Thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).

    Returns
    -------
    Section
    """
    b = float(arm)
    return Section.from_nodes([(0.0, 0.0), (b, 0.0), (0.0, b), (-b, 0.0), (0.0, -b)],
                              [(0, k, t) for k in range(1, 5)], E=E, nu=nu, load=load)


def rhs(width, depth, t_top, t_bottom, t_sides, E, nu, load="compression", radius=0.0):
    """A rectangular hollow section, the whole closed tube (no symmetry assumed).

    Nodes: the corners 0 (0, 0), 1 (width, 0), 2 (width, depth), 3 (0,
    depth); plates: the bottom flange 0-1, the right web 1-2, the top flange
    2-3, the left web 3-0.  ``"bending"`` compresses the top flange.

    Parameters
    ----------
    width, depth : float
        Flanges and webs, between the walls' centre lines.
    t_top, t_bottom, t_sides : float
        Wall thicknesses.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).
    radius : float, optional
        Inside radius of every corner (0: sharp).  Each corner becomes an arc
        of centre-line radius radius + t/2 (t the thinner of the two walls it
        joins, whose thickness it takes) tangent to both walls.   Nodes then:
        each wall's two ends in the order bottom, right, top, left, from
        (radius + t/2, 0); plates: each wall, then the arc after it.

    Returns
    -------
    Section
    """
    b, h = float(width), float(depth)
    if radius != 0:
        return _rounded([(0.0, 0.0), (b, 0.0), (b, h), (0.0, h)], [t_bottom, t_sides, t_top, t_sides],
                        radius, E, nu, load, closed=True)
    return Section.from_nodes([(0.0, 0.0), (b, 0.0), (b, h), (0.0, h)],
                              [(0, 1, t_bottom), (1, 2, t_sides), (2, 3, t_top), (3, 0, t_sides)],
                              E=E, nu=nu, load=load)


def multicell(widths, depth, t, E, nu, load="compression"):
    """Closed cells side by side.

    Nodes: the bottom corners 0 to n from left to right (x = 0 at the left),
    then the top corners n+1 to 2n+1; plates: the
    bottom flange's pieces, the top flange's pieces, then the webs from left to
    right, each from bottom to top.

    Parameters
    ----------
    widths : sequence of float
        Cell k is ``widths[k]`` wide (centre lines).
    depth : float
        Every cell's depth (centre lines).
    t : float
        Every wall's thickness.
    E, nu : float
        Young's modulus and Poisson's ratio of every plate.
    load : str or dict, optional
        The relative pre-buckling stress (see the module's docstring).

    Returns
    -------
    Section
    """
    if isinstance(widths, (int, float)) or not len(widths):
        raise ValueError(f"widths = {widths!r} must be a sequence of cell widths")
    xs = [0.0]
    for w in widths:
        xs.append(xs[-1] + float(w))
    n, h = len(widths), float(depth)
    nodes = [(x, 0.0) for x in xs] + [(x, h) for x in xs]
    plates = ([(k, k + 1, t) for k in range(n)] + [(n + 1 + k, n + 2 + k, t) for k in range(n)]
              + [(k, n + 1 + k, t) for k in range(n + 1)])
    return Section.from_nodes(nodes, plates, E=E, nu=nu, load=load)
