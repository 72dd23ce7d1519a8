"""Thin-walled section properties of the centre line.

    >>> import sekcja
    >>> p = sekcja.properties(sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3))
    >>> p.area, p.centroid, p.Ix, p.J, p.shear_centre, p.Iw

Every plate is a line of its centre-line width carrying its thickness t (a
curved plate an arc); the values are the integrals of the classical
thin-walled theory over those lines, with no corner or thickness terms
(t^3 b / 12 about a plate's own axis is left out, as thin-walled theory
leaves it).  Geometry only: the plates' moduli are not weighed in.

Coordinates are those of the section's nodes (x to the right, y upwards).  A
chain described by widths and angles (``Section(plates, angles)``) has no
nodes: its first plate starts at the origin heading along +x, and every plate
is taken as modelled (``part``), so a half section cut at planes of symmetry
gives the properties of the half.

Torsion: the plates that lie on no closed loop contribute b t^3 / 3 each; the
closed cells contribute 4 A^T F^-1 A (Bredt's formula, generalised to several
cells by the circulation of the cells' shear flows: A the areas the cells
enclose, F the matrix of the integrals of ds / t around each cell and along
the walls two cells share).  A section with a closed cell has no sectorial
properties of an open section: its shear centre and warping constant are
None.
"""

import math
from dataclasses import dataclass
from typing import Optional, Tuple

import numpy as np

__all__ = ["Properties", "properties"]

# Gauss-Legendre points along each plate: exact for the quadratic integrands
# of a flat plate, and to rounding for an arc of up to a full turn.
_GAUSS = np.polynomial.legendre.leggauss(24)
_U = 0.5 * (_GAUSS[0] + 1.0)
_W = 0.5 * _GAUSS[1]


@dataclass(frozen=True)
class Properties:
    """Centre-line properties of a thin-walled section.

    In the units of the nodes, field by field::

        area: sum of b t.
        centroid: (xc, yc).
        Ix, Iy, Ixy: second moments about the centroidal axes parallel to x and y
            (Ix = integral of (y - yc)^2 dA, Ixy of (x - xc)(y - yc) dA).
        angle: direction of the major principal axis, degrees counter-clockwise
            from +x, in (-90, 90]; I1 >= I2 the principal moments.
        Wx_top, Wx_bottom: Ix over the distance from the centroid to the highest
            and lowest fibre; Wy_right, Wy_left likewise with Iy and x.  None when
            that distance is zero.
        extent: (xmin, xmax, ymin, ymax) of the centre line.
        J: St Venant's torsion constant.
        cells: the number of closed cells (independent loops).
        shear_centre: (xs, ys) of an open section, None for a closed one.
        Iw: warping constant (sectorial moment about the shear centre, the
            sectorial coordinate of zero mean) of an open section, None for a
            closed one.
    """
    area: float
    centroid: Tuple[float, float]
    Ix: float
    Iy: float
    Ixy: float
    angle: float
    I1: float
    I2: float
    Wx_top: Optional[float]
    Wx_bottom: Optional[float]
    Wy_right: Optional[float]
    Wy_left: Optional[float]
    extent: Tuple[float, float, float, float]
    J: float
    cells: int
    shear_centre: Optional[Tuple[float, float]]
    Iw: Optional[float]

    @property
    def closed(self) -> bool:
        return self.cells > 0


class _Line:
    """One plate's centre line: from point p0 with heading h0 (radians), of
    length b; flat when radius is 0, else an arc of signed radius (positive
    turning counter-clockwise) sweeping b / radius radians."""

    def __init__(self, p0, h0, b, radius):
        self.p0 = np.asarray(p0, dtype=float)
        self.h0, self.b, self.r = float(h0), float(b), float(radius)
        self.d = self.b * np.array([math.cos(self.h0), math.sin(self.h0)])
        if self.r:
            self.sweep = self.b / self.r
            self.c = self.p0 + self.r * np.array([-math.sin(self.h0), math.cos(self.h0)])
            self.phi0 = self.h0 - 0.5 * math.pi

    @classmethod
    def between(cls, p0, p1, radius):
        """The line from p0 to p1: straight, or the shorter arc of `radius`."""
        p0, p1 = np.asarray(p0, dtype=float), np.asarray(p1, dtype=float)
        d = p1 - p0
        c = math.hypot(d[0], d[1])
        h = math.atan2(d[1], d[0])
        if not radius:
            line = cls(p0, h, c, 0.0)
            line.d = d
            return line
        sweep = math.copysign(2.0 * math.asin(min(1.0, c / (2.0 * abs(radius)))), radius)
        return cls(p0, h - 0.5 * sweep, abs(radius * sweep), radius)

    def points(self, u):
        """(x, y) at the fractions u of the length."""
        u = np.asarray(u, dtype=float)
        if not self.r:
            return self.p0[0] + u * self.d[0], self.p0[1] + u * self.d[1]
        phi = self.phi0 + u * self.sweep
        return self.c[0] + self.r * np.cos(phi), self.c[1] + self.r * np.sin(phi)

    def tangents(self, u):
        """Unit tangents (x, y), from the start towards the end, at the
        fractions u of the length."""
        u = np.asarray(u, dtype=float)
        h = self.h0 + u * self.sweep if self.r else np.full_like(u, self.h0)
        return np.cos(h), np.sin(h)

    def sector(self, u, pole):
        """The integral of (r - pole) x dr from the start to the fractions u:
        twice the area swept about the pole, positive counter-clockwise."""
        u = np.asarray(u, dtype=float)
        px, py = pole
        if not self.r:
            dx, dy = self.d
            return u * ((self.p0[0] - px) * dy - (self.p0[1] - py) * dx)
        phi = self.phi0 + u * self.sweep
        cx, cy = self.c[0] - px, self.c[1] - py
        return (self.r * self.r * (phi - self.phi0)
                + self.r * cx * (np.sin(phi) - math.sin(self.phi0))
                - self.r * cy * (np.cos(phi) - math.cos(self.phi0)))

    def extremes(self):
        """Points where x or y is extreme along the line (its ends and, on an
        arc, where its tangent is horizontal or vertical)."""
        u = [0.0, 1.0]
        if self.r:
            lo, hi = sorted((self.phi0, self.phi0 + self.sweep))
            k = math.ceil(lo / (0.5 * math.pi))
            while k * 0.5 * math.pi <= hi:
                u.append((k * 0.5 * math.pi - self.phi0) / self.sweep)
                k += 1
        return self.points(np.array(u))


def _centre_line(nodes, plates):
    """Properties of the plates (i, j, t) or (i, j, t, radius) between the
    nodes (an (n, 2) array): straight, or the shorter arc of the signed
    radius from node i to node j.  See section_properties for lines given
    directly."""
    nodes = np.asarray(nodes, dtype=float).reshape(-1, 2)
    lines, ends, ts = [], [], []
    for p in plates:
        i, j, t = int(p[0]), int(p[1]), float(p[2])
        radius = float(p[3]) if len(p) > 3 else 0.0
        lines.append(_Line.between(nodes[i], nodes[j], radius))
        ends.append((i, j))
        ts.append(t)
    return _properties(lines, ends, ts)


def _properties(lines, ends, ts) -> Properties:
    """Properties of the centre lines `lines` (each from node ends[k][0] to
    ends[k][1], thickness ts[k])."""
    pts = [ln.points(_U) for ln in lines]
    dA = [t * ln.b * _W for ln, t in zip(lines, ts)]
    area = float(sum(np.sum(w) for w in dA))
    if not area > 0.0:
        raise ValueError("the section has no area")
    xc = sum(float(np.dot(w, x)) for w, (x, _) in zip(dA, pts)) / area
    yc = sum(float(np.dot(w, y)) for w, (_, y) in zip(dA, pts)) / area
    Ix = sum(float(np.dot(w, (y - yc) ** 2)) for w, (_, y) in zip(dA, pts))
    Iy = sum(float(np.dot(w, (x - xc) ** 2)) for w, (x, _) in zip(dA, pts))
    Ixy = sum(float(np.dot(w, (x - xc) * (y - yc))) for w, (x, y) in zip(dA, pts))

    half = 0.5 * (Ix + Iy)
    rad = math.hypot(0.5 * (Ix - Iy), Ixy)
    angle = 0.5 * math.degrees(math.atan2(-2.0 * Ixy, Ix - Iy))
    if angle <= -90.0:
        angle += 180.0

    ex = np.concatenate([np.stack(ln.extremes()) for ln in lines], axis=1)
    xmin, xmax = float(ex[0].min()), float(ex[0].max())
    ymin, ymax = float(ex[1].min()), float(ex[1].max())

    def modulus(I, d):
        return I / d if d > 0.0 else None

    cycles, bridges = _cycles(ends)
    J = sum(lines[e].b * ts[e] ** 3 / 3.0 for e in bridges)
    if cycles:
        # Shear flows q of the cells: F q = 2 A (G theta = 1); torque 2 A.q.
        pole = (xc, yc)
        full = [float(ln.sector(1.0, pole)) for ln in lines]
        flex = np.array([[sum(ck.get(e, 0) * cl.get(e, 0) * lines[e].b / ts[e] for e in ck)
                          for cl in cycles] for ck in cycles])
        twice = np.array([sum(s * full[e] for e, s in ck.items()) for ck in cycles])
        J += float(twice @ np.linalg.solve(flex, twice))
        shear_centre = Iw = None
    else:
        shear_centre, Iw = _sectorial(lines, ends, pts, dA, (xc, yc), Ix, Iy, Ixy, area)

    return Properties(area=area, centroid=(xc, yc), Ix=Ix, Iy=Iy, Ixy=Ixy, angle=angle,
                      I1=half + rad, I2=half - rad,
                      Wx_top=modulus(Ix, ymax - yc), Wx_bottom=modulus(Ix, yc - ymin),
                      Wy_right=modulus(Iy, xmax - xc), Wy_left=modulus(Iy, xc - xmin),
                      extent=(xmin, xmax, ymin, ymax), J=J, cells=len(cycles),
                      shear_centre=shear_centre, Iw=Iw)


def _tree(ends):
    """A spanning tree of the graph of plates (ends[k] = (i, j)) grown from
    the first plate's first node: {node: (parent, plate)} (the root's parent
    None), and the plates left out of it."""
    adj = {}
    for e, (i, j) in enumerate(ends):
        adj.setdefault(i, []).append((j, e))
        adj.setdefault(j, []).append((i, e))
    root = ends[0][0]
    tree = {root: (None, None)}
    stack, used = [root], set()
    while stack:
        a = stack.pop()
        for b, e in adj[a]:
            if b not in tree:
                tree[b] = (a, e)
                used.add(e)
                stack.append(b)
    return tree, [e for e in range(len(ends)) if e not in used]


def _path_to_root(tree, node, ends):
    """{plate: +1 or -1} of the tree path from `node` to the root, +1 where
    the path runs from the plate's first node to its second."""
    out = {}
    while tree[node][0] is not None:
        parent, e = tree[node]
        out[e] = 1 if ends[e][0] == node else -1
        node = parent
    return out


def _cycles(ends):
    """The fundamental cycles of the graph of plates, each {plate: +1 or -1}
    (the direction it runs the plate), and the plates on no cycle."""
    tree, chords = _tree(ends)
    cycles = []
    for e in chords:
        i, j = ends[e]
        # i -> j along the chord, then j back to the root and the root to i
        c = {e: 1}
        for k, s in _path_to_root(tree, j, ends).items():
            c[k] = c.get(k, 0) + s
        for k, s in _path_to_root(tree, i, ends).items():
            c[k] = c.get(k, 0) - s
        cycles.append({k: s for k, s in c.items() if s})
    on_cycle = set().union(*cycles) if cycles else set()
    return cycles, [e for e in range(len(ends)) if e not in on_cycle]


def _sectorial(lines, ends, pts, dA, pole, Ix, Iy, Ixy, area):
    """Shear centre and warping constant of an open (tree) section."""
    tree, _ = _tree(ends)
    # sectorial coordinate about the pole, 0 at the root, node by node
    omega_node = {}
    order = sorted(tree, key=lambda n: len(_path_to_root(tree, n, ends)))
    for n in order:
        parent, e = tree[n]
        if parent is None:
            omega_node[n] = 0.0
        else:
            step = float(lines[e].sector(1.0, pole))
            omega_node[n] = omega_node[parent] + (step if ends[e][0] == parent else -step)
    omega = [omega_node[ends[e][0]] + lines[e].sector(_U, pole) for e in range(len(lines))]
    xc, yc = pole
    Iwx = sum(float(np.dot(w, o * (x - xc))) for w, o, (x, _) in zip(dA, omega, pts))
    Iwy = sum(float(np.dot(w, o * (y - yc))) for w, o, (_, y) in zip(dA, omega, pts))
    det = Ix * Iy - Ixy * Ixy
    if not det > 1e-12 * (Ix + Iy) ** 2:
        # all plates on one straight line: no warping, shear centre on it
        return (xc, yc), 0.0
    a = (Iy * Iwy - Ixy * Iwx) / det
    b = (Ixy * Iwy - Ix * Iwx) / det
    ws = [o - a * (y - yc) + b * (x - xc) for o, (x, y) in zip(omega, pts)]
    mean = sum(float(np.dot(w, o)) for w, o in zip(dA, ws)) / area
    Iw = sum(float(np.dot(w, (o - mean) ** 2)) for w, o in zip(dA, ws))
    return (xc + a, yc + b), Iw


def _chain_lines(section, heading=0.0):
    """The centre lines of a chain Section with no nodes: the first plate
    from the origin heading `heading` degrees, each plate as modelled."""
    lines, h, p = [], math.radians(heading), np.zeros(2)
    for k, pl in enumerate(section.plates):
        if k:
            h += math.radians(section.angles[k - 1])
        b = abs(float(pl.part[1]) - float(pl.part[0])) * float(pl.width)
        ln = _Line(p, h, b, float(pl.radius))
        lines.append(ln)
        x, y = ln.points(1.0)
        p = np.array([float(x), float(y)])
        if ln.r:
            h += ln.sweep
    ends = [(k, k + 1) for k in range(len(lines))]
    return lines, ends, [float(pl.thickness) for pl in section.plates]


def _lines(section, heading=0.0):
    """(lines, ends, thicknesses) of the centre line of `section`, in the
    frame properties() takes it in."""
    if section.nodes is not None:
        nodes = np.asarray(section.nodes, dtype=float).reshape(-1, 2)
        lines = [_Line.between(nodes[i], nodes[j], float(p.radius))
                 for (i, j), p in zip(section.connectivity, section.plates)]
        return lines, [tuple(map(int, e)) for e in section.connectivity], \
            [float(p.thickness) for p in section.plates]
    return _chain_lines(section, heading)


def properties(section, heading=0.0) -> Properties:
    """The thin-walled centre-line properties of a section.

    Parameters
    ----------
    section : Section
        A section with nodes (`Section.from_nodes`, the ready-made sections) is
        taken where its nodes are; a chain of widths and angles starts at the
        origin.
    heading : float, optional
        For a chain: the first plate's direction, degrees counter-clockwise
        from +x.

    Returns
    -------
    Properties
        See the module's docstring for what is computed.

    Raises
    ------
    ValueError
        When `section` is no Section.
    """
    from .section import Section
    if not isinstance(section, Section):
        raise ValueError(f"section = {section!r} must be a Section")
    nodes = section.nodes
    if nodes is not None:
        radii = [float(p.radius) for p in section.plates]
        plates = [(i, j, float(p.thickness), r)
                  for (i, j), p, r in zip(section.connectivity, section.plates, radii)]
        return _centre_line(nodes, plates)
    return _properties(*_chain_lines(section, heading))
