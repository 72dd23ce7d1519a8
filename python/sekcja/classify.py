"""Which kind of buckling a mode is: local, distortional or global.

    >>> import sekcja
    >>> s = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    >>> c = sekcja.classify(sekcja.buckle(s, length=600))
    >>> c.label, c.fractions

The criterion works from the mode's displacement of the cross-section in its
own plane (the transverse in-plane displacement and the deflection of every
plate; the longitudinal warping displacement is left out):

1. The nodes are the fold lines: the lines where plates meet at an angle (two
   plates meeting in a straight line, a free edge and a plane of symmetry are
   not nodes); three or more plates meeting make a node whatever their angles.
   A node moves as the plates meeting there move.
2. The fold lines' motion: the nodes' motion carried into the plates as if
   they stayed straight; across a plate between two nodes it varies linearly
   from one to the other, a plate with one node (a lip, a flange with a free
   edge) moves with that node, a plate with none does not move.
3. Global: the rigid-body part of the fold lines' motion, two translations
   and a rotation in the plane of the section, by least squares over the
   centre line (weighted like the norms below, so that the global and the
   distortional parts are orthogonal).
4. Distortional: the rest of the fold lines' motion.
5. Local: what remains of the mode, the bending of the plates with the fold
   lines in place.

A fit of the rigid-body motion to the nodes alone would let the global and
the distortional parts cancel each other along a plate: a lipped channel
whose two flanges sway the same way (its antisymmetric distortional mode)
looks at its four nodes like a translation of half that sway, and was called
global.

Each part is measured by its mean square over the centre line (each point
weighted by the length of centre line it stands for); the fractions are the
three mean squares over their sum.  The label is:

- "global" when the global fraction is at least GLOBAL (0.5): the section
  mostly moves as a rigid body;
- otherwise "distortional" when the distortional fraction is at least
  DISTORTIONAL (0.25): the fold lines move relative to each other by a good
  part of the motion (a distortional mode also bends the plates between the
  fold lines, the web of a lipped channel above all, so its local fraction
  can be as large as its distortional one);
- otherwise the larger of "global" and "local".

A section without fold lines (a single plate, a cylinder of curved panels) is
local in every mode.  A chain cut at planes of symmetry (a half box) is
classified as modelled: its motion as a whole is that of the half.
"""

import math
import threading
from typing import Dict, NamedTuple

import numpy as np

__all__ = ["classify", "Classification", "LABELS", "GLOBAL", "DISTORTIONAL"]

LABELS = ("local", "distortional", "global")

#: Global fraction from which a mode is global.
GLOBAL = 0.5
#: Distortional fraction from which a mode that is not global is distortional.
DISTORTIONAL = 0.25

# Two plate ends are at one node when their points lie closer than this
# fraction of the section's extent; two plates meeting there are in line
# (no fold) when their directions differ by less than this angle.
_SAME_POINT = 1e-6
_IN_LINE_DEG = 1.0


class Classification(NamedTuple):
    """The label of a mode and the fractions behind it (they add up to 1)."""
    label: str
    fractions: Dict[str, float]


def classify(result) -> Classification:
    """Labels the buckling mode of `result` (of sekcja.buckle) "local",
    "distortional" or "global"; see the module's docstring for the criterion
    and the thresholds.  Raises ValueError when the result has no mode."""
    if getattr(result, "mode", None) is None:
        raise ValueError("the analysis stopped before the buckling mode was found: nothing to classify")
    return _frame(result).classify(result)


# The frames of the last few sections classified: a signature curve
# classifies many modes of one section, from several threads.
_FRAMES = {}
_FRAMES_KEPT = 8
_FRAMES_LOCK = threading.Lock()


def _frame(result):
    key = id(result.section)
    with _FRAMES_LOCK:
        hit = _FRAMES.get(key)
    if hit is not None and hit[0] is result.section:
        return hit[1]
    frame = _Frame(result)
    with _FRAMES_LOCK:
        while len(_FRAMES) >= _FRAMES_KEPT:
            _FRAMES.pop(next(iter(_FRAMES)))
        _FRAMES[key] = (result.section, frame)
    return frame


class _Frame:
    """The decomposition of one section's in-plane displacements, as two
    linear maps of the displacements at all points (x components, then y):
    to the global part and to the distortional part."""

    def __init__(self, result):
        from types import SimpleNamespace
        from .plot import section_geometry
        # The points and, at each, where a unit transverse in-plane
        # displacement (v) and a unit deflection (w) move it: the drawing's
        # geometry of a mode that is all v, then all w.
        unit = []
        for comp in (1, 4):
            mode = []
            for pm in result.mode:
                states = np.zeros_like(np.asarray(pm.states, dtype=float))
                states[comp] = 1.0
                mode.append(SimpleNamespace(eta=pm.eta, states=states))
            unit.append(section_geometry(SimpleNamespace(section=result.section, mode=mode)))
        geo = [(x, y) for x, y, _, _ in unit[0]]
        self.tangent = (np.concatenate([g[2] for g in unit[0]]), np.concatenate([g[3] for g in unit[0]]))
        self.normal = (np.concatenate([g[2] for g in unit[1]]), np.concatenate([g[3] for g in unit[1]]))
        self.weights = np.concatenate([_weights(x, y) for x, y in geo])
        self.global_map, self.distortional_map = _maps(geo, self.weights)

    def classify(self, result) -> Classification:
        v = np.concatenate([np.asarray(pm.states[1], dtype=float) for pm in result.mode])
        w = np.concatenate([np.asarray(pm.states[4], dtype=float) for pm in result.mode])
        d = np.concatenate([v * self.tangent[0] + w * self.normal[0],
                            v * self.tangent[1] + w * self.normal[1]])
        g = self.global_map @ d
        dist = self.distortional_map @ d
        parts = {"global": g, "distortional": dist, "local": d - g - dist}
        n = len(self.weights)
        sq = {k: float(np.dot(self.weights, u[:n] ** 2 + u[n:] ** 2)) for k, u in parts.items()}
        total = sum(sq.values())
        if not total > 0.0:
            raise ValueError("the mode does not move the cross-section in its plane: nothing to classify")
        return _label({k: sq[k] / total for k in LABELS})


def _label(fractions) -> Classification:
    g, d = fractions["global"], fractions["distortional"]
    if g >= GLOBAL:
        label = "global"
    elif d >= DISTORTIONAL:
        label = "distortional"
    else:
        label = "global" if g > fractions["local"] else "local"
    return Classification(label, fractions)


def _maps(geo, weights):
    """(global map, distortional map) of the points geo = [(x, y) per plate]
    with the weights of the norms: matrices that take the displacements at
    all points (all x components, then all y components) to the global and
    the distortional parts."""
    xs = np.concatenate([x for x, _ in geo])
    ys = np.concatenate([y for _, y in geo])
    n = len(xs)
    extent = max(float(np.ptp(xs)), float(np.ptp(ys)), 1e-300)
    first = np.cumsum([0] + [len(x) for x, _ in geo])

    # plate ends (plate, 0 start / -1 end) grouped into points of the section
    groups = []
    for k, (x, y) in enumerate(geo):
        for end in (0, -1):
            p = np.array([x[end], y[end]])
            for grp in groups:
                if np.hypot(*(grp["at"] - p)) <= _SAME_POINT * extent:
                    grp["ends"].append((k, end))
                    break
            else:
                groups.append({"at": p, "ends": [(k, end)]})
    groups = [grp for grp in groups if _fold(geo, grp["ends"])]
    m = len(groups)
    # node motion: the mean of the plate ends there (an m x n averaging map)
    average = np.zeros((m, n))
    node_of = {}
    for i, grp in enumerate(groups):
        for k, end in grp["ends"]:
            node_of[(k, end)] = i
            average[i, first[k] + (0 if end == 0 else len(geo[k][0]) - 1)] += 1.0 / len(grp["ends"])

    # the fold lines' motion carried into the plates as if they stayed
    # straight: linear between two nodes, the node's own where a plate has one
    spread = np.zeros((n, m))
    for k, (x, y) in enumerate(geo):
        a, b = node_of.get((k, 0)), node_of.get((k, -1))
        rows = slice(first[k], first[k + 1])
        if a is not None and b is not None:
            s = np.concatenate([[0.0], np.cumsum(np.hypot(np.diff(x), np.diff(y)))])
            f = s / s[-1] if s[-1] > 0.0 else np.zeros_like(s)
            spread[rows, a] += 1.0 - f
            spread[rows, b] += f
        elif a is not None or b is not None:
            spread[rows, a if a is not None else b] = 1.0
    fold = np.zeros((2 * n, 2 * n))
    fold[:n, :n] = spread @ average
    fold[n:, n:] = spread @ average

    # its rigid-body part: the least-squares fit, weighted like the norms,
    # of ux = a - theta (y - yc), uy = b + theta (x - xc) over the centre line
    w = np.concatenate([weights, weights])
    c = (np.dot(weights, xs) / np.sum(weights), np.dot(weights, ys) / np.sum(weights))
    rigid = np.zeros((2 * n, 3))
    rigid[:n, 0] = 1.0
    rigid[:n, 2] = -(ys - c[1])
    rigid[n:, 1] = 1.0
    rigid[n:, 2] = xs - c[0]
    project = rigid @ np.linalg.pinv(rigid.T @ (w[:, None] * rigid)) @ (rigid.T * w)
    global_map = project @ fold
    return global_map, fold - global_map


def _weights(x, y):
    """Trapezoidal weights: the length of centre line each point stands for."""
    seg = np.hypot(np.diff(x), np.diff(y))
    w = np.zeros_like(x)
    w[:-1] += 0.5 * seg
    w[1:] += 0.5 * seg
    return w


def _direction(geo, k, end):
    """Unit direction of plate k at its end `end`, pointing into the plate."""
    x, y = geo[k][0], geo[k][1]
    i, j = (0, 1) if end == 0 else (-1, -2)
    d = np.array([x[j] - x[i], y[j] - y[i]])
    return d / np.hypot(*d)


def _fold(geo, ends) -> bool:
    """A fold line: two plates meeting at an angle, or three and more."""
    if len(ends) < 2:
        return False
    if len(ends) > 2:
        return True
    a, b = (_direction(geo, k, e) for k, e in ends)
    # in line: the two directions into the plates point opposite ways
    return float(np.dot(a, b)) > -math.cos(math.radians(_IN_LINE_DEG))
