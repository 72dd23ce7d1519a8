"""Which kind of buckling a mode is: local, distortional or global.

    >>> import sekcja
    >>> s = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    >>> r = sekcja.buckle(s, length=600)
    >>> c = sekcja.classify(r)
    >>> c.label, c.fractions
    >>> d = sekcja.classify.decompose(r)     # the global part by kind, too
    >>> d.global_parts, d.global_mode

The mode is decomposed into spaces of displacement fields of the section,
built from its geometry by the mechanical criteria of the constrained finite
strip method (Adany and Schafer).

The field.  At every point of the centre line the mode has a warping
displacement u (along the member, varying as cos(k z)) and an in-plane
displacement (varying as sin(k z)), k = m pi / L for m half-waves over L.
Fields are measured in the norm of the cross-section, the integral of
t (u^2 + ux^2 + uy^2) over the centre line (each point weighted by the
length of centre line it stands for): a plate split into several, or run the
other way, or mirrored, gives the same norm.

Main nodes.  The fold lines: points where plates meet at an angle, where
three or more plates meet, and the ends of plates at a free edge or a
support.  Plates that meet in line, and arcs that meet tangentially, make no
fold (a tube of tangent arcs has none).  An arc with a flat plate at each
end (joined tangentially, or at a node of three or more plates, as the two
arcs from an I's web into its flange) turning by ROUNDED_CORNER degrees or
more (a rounded corner) is a fold, placed where the flat plates' lines meet;
the arcs of one corner are one fold, and move with it as a rigid body.  The plates between two main nodes are one wall.

Global space G: the four deformations of the rigid section: axial
shortening, flexure about either principal axis (a translation, the warping
of plane sections), torsion (a rotation about the shear centre, with Vlasov's
sectorial warping of an open section; a closed cell warps as Bredt's shear
flow lets it, the one shear the rigid section has).  At a supported edge
only the rigid motions that keep the support stay.

Distortional space D: the fields with no transverse membrane strain and no
in-plane shear strain whose warping is linear between main nodes.  The
warping at the main nodes is free; each wall then moves along itself by
V = -(U_j - U_i) / (k b) (shear-free, no transverse stretch); the main
nodes move as their walls' V demand (at a node of three or more walls, or
round a closed cell, this constrains the warping); the rotation of every
main node and the swing of a free end follow from the section as a plane
frame of its walls (bending stiffness t^3) that takes no load, so the walls
bend as cubics between the main nodes.  Of that space, D is what has its
warping orthogonal to the warping of every global deformation (the member's
stiffness couples the two through their warping alone); a global
deformation that does not warp (an angle turning about its heel) is kept
out by the whole field.  A closed cell needs no other rule: its rigid
torsion, which the criteria leave out, is in G.

Local (with the "other" fields) is the rest: plate bending with the fold
lines in place, and the shear and transverse stretching G and D exclude.

The parts.  The mode's G and D parts are fitted to the motion of its fold
lines: the warping and the translation at every main node (at a free end
only its motion along its wall, the swing across it being the wall's own
bending, unless the walls all meet at one node), and the whole field on a
loop without main nodes.  Plate bending that leaves the fold lines in place
is thus local and nothing else.  The fractions are the squared norms of the
G part, the D part and the rest, over their sum; the label is the largest
(ties: global, then distortional).

`decompose` also splits the global part into axial, flexural (about the
major axis 1 and the minor axis 2) and torsional parts and names the global
mode: "flexural about the major axis", "flexural about the minor axis", "torsional" (the
shear centre at the centroid) or "flexural-torsional" (a torsional share of
the flexural and torsional parts above TORSION_SHARE).

A section whose walls all meet at one point (an angle, a plain tee, a
cruciform) hardly warps in torsion: its rotation about that point, the
legs turning about the heel, is global here (rigid), and the design
strength (sekcja.dsm) counts it once, in Pcre.  Rounded at the heel, its
shear centre lies a little off the fold; the section turning rigidly about
the fold is still global, and is kept out of D with G.
"""

import math
import threading
from dataclasses import dataclass
from typing import Dict, NamedTuple, Optional

import numpy as np

__all__ = ["classify", "decompose", "Classification", "Decomposition", "LABELS",
           "ROUNDED_CORNER", "TORSION_SHARE"]

LABELS = ("local", "distortional", "global")

#: An arc joined tangentially to flat plates at both ends (a rounded corner)
#: is a fold when it turns by at least this many degrees.
ROUNDED_CORNER = 10.0
#: Torsional share of the flexural and torsional parts of a global mode from
#: which it is flexural-torsional (and up to 1 - TORSION_SHARE).
TORSION_SHARE = 0.05

#: A mode with a smaller global fraction has no global mode named.
GLOBAL_NAMED = 1e-3

# Two plate ends are at one point when they lie closer than this fraction
# of the section's extent; two plates meeting there are in line (no fold)
# when their directions differ by less than this angle.
_SAME_POINT = 1e-6
_IN_LINE_DEG = 1.0
# A frame field whose part outside G is below this fraction of it is in G.
_NEAR = 1e-3


class Classification(NamedTuple):
    """The label of a mode and the fractions behind it (they add up to 1)."""
    label: str
    fractions: Dict[str, float]


@dataclass(frozen=True)
class Decomposition:
    """The decomposition of one mode.

    label, fractions: as classify gives them ("global", "distortional",
        "local"; local holds the rest, the "other" modes with it).
    global_parts: the global part split into "axial", "flexural 1" (about
        the major principal axis), "flexural 2" (the minor) and "torsional"
        (a rotation about the shear centre), fractions adding up to 1 (all
        0 when the mode has no global part).
    global_mode: the name of the global part: "flexural about the major axis",
        "flexural about the minor axis", "torsional", "flexural-torsional" or "axial";
        None when the global fraction is below GLOBAL_NAMED (0.001) or the
        section is held at an edge (its rigid motions are mixed by the
        supports).
    """
    label: str
    fractions: Dict[str, float]
    global_parts: Dict[str, float]
    global_mode: Optional[str]

    def classification(self) -> Classification:
        return Classification(self.label, self.fractions)


def classify(result) -> Classification:
    """Labels the buckling mode of `result` "local", "distortional" or "global".

    The mode is decomposed into the spaces of the constrained finite strip
    method (Adany and Schafer), built from the section's geometry: global,
    the four deformations of the rigid section with their warping;
    distortional, the shear-free fields without transverse stretch whose
    warping is linear between the fold lines, the section bending as a
    plane frame between them; local, the rest.  The parts are fitted to
    the motion of the fold lines, so plate bending that leaves them in
    place is local alone.  Folds are where plates meet at an angle, where
    three or more meet, and free or supported ends; plates in line and
    tangent arcs make none, a rounded corner makes one.

    Parameters
    ----------
    result : BucklingResult
        A result of `sekcja.buckle` that holds a mode.

    Returns
    -------
    Classification
        ``label``, the largest of the three fractions (ties: global, then
        distortional), and ``fractions``, {"local", "distortional",
        "global"}: the squared norms (the integral of t (u^2 + ux^2 + uy^2)
        over the centre line) of the three parts over their sum.

    Raises
    ------
    ValueError
        When the result has no mode, or the mode does not move the section.
    """
    return decompose(result).classification()


def decompose(result) -> Decomposition:
    """The decomposition of the buckling mode of `result` into the global,
    distortional and local spaces (see the module sekcja.classify).

    Parameters
    ----------
    result : BucklingResult
        A result of `sekcja.buckle` that holds a mode.

    Returns
    -------
    Decomposition
        ``label`` and ``fractions`` as `sekcja.classify` gives them;
        ``global_parts``, the global part split into "axial", "flexural 1"
        (about the major principal axis), "flexural 2" and "torsional"
        (about the shear centre), adding up to 1; ``global_mode``, its name:
        "flexural about the major axis", "flexural about the minor axis", "torsional",
        "flexural-torsional" or "axial" (None below a global fraction of
        0.001, or where a support mixes the rigid motions).

    Raises
    ------
    ValueError
        When the result has no mode, or the mode does not move the section.
    """
    if getattr(result, "mode", None) is None:
        raise ValueError("the analysis stopped before the buckling mode was found: nothing to classify")
    return _spaces(result).decompose(result)


# The spaces of the last few sections, each at its last few wavenumbers: a
# signature curve classifies many modes of one section, from several
# threads.
_SPACES = {}
_SPACES_KEPT = 16
_SPACES_LOCK = threading.Lock()


def _wavenumber(result):
    m = result.half_waves or 1
    return math.pi * m / float(result.length)


def _spaces(result):
    key = id(result.section)
    with _SPACES_LOCK:
        hit = _SPACES.get(key)
    if hit is None or hit[0] is not result.section:
        hit = (result.section, _Spaces(result))
        with _SPACES_LOCK:
            while len(_SPACES) >= _SPACES_KEPT:
                _SPACES.pop(next(iter(_SPACES)))
            _SPACES[key] = hit
    return hit[1].at(_wavenumber(result))


# ---------------------------------------------------------------------------
# The geometry of the centre line
# ---------------------------------------------------------------------------

class _Geometry:
    """The sampled centre line: per plate its points, unit tangents (from
    the plate's start to its end), normals (the tangent turned +90 degrees),
    arc lengths and thicknesses; the points where plate ends meet
    (junctions) and which plate ends are at each."""

    def __init__(self, result):
        from types import SimpleNamespace
        from .geometry import section_geometry
        sec = result.section
        # the geometry of a mode that is all v (unit tangents), then all w
        unit = []
        for comp in (1, 4):
            mode = []
            for pm in result.mode:
                states = np.zeros_like(np.asarray(pm.states, dtype=float))
                states[comp] = 1.0
                mode.append(SimpleNamespace(eta=pm.eta, states=states))
            unit.append(section_geometry(SimpleNamespace(section=sec, mode=mode)))
        self.x = [np.asarray(g[0], dtype=float) for g in unit[0]]
        self.y = [np.asarray(g[1], dtype=float) for g in unit[0]]
        self.t = [np.stack([g[2], g[3]]) for g in unit[0]]
        self.n = [np.stack([g[2], g[3]]) for g in unit[1]]
        self.thick = [float(p.thickness) for p in sec.plates]
        self.curved = [bool(float(p.radius)) for p in sec.plates]
        self.s = [np.concatenate([[0.0], np.cumsum(np.hypot(np.diff(x), np.diff(y)))])
                  for x, y in zip(self.x, self.y)]
        self.first = np.cumsum([0] + [len(x) for x in self.x])
        self.npts = int(self.first[-1])
        xs, ys = np.concatenate(self.x), np.concatenate(self.y)
        self.extent = max(float(np.ptp(xs)), float(np.ptp(ys)), 1e-300)
        self.xs, self.ys = xs, ys
        w = []
        for k, s in enumerate(self.s):
            seg = np.diff(s)
            wk = np.zeros_like(s)
            wk[:-1] += 0.5 * seg
            wk[1:] += 0.5 * seg
            w.append(wk * self.thick[k])
        self.weight = np.concatenate(w)
        # junctions: plate ends (k, 0 start / 1 end) at one point
        self.junctions = []
        self.at = {}
        for k in range(len(self.x)):
            for end in (0, 1):
                p = self.point(k, end)
                for i, grp in enumerate(self.junctions):
                    if math.hypot(*(grp["at"] - p)) <= _SAME_POINT * self.extent:
                        grp["ends"].append((k, end))
                        self.at[(k, end)] = i
                        break
                else:
                    self.at[(k, end)] = len(self.junctions)
                    self.junctions.append({"at": p, "ends": [(k, end)]})
        self.edges = self._edges(sec)

    def point(self, k, end):
        i = 0 if end == 0 else -1
        return np.array([self.x[k][i], self.y[k][i]])

    def index(self, k, end):
        """The index of plate k's start (end 0) or end (1) point among all."""
        return int(self.first[k] if end == 0 else self.first[k + 1] - 1)

    def into(self, k, end):
        """Unit direction of plate k at its end, pointing into the plate."""
        i = 0 if end == 0 else -1
        d = self.t[k][:, i]
        return d if end == 0 else -d

    def _edges(self, sec):
        """{junction: edge name} of the plate ends that are supported or cut."""
        out = {}
        if sec.angles is not None:
            ends = {self.at[(0, 0)]: sec.start, self.at[(len(self.x) - 1, 1)]: sec.end}
            for j, name in ends.items():
                if len(self.junctions[j]["ends"]) == 1 and name != "free":
                    out[j] = name
            return out
        for node, name in (sec.node_edges or {}).items():
            if name == "free":
                continue
            p = np.asarray(sec.nodes[node], dtype=float)
            for j, grp in enumerate(self.junctions):
                if len(grp["ends"]) == 1 and math.hypot(*(grp["at"] - p)) <= 1e-4 * self.extent:
                    out[j] = name
        return out


# The displacements each edge condition holds at its edge: warping u,
# in-plane displacement along the plate v, deflection w, slope.
_HELD = {
    "antisymmetry": ("u", "w"),
    "symmetry": ("v", "slope"),
    "free": (),
    "simple": ("w",),
    "simple-held": ("v", "w"),
    "clamped": ("w", "slope"),
    "clamped-held": ("v", "w", "slope"),
    "clamped-fixed": ("u", "v", "w", "slope"),
}


def _main_nodes(geo):
    """(the junctions that are main nodes, the plates that are rounded
    corners); see the module's docstring."""
    main = set()
    for j, grp in enumerate(geo.junctions):
        ends = grp["ends"]
        if len(ends) != 2:
            main.add(j)
            continue
        a, b = (geo.into(k, e) for k, e in ends)
        if float(np.dot(a, b)) > -math.cos(math.radians(_IN_LINE_DEG)):
            main.add(j)
    # rounded corners: an arc between flat plates (or a free end)
    corners = set()
    for k, curved in enumerate(geo.curved):
        if not curved:
            continue
        turn = math.degrees(math.acos(max(-1.0, min(1.0, float(np.dot(geo.t[k][:, 0], geo.t[k][:, -1]))))))
        if turn < ROUNDED_CORNER:
            continue
        # a flat plate at each end (an I's web meets two arcs into its
        # flange: both arcs are the one fold); arcs that only meet arcs (a
        # tube of tangent arcs) are no corner
        flanked = True
        for end in (0, 1):
            others = [kk for kk, _ in geo.junctions[geo.at[(k, end)]]["ends"] if kk != k]
            if all(geo.curved[kk] for kk in others):
                flanked = False
        if flanked:
            corners.add(k)
            main.add(geo.at[(k, 0)])
            main.add(geo.at[(k, 1)])
    return main, corners


class _Topology:
    """The main nodes of a section (a rounded corner's two ends are one
    node, the corner moving with it as a rigid body), each with its
    junctions and its place, and the walls between them."""

    def __init__(self, geo):
        main, self.corners = _main_nodes(geo)
        parent = {j: j for j in main}

        def root(j):
            while parent[j] != j:
                j = parent[j]
            return j
        for k in self.corners:
            a, b = root(geo.at[(k, 0)]), root(geo.at[(k, 1)])
            parent[max(a, b)] = min(a, b)
        groups = {}
        for j in sorted(main):
            groups.setdefault(root(j), []).append(j)
        self.nodes = [groups[r] for r in sorted(groups)]
        self.node_of = {j: q for q, js in enumerate(self.nodes) for j in js}
        self.at = [np.mean([geo.junctions[j]["at"] for j in js], axis=0) for js in self.nodes]
        self.corner_node = {k: self.node_of[geo.at[(k, 0)]] for k in self.corners}
        for k, q in self.corner_node.items():
            # the sharp fold the corner rounds: where the flat plates' lines meet
            a, b = geo.point(k, 0), geo.point(k, 1)
            ta, tb = geo.t[k][:, 0], geo.t[k][:, -1]
            m = np.array([ta, -tb]).T
            if abs(np.linalg.det(m)) > 1e-9:
                s, _ = np.linalg.solve(m, b - a)
                self.at[q] = a + s * ta
        self.walls = _walls(geo, main, self.corners)
        self.free = [q for q, js in enumerate(self.nodes)
                     if len(js) == 1 and len(geo.junctions[js[0]]["ends"]) == 1]


def _walls(geo, main, corners=()):
    """The walls: [(junction i, junction j, [(plate, reversed)], length)]
    between main nodes, each plate once; plates on a loop with no main node
    are in no wall, nor are rounded corners."""
    walls, used = [], set(corners)
    for i in sorted(main):
        for k0, e0 in geo.junctions[i]["ends"]:
            if k0 in used:
                continue
            path, k, e, length = [], k0, e0, 0.0
            while True:
                used.add(k)
                path.append((k, e == 1))   # entered at its end: run reversed
                length += float(geo.s[k][-1])
                j = geo.at[(k, 1 - e)]
                if j in main:
                    break
                nxt = [(kk, ee) for kk, ee in geo.junctions[j]["ends"] if kk != k]
                if not nxt or nxt[0][0] in used:
                    break
                k, e = nxt[0]
            walls.append((i, j, path, length))
    return walls


# ---------------------------------------------------------------------------
# The spaces
# ---------------------------------------------------------------------------

def _orthonormal(a, against=None, tol=1e-7):
    """An orthonormal basis (columns) of the span of the columns of `a`, in
    the plain inner product, less what lies in the span of `against` (an
    orthonormal basis)."""
    if a.shape[1] == 0:
        return a
    a = a / np.maximum(np.linalg.norm(a, axis=0), 1e-300)
    if against is not None and against.shape[1]:
        a = a - against @ (against.T @ a)
    u, sv, _ = np.linalg.svd(a, full_matrices=False)
    return u[:, sv > tol]


def _null(a, n):
    """A basis (columns) of the null space of a (rows x n)."""
    if a.shape[0] == 0:
        return np.eye(n)
    _, sv, vt = np.linalg.svd(a)
    scale = sv[0] if len(sv) and sv[0] > 0.0 else 1.0
    rank = int(np.sum(sv > 1e-10 * scale))
    return vt[rank:].T


class _Spaces:
    """The pieces of a section's spaces that do not depend on the
    wavenumber: the geometry, the rigid and the frame fields with their
    warping per unit k (the warping of every G and D field is k times a
    function of the section alone), the rows that read the fold lines."""

    def __init__(self, result):
        geo = _Geometry(result)
        self.geo = geo
        self.topology = _Topology(geo)
        self.k = 1.0
        self.sqw = np.sqrt(np.concatenate([geo.weight] * 3))
        self.rigid1, self.names = self._rigid()
        self.frames1 = self._frames()
        self.turn1 = self._turn()
        self.sample, self.row_weight = self._sampling()
        self._at = {}
        self._lock = threading.Lock()

    def at(self, k):
        """The bases of G and D at the wavenumber k (kept for the next mode)."""
        with self._lock:
            hit = self._at.get(k)
        if hit is None:
            hit = _AtK(self, k)
            with self._lock:
                while len(self._at) >= _SPACES_KEPT:
                    self._at.pop(next(iter(self._at)))
                self._at[k] = hit
        return hit

    def _sampling(self):
        """The rows that read the fold lines' motion out of a field (u, ux,
        uy): at every main node the warping and the translation (the mean
        over the plate ends there; at a free end only its motion along its
        wall, the swing across it being the wall's own bending, unless the
        walls all meet at one node), and the whole field on plates in no
        wall and no corner (a loop without folds); with the weight of each
        row."""
        geo, n, top = self.geo, self.geo.npts, self.topology
        inner = [q for q in range(len(top.nodes)) if q not in top.free]
        rows, weights = [], []
        total = float(np.sum(geo.weight))
        wn = total / max(1, len(top.nodes))
        for q, js in enumerate(top.nodes):
            ends = [end for j in js for end in geo.junctions[j]["ends"]]
            idx = [geo.index(k, e) for k, e in ends]
            dirs = [np.array([1.0, 0.0]), np.array([0.0, 1.0])]
            if q in top.free and len(inner) != 1:
                k, e = ends[0]
                dirs = [geo.t[k][:, 0 if e == 0 else -1]]
            r = np.zeros(3 * n)
            r[idx] = 1.0 / len(idx)
            rows.append(r)
            weights.append(wn)
            for d in dirs:
                r = np.zeros(3 * n)
                r[[n + i for i in idx]] = d[0] / len(idx)
                r[[2 * n + i for i in idx]] = d[1] / len(idx)
                rows.append(r)
                weights.append(wn)
        covered = {p for _, _, path, _ in top.walls for p, _ in path} | set(top.corners)
        for p in range(len(geo.x)):
            if p in covered:
                continue
            for i in range(geo.first[p], geo.first[p + 1]):
                for c in range(3):
                    r = np.zeros(3 * n)
                    r[c * n + i] = 1.0
                    rows.append(r)
                    weights.append(geo.weight[i])
        if not rows:
            return np.zeros((0, 3 * n)), np.zeros(0)
        return np.array(rows), np.sqrt(np.array(weights))

    # -- the rigid section ------------------------------------------------
    def _warping(self):
        """The sectorial coordinate of every point about the centroid (a
        closed cell's corrected by its shear flow) and the shear centre."""
        geo = self.geo
        w = geo.weight
        A = float(np.sum(w))
        xc, yc = float(np.dot(w, geo.xs)) / A, float(np.dot(w, geo.ys)) / A
        # the increments of the sectorial coordinate along each plate
        inc = []
        for k in range(len(geo.x)):
            rx, ry = geo.x[k] - xc, geo.y[k] - yc
            dx, dy = np.diff(geo.x[k]), np.diff(geo.y[k])
            cross = 0.5 * ((rx[:-1] + rx[1:]) * dy - (ry[:-1] + ry[1:]) * dx)
            inc.append(np.concatenate([[0.0], np.cumsum(cross)]))
        from .properties import _cycles
        ends = [(geo.at[(k, 0)], geo.at[(k, 1)]) for k in range(len(geo.x))]
        cycles, _ = _cycles(ends)
        if cycles:
            lengths = [float(s[-1]) for s in geo.s]
            flex = np.array([[sum(ck.get(e, 0) * cl.get(e, 0) * lengths[e] / geo.thick[e] for e in ck)
                              for cl in cycles] for ck in cycles])
            twice = np.array([sum(sg * inc[e][-1] for e, sg in ck.items()) for ck in cycles])
            q = np.linalg.solve(flex, twice)
            for e in range(len(inc)):
                flow = sum(ck.get(e, 0) * q[c] for c, ck in enumerate(cycles))
                inc[e] = inc[e] - flow * geo.s[e] / geo.thick[e]
        # the value at every junction, along a spanning tree
        at = {ends[0][0]: 0.0}
        changed = True
        while changed:
            changed = False
            for e, (i, j) in enumerate(ends):
                if i in at and j not in at:
                    at[j] = at[i] + inc[e][-1]
                    changed = True
                elif j in at and i not in at:
                    at[i] = at[j] - inc[e][-1]
                    changed = True
        omega = np.concatenate([at[ends[e][0]] + inc[e] for e in range(len(inc))])
        x, y = geo.xs - xc, geo.ys - yc
        Ix, Iy, Ixy = float(np.dot(w, y * y)), float(np.dot(w, x * x)), float(np.dot(w, x * y))
        Iwx, Iwy = float(np.dot(w, omega * x)), float(np.dot(w, omega * y))
        det = Ix * Iy - Ixy * Ixy
        if det > 1e-12 * (Ix + Iy) ** 2:
            a = (Iy * Iwy - Ixy * Iwx) / det
            b = (Ixy * Iwy - Ix * Iwx) / det
        else:
            a = b = 0.0
        # about the shear centre (xc + a, yc + b)
        omega = omega - a * y + b * x
        omega = omega - float(np.dot(w, omega)) / A
        angle = 0.5 * math.atan2(-2.0 * Ixy, Ix - Iy)
        return omega, (xc, yc), (xc + a, yc + b), angle

    def _rigid(self):
        geo, k, n = self.geo, self.k, self.geo.npts
        omega, (xc, yc), (xs, ys), angle = self._warping()
        self.centroid, self.shear_centre = (xc, yc), (xs, ys)
        e1 = np.array([math.cos(angle), math.sin(angle)])   # major axis
        e2 = np.array([-e1[1], e1[0]])
        cols, names = [], []
        f = np.zeros(3 * n)
        f[:n] = 1.0
        cols.append(f)
        names.append("axial")
        # flexure about axis 1 moves the section along axis 2, and back
        for d, name in ((e2, "flexural 1"), (e1, "flexural 2")):
            f = np.zeros(3 * n)
            f[:n] = -k * (d[0] * (geo.xs - xc) + d[1] * (geo.ys - yc))
            f[n:2 * n] = d[0]
            f[2 * n:] = d[1]
            cols.append(f)
            names.append(name)
        f = np.zeros(3 * n)
        f[:n] = -k * omega
        f[n:2 * n] = -(geo.ys - ys)
        f[2 * n:] = geo.xs - xs
        cols.append(f)
        names.append("torsional")
        a = np.stack(cols, axis=1)
        held = self._held_rows()
        if held is not None:
            a = a @ _null(held @ a, a.shape[1])
            names = None   # the parts are mixed by the supports
        scale = np.max(np.abs(a), axis=0)
        return a / np.where(scale > 0.0, scale, 1.0), names

    def _held_rows(self):
        """Rows that pick the held displacements at supported edges out of a
        field (u, ux, uy), or None."""
        geo, n = self.geo, self.geo.npts
        rows = []
        for j, name in geo.edges.items():
            (k, end), = geo.junctions[j]["ends"]
            i = geo.index(k, end)
            t, nn = geo.t[k][:, 0 if end == 0 else -1], geo.n[k][:, 0 if end == 0 else -1]
            for what in _HELD[name]:
                r = np.zeros(3 * n)
                if what == "u":
                    r[i] = 1.0
                elif what in ("v", "w"):
                    d = t if what == "v" else nn
                    r[n + i], r[2 * n + i] = d[0], d[1]
                else:
                    continue
                rows.append(r)
        return np.array(rows) if rows else None

    def _turn(self):
        """Where every wall meets at one main node (an angle, a tee, a
        cruciform, sharp or rounded), the section turning about that fold as
        a rigid body (a rounded corner's arcs with it, warping as their
        sector about the fold, per unit k); else None.  Sharp, it is the
        torsion of G (the fold is the shear centre, and nothing warps);
        rounded, the shear centre lies a little off the fold, and the turn
        is still the rigid section's: global, not distortional."""
        geo, n, top = self.geo, self.geo.npts, self.topology
        inner = [q for q in range(len(top.nodes)) if q not in top.free]
        if len(inner) != 1 or geo.edges or not top.walls:
            return None
        q = inner[0]
        hx, hy = top.at[q]
        f = np.zeros(3 * n)
        f[n:2 * n] = -(geo.ys - hy)
        f[2 * n:] = geo.xs - hx
        for p, qq in top.corner_node.items():
            if qq != q:
                continue
            rows = np.arange(geo.first[p], geo.first[p + 1])
            rx, ry = geo.x[p] - hx, geo.y[p] - hy
            sector = np.concatenate([[0.0], np.cumsum(0.5 * ((rx[:-1] + rx[1:]) * np.diff(ry)
                                                            - (ry[:-1] + ry[1:]) * np.diff(rx)))])
            f[rows] = -self.k * (sector - 0.5 * sector[-1])
        return f[:, None]

    # -- the frames: warping linear between main nodes ---------------------
    def _frames(self):
        """Fields (columns) of the space with no transverse membrane and no
        shear strain, warping linear between main nodes."""
        geo, k, n, top = self.geo, self.k, self.geo.npts, self.topology
        walls = [w for w in top.walls if w[3] > 1e-9 * geo.extent]
        if not walls:
            return np.zeros((3 * n, 0))
        m = len(top.nodes)
        # unknowns per main node: U, dx, dy, theta
        nq = 4 * m

        def U(q):
            return 4 * q

        def D(q):
            return 4 * q + 1

        def T(q):
            return 4 * q + 3

        def moves(j):
            """The 2 x nq map to the translation of junction j: its node's
            (a rounded corner is small: its turn is left out of where the
            walls' ends go, as a sharp fold has none)."""
            q = top.node_of[j]
            e = np.zeros((2, nq))
            e[0, D(q)] = e[1, D(q) + 1] = 1.0
            return e

        cons, K = [], np.zeros((nq, nq))
        field = np.zeros((3 * n, nq))
        degree = [0] * m
        chords = []
        for i, j, path, length in walls:
            qi, qj = top.node_of[i], top.node_of[j]
            degree[qi] += 1
            degree[qj] += 1
            pi, pj = top.at[qi], top.at[qj]
            chord = pj - pi
            flat = not any(geo.curved[p] for p, _ in path)
            c = float(np.hypot(*chord))
            if c <= 1e-9 * geo.extent:
                continue
            t = chord / c
            nn = np.array([-t[1], t[0]])
            chords.append((qi, qj, nn))
            ei_, ej_ = moves(i), moves(j)
            # no transverse stretch: both ends move alike along the wall
            cons.append(t @ ej_ - t @ ei_)
            # no shear: U_j - U_i = -k b V, V the motion along the wall
            r = k * (c if flat else length) * (t @ ei_)
            r[U(qj)] += 1.0
            r[U(qi)] -= 1.0
            cons.append(r)
            # transverse bending of the wall: a beam of stiffness t^3
            tw = sum(geo.thick[p] * geo.s[p][-1] for p, _ in path) / length
            ke = tw ** 3 / c ** 3 * np.array([[12, 6 * c, -12, 6 * c],
                                              [6 * c, 4 * c * c, -6 * c, 2 * c * c],
                                              [-12, -6 * c, 12, -6 * c],
                                              [6 * c, 2 * c * c, -6 * c, 4 * c * c]])
            tr = np.zeros((4, nq))
            tr[0] = nn @ ei_
            tr[1, T(qi)] = 1.0
            tr[2] = nn @ ej_
            tr[3, T(qj)] = 1.0
            K += tr.T @ ke @ tr
            along = 0.5 * (t @ ei_ + t @ ej_)
            # the field along the wall
            offset = 0.0
            for p, rev in path:
                sp = geo.s[p]
                pos = offset + (sp[-1] - sp if rev else sp)
                offset += float(sp[-1])
                rows = np.arange(geo.first[p], geo.first[p + 1])
                xi = np.clip(((geo.x[p] - pi[0]) * t[0] + (geo.y[p] - pi[1]) * t[1]) / c, 0.0, 1.0)
                f = xi if flat else pos / length
                field[rows, U(qi)] += 1.0 - f
                field[rows, U(qj)] += f
                h1 = 1 - 3 * xi ** 2 + 2 * xi ** 3
                h2 = c * (xi - 2 * xi ** 2 + xi ** 3)
                h3 = 3 * xi ** 2 - 2 * xi ** 3
                h4 = c * (-xi ** 2 + xi ** 3)
                across = (np.outer(h1, tr[0]) + np.outer(h2, tr[1]) + np.outer(h3, tr[2])
                          + np.outer(h4, tr[3]))
                for comp, row0 in ((0, n), (1, 2 * n)):
                    field[row0 + rows] += t[comp] * along[None, :] + nn[comp] * across
        # a rounded corner moves with its node as a rigid body
        for p, q in top.corner_node.items():
            rows = np.arange(geo.first[p], geo.first[p + 1])
            rx, ry = geo.x[p] - top.at[q][0], geo.y[p] - top.at[q][1]
            # its warping, shear-free: the node's, less k times the motion
            # along the arc integrated from the fold (the sector about the
            # fold, split evenly between the arc's ends)
            sector = np.concatenate([[0.0], np.cumsum(0.5 * ((rx[:-1] + rx[1:]) * np.diff(ry)
                                                            - (ry[:-1] + ry[1:]) * np.diff(rx)))])
            sector -= 0.5 * sector[-1]
            field[rows, U(q)] += 1.0
            field[rows, D(q)] -= k * rx
            field[rows, D(q) + 1] -= k * ry
            field[rows, T(q)] -= k * sector
            field[n + rows, D(q)] += 1.0
            field[2 * n + rows, D(q) + 1] += 1.0
            field[n + rows, T(q)] += -(geo.y[p] - top.at[q][1])
            field[2 * n + rows, T(q)] += geo.x[p] - top.at[q][0]
        # supports: the held displacements at the edge
        for j, name in geo.edges.items():
            if j not in top.node_of:
                continue
            q = top.node_of[j]
            (kk, end), = geo.junctions[j]["ends"]
            t = geo.t[kk][:, 0 if end == 0 else -1]
            nn = np.array([-t[1], t[0]])
            for what in _HELD[name]:
                if what == "u":
                    r = np.zeros(nq)
                    r[U(q)] = 1.0
                elif what == "slope":
                    r = np.zeros(nq)
                    r[T(q)] = 1.0
                else:
                    r = (t if what == "v" else nn) @ moves(j)
                cons.append(r)
        C = np.array(cons) if cons else np.zeros((0, nq))
        # the frame takes no load: among the motions that keep the
        # constraints and the fold lines' warping and translations (of a
        # free end, its motion along its wall), it takes the one of least
        # bending energy
        reads = []
        for q in range(m):
            e = np.zeros(nq)
            e[U(q)] = 1.0
            reads.append(e)
            if degree[q] == 1 and q in top.free:
                qi, qj, nn = next(ch for ch in chords if q in ch[:2])
                e = np.zeros(nq)
                e[D(q)], e[D(q) + 1] = nn[1], -nn[0]
                reads.append(e)
            else:
                for d in (0, 1):
                    e = np.zeros(nq)
                    e[D(q) + d] = 1.0
                    reads.append(e)
        V = _null(np.vstack([C, np.array(reads)]), nq)
        N = _null(np.vstack([C, V.T @ K]), nq)
        return field @ N



class _AtK:
    """The orthonormal bases of G and D (weighted fields, columns) of one
    section at one wavenumber, the fit of both to the fold lines' motion,
    and the pieces of G for the global parts."""

    def __init__(self, shape, k):
        n = shape.geo.npts
        self.geo, self.sqw, self.sample = shape.geo, shape.sqw, shape.sample
        self.names, self.centroid, self.shear_centre = shape.names, shape.centroid, shape.shear_centre
        warp = np.ones(3 * n)
        warp[:n] = k
        self.rigid = shape.rigid1 * (warp * self.sqw)[:, None]
        self.G = _orthonormal(self.rigid)
        frames = shape.frames1 * (warp * self.sqw)[:, None]
        # D: the fields of the span whose warping is orthogonal to the
        # warping of every global deformation (the stiffness of the member
        # couples them by their warping alone); a global deformation with
        # no warping (the rotation of an angle about its heel) by the whole
        # field.  A frame field within _NEAR of G is G's own, off by the
        # small warping of a rounded corner that the frame takes as sharp.
        against = self.G
        if shape.turn1 is not None:
            # the rigid turn about the fold where every wall meets is global
            against = _orthonormal(np.hstack([self.G, shape.turn1 * (warp * self.sqw)[:, None]]))
        span = np.hstack([self.G, _orthonormal(frames, against, _NEAR)])
        h = np.full(3 * n, 1e-6)
        h[:n] = 1.0
        self.D = span @ _null((self.G.T * h) @ span, span.shape[1])
        self.basis = np.hstack([self.G, self.D])
        a = (self.sample @ (self.basis / self.sqw[:, None])) * shape.row_weight[:, None]
        self.fit = np.linalg.pinv(a, rcond=1e-10) * shape.row_weight[None, :]

    def decompose(self, result) -> Decomposition:
        geo = self.geo
        u = np.concatenate([np.asarray(pm.states[0], dtype=float) for pm in result.mode])
        v = np.concatenate([np.asarray(pm.states[1], dtype=float) for pm in result.mode])
        w = np.concatenate([np.asarray(pm.states[4], dtype=float) for pm in result.mode])
        tx = np.concatenate([t[0] for t in geo.t])
        ty = np.concatenate([t[1] for t in geo.t])
        nx = np.concatenate([m[0] for m in geo.n])
        ny = np.concatenate([m[1] for m in geo.n])
        f = np.concatenate([u, v * tx + w * nx, v * ty + w * ny]) * self.sqw
        total = float(f @ f)
        if not total > 0.0:
            raise ValueError("the mode does not move the cross-section: nothing to classify")
        raw = f / self.sqw
        coef = self.fit @ (self.sample @ raw) if len(self.sample) else np.zeros(self.basis.shape[1])
        ng = self.G.shape[1]
        fg, fd = self.G @ coef[:ng], self.D @ coef[ng:]
        rest = f - fg - fd
        g, d, l = float(fg @ fg), float(fd @ fd), float(rest @ rest)
        total = g + d + l
        fractions = {"local": l / total, "distortional": d / total, "global": g / total}
        g = fractions["global"]
        label = max(("global", "distortional", "local"), key=lambda name: fractions[name])
        parts, name = self._parts(fg, g)
        return Decomposition(label, fractions, parts, name)

    def _parts(self, f, gsq):
        keys = ("axial", "flexural 1", "flexural 2", "torsional")
        zero = {key: 0.0 for key in keys}
        if self.names is None or not gsq > GLOBAL_NAMED:
            return zero, None
        coef, *_ = np.linalg.lstsq(self.rigid, f, rcond=None)
        sq = coef ** 2 * np.sum(self.rigid ** 2, axis=0)
        tot = float(np.sum(sq))
        if not tot > 0.0:
            return zero, None
        parts = {name: float(v) / tot for name, v in zip(self.names, sq)}
        bend = parts["flexural 1"] + parts["flexural 2"] + parts["torsional"]
        if not bend > 0.0:
            return parts, "axial"
        share = parts["torsional"] / bend
        offset = math.hypot(self.shear_centre[0] - self.centroid[0],
                            self.shear_centre[1] - self.centroid[1])
        if share >= 1.0 - TORSION_SHARE and offset <= 1e-3 * self.geo.extent:
            name = "torsional"   # a shear centre off the centroid couples flexure in
        elif share > TORSION_SHARE:
            name = "flexural-torsional"
        elif parts["flexural 1"] >= parts["flexural 2"]:
            name = "flexural about the major axis"
        else:
            name = "flexural about the minor axis"
        return parts, name


# sekcja.classify is the function; its decomposition goes with it
classify.decompose = decompose
