"""Sections described by nodes and the plates between them (Section.from_nodes).

A section is a set of points of its centre line (nodes) and plates, each
from one node to another.  A node shared by two or more plates is a rigid
junction; a node that ends one plate only is an edge, free unless told
otherwise.  Three or more plates at a node make a branch (an I, a T, a
cruciform), a loop of plates makes a closed cell (a tube, a multi-cell box).

An open, unbranched section is a chain, and from_nodes returns it as one
(plates in order along the chain, the junction angles, the two end edges), so
it runs as the same chain given by widths and angles.  Any other section
keeps the plates as given, with ``angles``, ``start`` and ``end`` None; its
``nodes``, ``connectivity`` and ``node_edges`` describe it.
"""

import math
import numbers
from dataclasses import replace

import numpy as np

from . import _sekcja
from ._convert import number, whole
from .properties import _centre_line

#: A Plate's width agrees with its nodes within this fraction of their
#: distance: the compiled module's rule (it keeps the nodes in single
#: precision, and checks the width against them).
WIDTH_TOLERANCE = _sekcja.WIDTH_TOLERANCE

LOADS = ("compression", "bending", "bending-y")
MOMENTS = ("P", "Mx", "My")


def _point(where, v):
    """v as a point (x, y) of two numbers; the module checks they are finite."""
    if isinstance(v, (str, bytes)):
        raise ValueError(f"{where} = {v!r} must be a point (x, y)")
    try:
        x, y = v
    except (TypeError, ValueError):
        raise ValueError(f"{where} = {v!r} must be a point (x, y)") from None
    return number(where, "x", x), number(where, "y", y)


def _f32_point(v):
    """The point as the compiled module holds it (single precision)."""
    return float(np.float32(v[0])), float(np.float32(v[1]))


def _width(a, b, radius):
    """The centre-line width from point a to point b: the chord, or the
    shorter arc of `radius` (which the module has checked can join them)."""
    c = math.hypot(b[0] - a[0], b[1] - a[1])
    if not radius:
        return c
    return abs(radius) * 2.0 * math.asin(min(1.0, c / (2.0 * abs(radius))))


def _agrees(nodes, pair, width, radius):
    """Whether `width` is the distance of the plate's nodes (as given, in
    double precision) within WIDTH_TOLERANCE; False where that cannot be
    told (the module then checks and names the fault)."""
    try:
        i, j = pair
        a, b = nodes[i], nodes[j]
        c = math.hypot(b[0] - a[0], b[1] - a[1])
        r = abs(float(radius))
        if r and not c <= 2.0 * r:
            return False
        d = _width(a, b, float(radius))
        return abs(float(width) - d) <= WIDTH_TOLERANCE * d
    except (TypeError, ValueError, IndexError, ArithmeticError):
        return False


def check_graph(nodes, pairs, plates, node_edges):
    """The node graph checked by the compiled module (node indices in range,
    plates of nonzero length, no two on the same nodes, radii that can bend
    them, their thicknesses, whole plates, every node on a plate, one piece,
    edge conditions only at nodes that end one plate, each Plate's width that
    of its nodes), which raises ValueError naming the plate or node.  Returns
    each node's number of plates."""
    from .section import _edge, _pair
    edges = {whole("edges", "node", k): _edge(name, f"edges[{k}]") for k, name in node_edges.items()}
    given = []
    for k, p in enumerate(plates):
        where = f"plates[{k}]"
        width = None if p.width is None else number(where, "width", p.width)
        if width is not None and _agrees(nodes, pairs[k], width, p.radius):
            # The module compares with its single-precision nodes, whose
            # distance may be off by more than the tolerance where the
            # coordinates are large against the plate: it agrees with the
            # nodes as given, and the analysis takes theirs.
            width = None
        given.append((width, number(where, "thickness", p.thickness), number(where, "radius", p.radius))
                     + _pair(where, "part", p.part))
    _sekcja.check_node_graph((list(nodes), list(pairs), edges), given)
    degree = [0] * len(nodes)
    for i, j in pairs:
        degree[i] += 1
        degree[j] += 1
    return degree


def _stress_field(nodes, pairs, plates, load):
    """The relative stress (s0, kx, ky) by `load`, before scaling: thin-walled
    beam theory about the centroid, compression positive, s0 + kx x + ky y at
    a point (x, y) of the centre line."""
    props = _centre_line(nodes, [(i, j, float(p.thickness), float(p.radius))
                                 for (i, j), p in zip(pairs, plates)])
    xc, yc = props.centroid
    if isinstance(load, str):
        if load == "compression":
            return 1.0, 0.0, 0.0
        if load == "bending":
            return -yc, 0.0, 1.0
        if load == "bending-y":
            return -xc, 1.0, 0.0
        raise ValueError(f"load = {load!r} must be one of {', '.join(LOADS)} or a mapping of "
                         f"{', '.join(MOMENTS)}")
    try:
        items = dict(load)
    except (TypeError, ValueError):
        raise ValueError(f"load = {load!r} must be one of {', '.join(LOADS)} or a mapping of "
                         f"{', '.join(MOMENTS)}") from None
    for key, v in items.items():
        if key not in MOMENTS:
            raise ValueError(f"load: {key!r} is not one of {', '.join(MOMENTS)}")
        if isinstance(v, bool) or not isinstance(v, (numbers.Real, np.floating, np.integer)) \
                or not math.isfinite(float(v)):
            raise ValueError(f"load: {key} = {v!r} must be a finite number")
    P, Mx, My = (float(items.get(k, 0.0)) for k in MOMENTS)
    det = props.Ix * props.Iy - props.Ixy ** 2
    if not det > 0.0:
        if Mx or My:
            raise ValueError("load: the plates lie on one straight line: it takes no moments")
        det = 1.0
    # sigma = P/A + b y + c x with  integral sigma y dA = Mx,  integral sigma x dA = My
    b = (Mx * props.Iy - My * props.Ixy) / det
    c = (My * props.Ix - Mx * props.Ixy) / det
    return P / props.area - b * yc - c * xc, c, b


def _arc(a, b, radius):
    """(centre, start angle, signed sweep) of the shorter arc of `radius` from
    point a to point b, counter-clockwise when the radius is positive."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    c = math.hypot(dx, dy)
    r = abs(radius)
    sweep = 2.0 * math.asin(min(1.0, c / (2.0 * r)))
    h = math.sqrt(max(0.0, r * r - 0.25 * c * c))
    side = 1.0 if radius > 0.0 else -1.0  # the centre lies to the left of a->b for a positive radius
    centre = (0.5 * (a[0] + b[0]) - side * h * dy / c, 0.5 * (a[1] + b[1]) + side * h * dx / c)
    return centre, math.atan2(a[1] - centre[1], a[0] - centre[0]), side * sweep


def line_points(a, b, radius, fractions):
    """Points of the plate from point a to point b (flat, or the arc of
    `radius`) at the given fractions of its width."""
    if not radius:
        return [(a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])) for f in fractions]
    centre, phi, sweep = _arc(a, b, float(radius))
    r = abs(float(radius))
    return [(centre[0] + r * math.cos(phi + f * sweep), centre[1] + r * math.sin(phi + f * sweep))
            for f in fractions]


def _peak(field, a, b, radius):
    """The largest stress of `field` (s0, kx, ky) along the plate from a to b:
    at an end, or where an arc is tangent to the field's lines."""
    s0, kx, ky = field
    values = [s0 + kx * x + ky * y for x, y in (a, b)]
    if radius and (kx or ky):
        centre, phi, sweep = _arc(a, b, float(radius))
        top = math.atan2(ky, kx)  # the arc's point farthest along the gradient
        f = math.remainder(top - phi, 2.0 * math.pi) / sweep if sweep else -1.0
        for f in (f, f + 2.0 * math.pi / sweep, f - 2.0 * math.pi / sweep):
            if 0.0 < f < 1.0:
                x, y = line_points(a, b, radius, [f])[0]
                values.append(s0 + kx * x + ky * y)
    return max(values)


def _reversed(p):
    """The same plate described from its other edge."""
    layers = p.layers
    if layers is not None:
        layers = tuple(replace(l, angle=-l.angle) for l in reversed(layers))
    return replace(p, stress=tuple(reversed(p.stress)), radius=-p.radius, layers=layers)


def _chain_order(pairs, degree):
    """The chain through an open unbranched section: [(plate, reversed)] from
    its start node, which is the free end of plates[0] if it has one, else the
    lower-numbered end."""
    ends = [k for k, d in enumerate(degree) if d == 1]
    i0, j0 = pairs[0]
    start = i0 if degree[i0] == 1 else j0 if degree[j0] == 1 else min(ends)
    at = {}
    for k, (i, j) in enumerate(pairs):
        at.setdefault(i, []).append(k)
        at.setdefault(j, []).append(k)
    order, node, used = [], start, set()
    while len(order) < len(pairs):
        k = next(k for k in at[node] if k not in used)
        used.add(k)
        i, j = pairs[k]
        order.append((k, i != node))
        node = i if i != node else j
    return order


def _heading(nodes, i, j, radius, end):
    """Direction in degrees of the plate from node i to node j at its start
    (end=False) or end."""
    (x0, y0), (x1, y1) = nodes[i], nodes[j]
    h = math.degrees(math.atan2(y1 - y0, x1 - x0))
    if radius:
        c = math.hypot(x1 - x0, y1 - y0)
        half = math.degrees(math.asin(min(1.0, c / (2.0 * abs(radius)))))
        h += math.copysign(half, radius) * (1.0 if end else -1.0)
    return h


def _turn(a, b):
    """b - a in degrees, in (-180, 180]."""
    t = math.fmod(b - a, 360.0)
    if t > 180.0:
        t -= 360.0
    elif t <= -180.0:
        t += 360.0
    return t


def from_nodes(cls, nodes, plates, E=None, nu=None, load="compression", edges=None,
               reference=None):
    """See Section.from_nodes."""
    from .section import Plate, _is_seq
    if not _is_seq(nodes):
        raise ValueError(f"nodes = {nodes!r} must be a sequence of points (x, y)")
    nodes = tuple(_point(f"nodes[{k}]", v) for k, v in enumerate(nodes))
    if isinstance(plates, Plate) or not _is_seq(plates) or not len(plates):
        raise ValueError("plates must be a non-empty sequence of (i, j, thickness) or (i, j, Plate)")
    pairs, given = [], []
    for k, item in enumerate(plates):
        where = f"plates[{k}]"
        if not _is_seq(item) or len(item) != 3:
            raise ValueError(f"{where} = {item!r} must be (i, j, thickness) or (i, j, Plate)")
        i, j, p = item
        pairs.append((whole(where, "node", i), whole(where, "node", j)))
        if not isinstance(p, Plate):
            p = Plate(None, p)
        if not (_is_seq(p.stress) and len(p.stress) == 2):
            raise ValueError(f"{where}: stress = {p.stress!r} must be a pair of numbers")
        given.append(p)
    if edges is None:
        edges = {}
    elif not hasattr(edges, "items"):
        raise ValueError(f"edges = {edges!r} must be a mapping {{node: edge name}}")
    edges = dict(edges)
    degree = check_graph(nodes, pairs, given, edges)
    node_edges = {k: edges.get(k, "free") for k, d in enumerate(degree) if d == 1}

    field = _stress_field(nodes, pairs, given, load)
    own = [tuple(p.stress) != (1.0, 1.0) for p in given]
    # Scaled so that the largest compression on the centre line is 1: at a
    # node, or inside an arc where the arc is the extreme fibre.
    top = max((_peak(field, nodes[i], nodes[j], p.radius)
               for (i, j), p, o in zip(pairs, given, own) if not o), default=1.0)
    if not top > 0.0:
        raise ValueError(f"load = {load!r} compresses no fibre of the section: nothing can buckle")
    field = tuple(v / top for v in field)
    chain = len(pairs) == len(nodes) - 1 and max(degree) <= 2
    out = []
    for (i, j), p, o in zip(pairs, given, own):
        w = _width(nodes[i], nodes[j], float(p.radius))
        stress = tuple(p.stress) if o else tuple(field[0] + field[1] * x + field[2] * y
                                                 for x, y in (nodes[i], nodes[j]))
        out.append(replace(p, width=w, stress=stress))
    derived = tuple(k for k, o in enumerate(own) if not o)
    # a uniform stress is linear across any plate: nothing to keep
    carried = field[1] or field[2]

    common = dict(E=E, nu=nu, nodes=nodes, node_edges=node_edges)
    if not chain:
        return cls(tuple(out), None, None, None, reference=reference,
                   connectivity=tuple(pairs), beam_load=field + (derived,) if carried else None, **common)
    order = _chain_order(pairs, degree)
    cplates, cpairs = [], []
    for k, rev in order:
        cplates.append(_reversed(out[k]) if rev else out[k])
        cpairs.append(pairs[k][::-1] if rev else pairs[k])
    angles = [_turn(_heading(nodes, *cpairs[q], cplates[q].radius, True),
                    _heading(nodes, *cpairs[q + 1], cplates[q + 1].radius, False))
              for q in range(len(cplates) - 1)]
    if reference is not None:
        # an index of `plates`, to the chain's order; out of range it is left
        # for the section's check to refuse
        reference = whole("", "reference", reference)
        given_order = [k for k, _ in order]
        if reference in given_order:
            reference = given_order.index(reference)
    position = {k: q for q, (k, _) in enumerate(order)}
    return cls(tuple(cplates), tuple(angles), node_edges[cpairs[0][0]], node_edges[cpairs[-1][1]],
               reference=reference, connectivity=tuple(cpairs),
               beam_load=field + (tuple(sorted(position[k] for k in derived)),) if carried else None,
               **common)


def check(section):
    """Checks a branched or closed Section (angles None): its node graph, and
    every plate as a chain of the same plates would check it."""
    from .section import Section, _is_seq
    if section.nodes is None or section.connectivity is None:
        raise ValueError("a section without angles needs nodes and connectivity (see Section.from_nodes)")
    if not (_is_seq(section.nodes) and _is_seq(section.connectivity)):
        raise ValueError("nodes and connectivity must be sequences (see Section.from_nodes)")
    nodes = tuple(_point(f"nodes[{k}]", v) for k, v in enumerate(section.nodes))
    pairs = []
    for k, v in enumerate(section.connectivity):
        if not _is_seq(v) or len(v) != 2:
            raise ValueError(f"connectivity[{k}] = {v!r} must be a pair of node indices")
        pairs.append((whole(f"plates[{k}]", "node", v[0]), whole(f"plates[{k}]", "node", v[1])))
    node_edges = dict(section.node_edges or {})
    degree = check_graph(nodes, pairs, section.plates, node_edges)
    node_edges = {k: node_edges.get(k, "free") for k, d in enumerate(degree) if d == 1}
    object.__setattr__(section, "nodes", nodes)
    object.__setattr__(section, "connectivity", tuple(pairs))
    object.__setattr__(section, "node_edges", node_edges)
    object.__setattr__(section, "plates", tuple(
        p if p.width is not None else replace(p, width=_width(nodes[i], nodes[j], float(p.radius)))
        for (i, j), p in zip(pairs, section.plates)))
    # every plate, the limits and the load as the chain analysis checks them
    n = len(section.plates)
    Section(section.plates, (0.0,) * (n - 1), E=section.E, nu=section.nu, reference=section.reference)


#: Across a curved plate, beam theory's stress goes with the distance from
#: the neutral axis, not linearly with the arc length as the stress of one
#: analysed plate does: such an arc is analysed as pieces, each linear
#: between the exact stresses at its ends, until no piece departs from the
#: exact stress by more than this (the largest compression on the centre
#: line being 1), as far as MAX_PLATES analysed plates allow.
STRESS_TOLERANCE = 5e-3


def _piece_error(amplitude, sweep, n):
    """The largest departure of a stress amplitude * cos(angle) from the
    chord between the ends of each of n equal pieces of an arc of `sweep`."""
    return amplitude * (1.0 - math.cos(0.5 * abs(sweep) / n))


def pieces(section, needed, max_plates, max_points):
    """How a section's curved plates are analysed: {plate: (pieces, steps of
    each, [(stress at its start, at its end) per piece], [points at the
    piece ends] or None)}, for the plates that are cut.

    `needed` are the steps each plate needs (default_steps); a plate that
    needs more than the steps one analysed plate holds (see plate_cut) is cut
    for them (not given its own steps); a curved plate loaded by beam theory
    (Section.beam_load, and still the stress of its nodes there: a section
    whose stresses were replaced keeps the new ones) is cut further until its stress is within
    STRESS_TOLERANCE, the worst first, while the section stays within
    `max_plates` plates and `max_points` integration points."""
    from . import _sekcja
    s = section
    field = s.beam_load
    loaded = set(field[3]) if field is not None else set()
    geometry = s.nodes is not None and s.connectivity is not None \
        and len(s.connectivity) == len(s.plates)
    count, steps_of, amplitude, sweep = {}, {}, {}, {}
    for k, p in enumerate(s.plates):
        count[k] = 1 if p.steps is None else 0  # 0: its own steps, never cut
        steps_of[k] = p.steps
        if p.steps is None:
            cut = _sekcja.plate_cut(float(needed[k]))
            count[k] = int(cut[0])
        if count[k] and k in loaded and geometry and p.radius and (field[1] or field[2]):
            i, j = s.connectivity[k]
            ends = [field[0] + field[1] * x + field[2] * y for x, y in (s.nodes[i], s.nodes[j])]
            if any(abs(float(v) - e) > 1e-9 * (1.0 + abs(e)) for v, e in zip(p.stress, ends)):
                continue  # its stress was replaced since: the plate's own
            sweep[k] = _arc(s.nodes[i], s.nodes[j], float(p.radius))[2]
            amplitude[k] = abs(float(p.radius)) * math.hypot(field[1], field[2])

    def steps(k, n):
        m = max(2, math.ceil(needed[k] / n))
        return m + m % 2

    def totals():
        plates = sum(count[k] or 1 for k in count)
        points = sum((steps(k, count[k]) + 1) * count[k] if count[k] else
                     (int(steps_of[k]) + 1 if isinstance(steps_of[k], int) else 0) for k in count)
        return plates, points

    while True:
        worst = max((k for k in amplitude
                     if _piece_error(amplitude[k], sweep[k], count[k]) > STRESS_TOLERANCE),
                    key=lambda k: _piece_error(amplitude[k], sweep[k], count[k]), default=None)
        if worst is None:
            break
        count[worst] += 1
        plates, points = totals()
        if plates > max_plates or points > max_points:
            count[worst] -= 1
            break
    out = {}
    for k, n in count.items():
        if n <= 1:
            continue
        p = s.plates[k]
        points = None
        fractions = [q / n for q in range(n + 1)]
        if geometry:
            i, j = s.connectivity[k]
            points = line_points(s.nodes[i], s.nodes[j], float(p.radius), fractions)
        if k in amplitude:
            values = [field[0] + field[1] * x + field[2] * y for x, y in points]
        else:
            s1, s2 = (float(v) for v in p.stress)
            values = [s1 + f * (s2 - s1) for f in fractions]
        out[k] = (n, steps(k, n), list(zip(values[:-1], values[1:])), points)
    return out
