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


def _width(a, b, radius):
    """The centre-line width from point a to point b: the chord, or the
    shorter arc of `radius` (which the module has checked can join them)."""
    c = math.hypot(b[0] - a[0], b[1] - a[1])
    if not radius:
        return c
    return abs(radius) * 2.0 * math.asin(min(1.0, c / (2.0 * abs(radius))))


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
        given.append((width, number(where, "thickness", p.thickness), number(where, "radius", p.radius))
                     + _pair(where, "part", p.part))
    _sekcja.check_node_graph((list(nodes), list(pairs), edges), given)
    degree = [0] * len(nodes)
    for i, j in pairs:
        degree[i] += 1
        degree[j] += 1
    return degree


def _node_stresses(nodes, pairs, plates, load):
    """Relative stress at each node by `load` (thin-walled beam theory about
    the centroid, compression positive), before scaling."""
    props = _centre_line(nodes, [(i, j, float(p.thickness), float(p.radius))
                                 for (i, j), p in zip(pairs, plates)])
    xc, yc = props.centroid
    x = np.array([v[0] for v in nodes]) - xc
    y = np.array([v[1] for v in nodes]) - yc
    if isinstance(load, str):
        if load == "compression":
            return np.ones(len(nodes))
        if load == "bending":
            return y
        if load == "bending-y":
            return x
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
    return P / props.area + b * y + c * x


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

    sigma = _node_stresses(nodes, pairs, given, load)
    own = [tuple(p.stress) != (1.0, 1.0) for p in given]
    derived = [s for (i, j), o in zip(pairs, own) if not o for s in (sigma[i], sigma[j])]
    top = max(derived, default=1.0)
    if not top > 0.0:
        raise ValueError(f"load = {load!r} compresses no fibre of the section: nothing can buckle")
    out = []
    for (i, j), p, o in zip(pairs, given, own):
        w = _width(nodes[i], nodes[j], float(p.radius))
        stress = tuple(p.stress) if o else (float(sigma[i] / top), float(sigma[j] / top))
        out.append(replace(p, width=w, stress=stress))

    common = dict(E=E, nu=nu, nodes=nodes, node_edges=node_edges)
    chain = len(pairs) == len(nodes) - 1 and max(degree) <= 2
    if not chain:
        return cls(tuple(out), None, None, None, reference=reference,
                   connectivity=tuple(pairs), **common)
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
    return cls(tuple(cplates), tuple(angles), node_edges[cpairs[0][0]], node_edges[cpairs[-1][1]],
               reference=reference, connectivity=tuple(cpairs), **common)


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
