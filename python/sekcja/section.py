"""Any thin-walled section: an open chain of flat or curved laminated plates.

    >>> import sekcja
    >>> s = sekcja.sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    >>> r = sekcja.buckle(s, length=120)
    >>> r.critical_stress, r.half_waves

Conventions:

- The chain runs from its start edge to its end edge, plate after plate.  In
  each plate the width coordinate runs the same way; the fractions 0 and 1 of
  the width are the plate's start and end edges.
- ``angles[p]`` is the turn, in degrees, from the direction of plate p to that
  of plate p+1, positive counter-clockwise.  A positive ``radius`` curves a
  plate the same way (the centre of curvature lies to the left of the
  direction of travel), so a chain of curved plates with positive radii and
  zero angles, like a chain of flat plates with positive angles, turns
  counter-clockwise.  Mirroring a section negates every angle and radius and
  reverses every layer stack.
- A plate's ``stress`` is relative (positive in compression) and scales with
  the load parameter.  It sets the plate's longitudinal pre-buckling strain:
  plates of different moduli at the same ``stress`` are strained alike (as
  plane sections of a composite member are) and stressed in proportion to
  their moduli; with one material it is the relative stress as well.  The
  critical load is reported as the pre-buckling strain at relative ``stress``
  1 (``strain``) and, for isotropic sections, as the stress E * strain of the
  reference plate (``critical_stress``).  Only the modelled ``part`` of a
  plate counts, for the check that something is compressed as for the
  analysis.
- Every value is taken in single precision, as the analysis keeps it.

Bad input raises ValueError naming the plate (``plates[i]``, counted from 0 like
the Python list) and the field.
"""

import math
from dataclasses import dataclass, field
from typing import Optional, Sequence, Tuple

import numpy as np

from . import _sekcja
from ._convert import f32 as _f32, half_waves as _half_waves, number as _number, whole as _whole
from ._results import BucklingResult, buckling_result, signature_result

__all__ = ["Layer", "Plate", "Section", "BucklingResult", "buckle", "signature", "count_below", "EDGES",
           "DEFAULT_STEPS", "MAX_PLATES", "MAX_LAYERS", "MAX_POINTS", "MAX_STEPS"]

#: Edge conditions at the two ends of the chain, in the order of their codes 1..8.
EDGES = ("antisymmetry", "symmetry", "free", "simple", "simple-held", "clamped",
         "clamped-held", "clamped-fixed")

#: The capacities of the analysis: plates in a chain, layers in a plate,
#: integration points in the section, steps across one plate.
MAX_PLATES = _sekcja.MAX_PLATES
MAX_LAYERS = _sekcja.MAX_LAYERS
MAX_POINTS = _sekcja.MAX_POINTS
MAX_STEPS = _sekcja.MAX_STEPS

#: Integration steps across the widest plate when Plate(steps=None), and the
#: fewest across any plate: see default_steps.
DEFAULT_STEPS = 20
MIN_STEPS = 4

# Search window of the critical load, in units of the reference strain:
# (start, end, step, tolerance), as the console program searches.
_WINDOW = (0.0, 1.0e5, 0.2, 1.0e-12)


def _pair(where, name, v) -> Tuple[float, float]:
    try:
        a, b = v
    except (TypeError, ValueError):
        raise ValueError(f"{where}: {name} = {v!r} must be a pair of numbers") from None
    return _number(where, name, a), _number(where, name, b)


@dataclass(frozen=True)
class Layer:
    """One orthotropic layer of a laminated plate.

    Parameters
    ----------
    thickness : float
        The layer's thickness.
    E1, E2 : float
        Moduli along and across the fibres.
    nu12 : float
        Major Poisson's ratio.
    G12 : float
        In-plane shear modulus.
    angle : float, optional
        Fibre angle in degrees from the column axis.
    """
    thickness: float
    E1: float
    E2: float
    nu12: float
    G12: float
    angle: float = 0.0


@dataclass(frozen=True)
class Plate:
    """One plate of a section.

    Parameters
    ----------
    width, thickness : float
        The whole plate (its centre-line width), even when only a part of it
        is modelled.  Between nodes the width may be None: the nodes give it.
    stress : (float, float), optional
        Relative pre-buckling stress (positive in compression) at the plate's
        start and end edges, linear across the width; strictly the relative
        longitudinal strain, the same thing within one material.
    E, nu : float, optional
        Modulus and Poisson's ratio of an isotropic plate (default: the
        section's).
    layers : sequence of Layer, optional
        The laminate, from one face to the other; it replaces E and nu, and the
        layer thicknesses must add up to the plate thickness.
    radius : float, optional
        Radius of a plate curved across its width; positive turns the way a
        positive junction angle does, 0 flat.
    steps : int, optional
        Integration steps across the modelled part, even, 2 to `MAX_STEPS`
        (40), and at most `MAX_POINTS` (501) points (steps + 1 per plate) in
        the section.  They place the points of the mode; the critical load is
        found on a stiffness that chooses its own steps (within about 1e-6
        whatever steps are given).  Default: 20 across the widest modelled part
        and steps of at most the same length across the others (at least 4;
        see `default_steps`).  A curved plate takes at least one step per
        0.9 sqrt(radius * thickness) of its width; when that makes more than
        `MAX_STEPS`, it is analysed as several plates of at most `MAX_STEPS`
        steps, each modelling an equal share of its part, joined at 0 degrees
        (its mode still comes back as one plate's); in a closed or branched
        section the pieces are arcs between new nodes on it.
    part : (float, float), optional
        The modelled interval (start, end) as fractions of the width; a half
        flange cut at its centre line is (0, 0.5).
    """
    width: float
    thickness: float
    stress: Tuple[float, float] = (1.0, 1.0)
    E: Optional[float] = None
    nu: Optional[float] = None
    layers: Optional[Tuple[Layer, ...]] = None
    radius: float = 0.0
    steps: Optional[int] = None
    part: Tuple[float, float] = (0.0, 1.0)

    def __post_init__(self):
        if _is_seq(self.layers):
            object.__setattr__(self, "layers", tuple(self.layers))
        object.__setattr__(self, "stress", tuple(self.stress) if _is_seq(self.stress) else self.stress)
        object.__setattr__(self, "part", tuple(self.part) if _is_seq(self.part) else self.part)

    @property
    def isotropic(self) -> bool:
        return self.layers is None


def _is_seq(v) -> bool:
    return isinstance(v, Sequence) and not isinstance(v, str) or isinstance(v, np.ndarray)


def _edge(name, which) -> int:
    if isinstance(name, str) and name in EDGES:
        return EDGES.index(name) + 1
    raise ValueError(f"{which} = {name!r} must be one of {', '.join(EDGES)}")


@dataclass(frozen=True)
class Section:
    """An open chain of plates.

    Parameters
    ----------
    plates : sequence of Plate
        The plates from the start edge to the end edge (1 to 20).
    angles : sequence of float
        The turn in degrees from plate p to plate p+1, counter-clockwise
        positive (``len(plates) - 1`` values).
    start, end : str
        Edge conditions at the start of the first plate and the end of the
        last (names in `EDGES`).
    E, nu : float, optional
        Modulus and Poisson's ratio of the isotropic plates that give none.
    reference : int, optional
        Index (from 0) of the plate whose buckling strain with a buckling
        coefficient of 1, pi^2 (t/b)^2 / (12 (1 - nu12 nu21)), is the unit of
        the load parameter; the default is the most slender plate (largest
        width/thickness).

    Raises
    ------
    ValueError
        On invalid input, naming the plate, layer, junction and field in its
        text and as its attributes.

    See Also
    --------
    Section.from_nodes : a section of plates between nodes, open or closed,
        branched or not.
    """
    plates: Tuple[Plate, ...]
    angles: Tuple[float, ...] = ()
    start: str = "free"
    end: str = "free"
    E: Optional[float] = None
    nu: Optional[float] = None
    reference: Optional[int] = None
    # The section between nodes (see from_nodes): the points of the centre
    # line, the two nodes of each plate (in the order of `plates`, from its
    # start edge to its end edge) and the edge condition of each node that
    # ends one plate.  A branched or closed section has angles, start and
    # end None; a chain has both descriptions, or no nodes.
    nodes: Optional[Tuple[Tuple[float, float], ...]] = None
    connectivity: Optional[Tuple[Tuple[int, int], ...]] = None
    node_edges: Optional[dict] = field(default=None, hash=False)
    # The load by beam theory of a section from from_nodes: the relative
    # stress s0 + kx x + ky y at a point (x, y) of the centre line, and the
    # plates that carry it, (s0, kx, ky, plate indices).  A curved plate
    # among them is analysed in pieces until its stress follows it (see
    # topology.pieces).
    beam_load: Optional[tuple] = None

    def __post_init__(self):
        if isinstance(self.plates, Plate) or not _is_seq(self.plates):
            raise ValueError("plates must be a sequence of Plate")
        plates = tuple(self.plates)
        for i, p in enumerate(plates):
            if not isinstance(p, Plate):
                raise ValueError(f"plates[{i}] = {p!r} must be a Plate")
        object.__setattr__(self, "plates", plates)
        if self.angles is not None:
            if not _is_seq(self.angles):
                raise ValueError(f"angles = {self.angles!r} must be a sequence of numbers")
            object.__setattr__(self, "angles", tuple(_number(f"angles[{j}]", "angle", a)
                                                     for j, a in enumerate(self.angles)))
            _edge(self.start, "start")
            _edge(self.end, "end")
        ref = self.reference
        if ref is None:
            ref = max(range(len(plates)), key=lambda i: _slenderness(plates[i]), default=0)
        object.__setattr__(self, "reference", _whole("", "reference", ref))
        if self.angles is None:  # branched or closed
            from .topology import check
            check(self)
            _sekcja.check_section(_raw(self, 1.0, (1, 1, 1), _WINDOW)[0])
            return
        # Everything else the analysis checks; a length of 1 stands in here.
        # The plates as given first, so a fault names the plate; then the
        # plates as analysed, cut where a curved plate needs more steps.
        whole, _ = _raw(self, 1.0, (1, 1, 1), _WINDOW, split=False)
        _sekcja.check_section(whole)
        cuts = _cuts(self)
        if cuts:
            _sekcja.check_cuts(whole, cuts)
            _sekcja.check_section(_raw(self, 1.0, (1, 1, 1), _WINDOW)[0])

    @classmethod
    def from_nodes(cls, nodes, plates, *, E=None, nu=None, load="compression", edges=None,
                   reference=None) -> "Section":
        """A section of plates between nodes: open or closed, branched or not.

        Parameters
        ----------
        nodes : sequence of (float, float)
            The points (x, y) of the centre line, y upwards.
        plates : sequence
            ``(i, j, thickness)`` or ``(i, j, Plate)`` per plate, from node i to
            node j (indices from 0).  A Plate's width is None (taken from the
            nodes) or their distance (within ``topology.WIDTH_TOLERANCE``, 1e-4 of
            it; the nodes' distance is taken); its part is (0, 1).  A curved
            plate's radius bends it along the shorter arc between its nodes,
            turning counter-clockwise from i to j when positive; its width is the
            arc.
        E, nu : float, optional
            As for `Section`.
        load : str or dict, optional
            ``"compression"`` (1 everywhere); ``"bending"`` about the horizontal
            centroidal axis, the highest node at 1; ``"bending-y"`` about the
            vertical one, the node farthest right at 1; or a mapping
            ``{"P": ..., "Mx": ..., "My": ...}`` (missing ones 0) of thin-walled
            beam theory about the centroid (P compressing, Mx compressing the top,
            My the right side; Ixy coupling included), scaled so that the largest
            compression on the centre line is 1 (inside an arc where the arc
            is the extreme fibre).  A flat plate's stress is linear between its
            nodes' values.  Across an arc beam theory's stress is not linear in
            the arc length: the section keeps the load (`beam_load`), and a
            curved plate under it is analysed as pieces joined at 0 degrees,
            each linear between the exact stresses at its ends, until none is
            off by more than ``topology.STRESS_TOLERANCE`` (0.005), as far as
            MAX_PLATES analysed plates allow; its `stress` holds its nodes'
            values.  A Plate whose stress is not the default (1, 1) keeps its
            own.
        edges : dict, optional
            ``{node: edge name}`` for nodes that end one plate (default
            ``"free"``); a node shared by plates is a rigid junction.
        reference : int, optional
            As for `Section`: an index of `plates`.

        Returns
        -------
        Section
            An open unbranched section comes back as the chain of its plates
            (plates in order along the chain from the free end of ``plates[0]``, or
            else from the lower-numbered end, each described from the node it is
            entered at; `connectivity` names the nodes of each), which analyses
            exactly as ``Section(plates, angles, ...)`` of the same chain.  Any
            other section keeps `plates` in the order given, and has angles, start
            and end None.

        Raises
        ------
        ValueError
            Naming the node (``nodes[k]``) or plate (``plates[k]``), counted from
            0, and the field, in its text and as its attributes node, plate and
            field: a node index out of range, a plate of zero length, two plates
            on the same two nodes, a radius too small for its nodes, a section in
            more than one piece (or a node on no plate), an edge condition at a
            node shared by plates, a width that disagrees with the nodes, a load
            that compresses nothing, and everything `Section` checks of a plate (at
            most 20 plates and 501 integration points in all).  The compiled
            module checks the nodes and plates, before the chain is formed, as it
            checks the section.
        """
        from .topology import from_nodes
        return from_nodes(cls, nodes, plates, E=E, nu=nu, load=load, edges=edges,
                          reference=reference)

    def mirrored(self) -> "Section":
        """The mirror image: every angle and radius negated (and every node's
        x, for a section between nodes), and every layer stack reversed (the
        faces of each plate change sides; the fibre angles, measured in the
        plate from the column axis, stay)."""
        from dataclasses import replace
        kw = {}
        if self.angles is not None:
            kw["angles"] = tuple(-a for a in self.angles)
        if self.nodes is not None:
            kw["nodes"] = tuple((-x, y) for x, y in self.nodes)
        if self.beam_load is not None:
            s0, kx, ky, loaded = self.beam_load
            kw["beam_load"] = (s0, -kx, ky, loaded)
        return replace(self, plates=tuple(replace(p, radius=-p.radius,
                                                  layers=None if p.layers is None else p.layers[::-1])
                                          for p in self.plates), **kw)


def _slenderness(p: Plate) -> float:
    try:
        r = float(p.width) / float(p.thickness)
    except (TypeError, ValueError, ZeroDivisionError):
        return -math.inf
    return r if math.isfinite(r) else -math.inf


def _plate_layers(s: Section, i: int, p: Plate):
    where = f"plates[{i}]"
    if p.layers is not None:
        if not isinstance(p.layers, tuple):
            raise ValueError(f"{where}: layers = {p.layers!r} must be a sequence of Layer")
        if p.E is not None or p.nu is not None:
            raise ValueError(f"{where}: give either E and nu or layers, not both")
        out = []
        for k, l in enumerate(p.layers):
            lw = f"{where}.layers[{k}]"
            if not isinstance(l, Layer):
                raise ValueError(f"{lw} = {l!r} must be a Layer")
            out.append(tuple(_f32(_number(lw, n, getattr(l, n)))
                             for n in ("thickness", "E1", "E2", "nu12", "G12", "angle")))
        return out
    E = p.E if p.E is not None else s.E
    nu = p.nu if p.nu is not None else s.nu
    if E is None:
        raise ValueError(f"{where}: E is missing: give it to the plate or to the section")
    if nu is None:
        raise ValueError(f"{where}: nu is missing: give it to the plate or to the section")
    # the compiled module checks E and nu, naming the plate
    return [tuple(_sekcja.isotropic_layer(i, _f32(_number(where, "thickness", p.thickness)),
                                          _f32(_number(where, "E", E)), _f32(_number(where, "nu", nu))))]


def default_steps(plates) -> list:
    """Integration steps of each plate when Plate(steps=None): the widest
    modelled part gets DEFAULT_STEPS, the others an even number of steps of at
    most the same length (at least MIN_STEPS); a curved plate also steps of at
    most 0.9 sqrt(radius * thickness).  A plate that needs more than MAX_STEPS
    is cut into as many plates of at most MAX_STEPS, joined at 0 degrees,
    when it is analysed (see Plate.steps).

    The march integrates across each flat plate with a fourth-order rule
    whose error goes with the fourth power of the step length over the
    half-wavelength, whatever the plate: equal step lengths spend the points
    where they buy accuracy (a lip needs fewer than a web).  A curved
    plate's steps are exact maps of each step's system, but the count of
    buckling loads needs them narrower than the half-wavelength of a shell's
    own buckle across it, about 1.7 sqrt(radius * thickness) (a sub-strip
    clamped at both edges must not buckle below the trial load): a quarter
    cylinder of radius 300 t in one panel gives the same load at 16 to 40
    steps and none at 12.  The engine holds at most MAX_STEPS steps a plate,
    hence the cut of a wider arc."""
    widths, curved = [], []
    for p in plates:
        try:
            widths.append(abs(float(p.part[1]) - float(p.part[0])) * float(p.width))
            curved.append(math.sqrt(abs(float(p.radius)) * float(p.thickness)))
        except (TypeError, ValueError, IndexError):
            widths.append(math.nan)
            curved.append(0.0)
    finite = [w for w in widths if math.isfinite(w) and w > 0.0]
    widest = max(finite, default=0.0)
    out = []
    for w, c in zip(widths, curved):
        if not (math.isfinite(w) and w > 0.0 and widest > 0.0):
            out.append(DEFAULT_STEPS)
            continue
        n = max(MIN_STEPS, math.ceil(DEFAULT_STEPS * w / widest - 1e-9))
        if math.isfinite(c) and c > 0.0:
            n = max(n, math.ceil(w / (0.9 * c)))
        out.append(n + n % 2)
    return out


def _cuts(s: Section):
    """[(plate, steps it needs)] of the plates of a chain that are cut when
    analysed: those whose default steps exceed MAX_STEPS (see Plate.steps)."""
    if s.angles is None or len(s.angles) != len(s.plates) - 1:
        return []  # no cut (a chain whose angles do not match is refused whole)
    return [(i, float(n)) for i, (p, n) in enumerate(zip(s.plates, default_steps(s.plates)))
            if p.steps is None and n > MAX_STEPS]


class _Owners(list):
    """For each analysed plate the index of the section's plate it models;
    `unit` is the reference strain of the section over that of the analysed
    reference plate (1 unless the reference plate is cut into narrower
    plates between nodes); `spans` {analysed plate: ((start, end) as
    fractions of its plate's width, that width)} for those narrower plates."""
    unit = 1.0
    spans = {}


def _analysed_cuts(s: Section):
    """topology.pieces for the section (empty when its plates do not check)."""
    from .topology import pieces
    try:
        return pieces(s, default_steps(s.plates), MAX_PLATES, MAX_POINTS)
    except (TypeError, ValueError, ArithmeticError):
        return {}  # left for the checks to name


def _raw(s: Section, length, half_waves, window, split=True):
    """The tuple the compiled module takes (see python/bind_section.cpp), and
    for each of its plates the index of the plate of `s` it models.

    With `split`, a plate whose default steps exceed MAX_STEPS is handed over
    as several plates, each the same plate with an equal share of its
    modelled part, joined at 0 degrees: the whole width, stress and radius
    of every piece are the plate's, so the pieces model it exactly as one
    plate with all the steps would.  A curved plate loaded by beam theory
    (from_nodes) is cut further until each piece's stress, linear between the
    exact stresses at its ends, is within topology.STRESS_TOLERANCE (see
    topology.pieces); each piece's stress is handed over as the line through
    them across the whole width.  Without `split` such a plate takes
    MAX_STEPS (for the checks of the plate's own values)."""
    if s.angles is None:
        return _raw_topology(s, length, half_waves, window)
    plates, owners, angles = [], _Owners(), []
    defaults = default_steps(s.plates)
    given = [_f32(_number(f"angles[{j}]", "angle", a)) for j, a in enumerate(s.angles)]
    cut = dict(_cuts(s)) if split else {}
    split = split and len(given) == len(s.plates) - 1
    finer = _analysed_cuts(s) if split else {}
    for i, p in enumerate(s.plates):
        where = f"plates[{i}]"
        layers = _plate_layers(s, i, p)
        sig1, sig2 = _pair(where, "stress", p.stress)
        eta1, eta2 = _pair(where, "part", p.part)
        radius = _number(where, "radius", p.radius)
        width = _f32(_number(where, "width", p.width))
        thickness = _f32(_number(where, "thickness", p.thickness))
        pieces, steps = 1, min(defaults[i], MAX_STEPS)
        stresses = None
        if p.steps is not None:
            steps = _whole(where, "steps", p.steps)
        elif i in finer and (eta1, eta2) == (0.0, 1.0) and finer[i][0] > (cut[i] if i in cut else 1):
            pieces, steps, stresses, _ = finer[i]
        elif i in cut:
            # the compiled module checks the cut (check_cuts) and says how
            pieces, steps = _sekcja.plate_cut(cut[i])
        # The junctions turn the chain towards positive deflection, and the
        # plate-strip equations take the transverse strain as dv/dy - w/R,
        # the deflection positive towards the centre of curvature: a positive
        # radius there turns the plate the way a positive angle does.
        for j in range(pieces):
            if plates and split:
                angles.append(0.0 if j else given[i - 1])
            ends = [eta1 if k == 0 else eta2 if k == pieces else eta1 + (eta2 - eta1) * k / pieces
                    for k in (j, j + 1)]
            s1, s2 = sig1, sig2
            if stresses is not None:
                # the line through the piece's end stresses, across the whole width
                va, vb = stresses[j]
                slope = (vb - va) / (ends[1] - ends[0])
                s1 = va - slope * ends[0]
                s2 = s1 + slope
            plates.append((width, thickness, layers, _f32(radius), steps, _f32(ends[0]), _f32(ends[1]),
                           _f32(s1), _f32(s2)))
            owners.append(i)
    if not split:
        angles = given
    # out of range, the reference is left for the check to refuse
    reference = owners.index(s.reference) if s.reference in owners else s.reference
    raw = (_f32(length), plates, angles, _edge(s.start, "start"), _edge(s.end, "end"), reference,
           half_waves, window)
    return raw, owners


def _raw_topology(s: Section, length, half_waves, window):
    """_raw of a branched or closed section: the nodes, the nodes of each
    plate and the edge conditions carry the junctions and the edges.  A
    curved plate that needs more than MAX_STEPS steps, or whose beam-theory
    stress departs from linear (see _raw), is analysed as arcs between new
    nodes on it, each of its own width, joined at 0 degrees.  Cutting the
    reference plate narrows the analysed reference: the window is handed over
    in its units, and owners.unit converts back."""
    from .topology import _agrees, _f32_point, _width
    plates, owners = [], _Owners()
    nodes = [tuple(v) for v in s.nodes]
    connectivity = []
    defaults = default_steps(s.plates)
    finer = _analysed_cuts(s)
    reference = s.reference
    for i, p in enumerate(s.plates):
        where = f"plates[{i}]"
        sig1, sig2 = _pair(where, "stress", p.stress)
        eta1, eta2 = _pair(where, "part", p.part)
        steps = _whole(where, "steps", p.steps) if p.steps is not None else min(defaults[i], MAX_STEPS)
        width = _f32(_number(where, "width", p.width))
        thickness = _f32(_number(where, "thickness", p.thickness))
        radius = _f32(_number(where, "radius", p.radius))
        layers = _plate_layers(s, i, p)
        if _agrees(s.nodes, s.connectivity[i], p.width, p.radius):
            # the width of the single-precision nodes the module checks it against
            a, b = s.connectivity[i]
            width = _f32(_width(_f32_point(s.nodes[a]), _f32_point(s.nodes[b]), float(p.radius)))
        if i == s.reference:
            reference = len(plates)
        if i not in finer or finer[i][3] is None:
            plates.append((width, thickness, layers, radius, steps, _f32(eta1), _f32(eta2), _f32(sig1), _f32(sig2)))
            connectivity.append(tuple(s.connectivity[i]))
            owners.append(i)
            continue
        n, steps, stresses, points = finer[i]
        ends = [s.connectivity[i][0]] + list(range(len(nodes), len(nodes) + n - 1)) + [s.connectivity[i][1]]
        nodes.extend(points[1:-1])
        for j in range(n):
            a, b = ends[j], ends[j + 1]
            w = _width(_f32_point(nodes[a]), _f32_point(nodes[b]), float(p.radius))
            if i == s.reference and j == 0:
                owners.unit = (float(p.width) / w) ** 2
            if not owners.spans:
                owners.spans = {}  # the instance's own
            owners.spans[len(owners)] = ((j / n, (j + 1) / n), float(p.width))
            plates.append((_f32(w), thickness, layers, radius, steps, 0.0, 1.0,
                           _f32(stresses[j][0]), _f32(stresses[j][1])))
            connectivity.append((a, b))
            owners.append(i)
    if owners.unit != 1.0:
        window = tuple(_f32(v / owners.unit) for v in window[:3]) + tuple(window[3:])
    topology = (nodes, connectivity,
                {k: _edge(v, f"node_edges[{k}]") for k, v in (s.node_edges or {}).items()})
    raw = (_f32(length), plates, [], 3, 3, reference, half_waves, window, topology)
    return raw, owners


def _window(v):
    if v is None:
        return _WINDOW
    if isinstance(v, (str, bytes)) or not hasattr(v, "__len__") or len(v) not in (3, 4):
        raise ValueError(f"window = {v!r} must be (start, end, step) or (start, end, step, tolerance)")
    return tuple(_f32(_number("window", "value", x)) for x in v) + _WINDOW[len(v):]


def _length(v, name="length"):
    return _f32(_number("", name, v))


def _raw_for(section, length, half_waves, window):
    if not isinstance(section, Section):
        raise ValueError(f"section = {section!r} must be a Section")
    return _raw(section, length, _half_waves(half_waves), _window(window))


def _modes(raw_modes, owners):
    """The mode dicts of the analysed plates joined into one per plate of the
    section: the pieces of a cut plate share their end points."""
    out = []
    spans = getattr(owners, "spans", {})
    for piece, (i, m) in enumerate(zip(owners, raw_modes)):
        if piece in spans:
            # an arc between new nodes: its own width, positions across it
            (f0, f1), width = spans[piece]
            m = dict(m, width=width, eta1=f0, eta2=f1, eta=f0 + (f1 - f0) * np.asarray(m["eta"]))
        if piece and owners[piece - 1] == i:
            last = out[-1]
            last["eta"] = np.concatenate([last["eta"], m["eta"][1:]])
            last["states"] = np.concatenate([last["states"], m["states"][:, 1:]], axis=1)
            last["eta2"] = m["eta2"]
        else:
            out.append(dict(m))
    return out


def buckle(section: Section, length, half_waves=(1, 1, 1), window=None, modes=1) -> BucklingResult:
    """The critical load of a section at one length, with its mode and its
    post-buckling coefficients.

    Parameters
    ----------
    section : Section
        Any section: a chain, or plates between nodes (open, branched or
        closed).
    length : float
        The half-wavelength, in the section's length unit.
    half_waves : int or tuple of int, optional
        ``(first, last, step)``, or one whole number: the half-wave numbers
        over `length` searched for the lowest critical load.
    window : tuple of float, optional
        ``(start, end, step)`` or ``(start, end, step, tolerance)``: where the
        load parameter is searched, in units of the reference strain, and the
        refinement's tolerance (default ``(0, 1e5, 0.2, 1e-12)``).  The step is
        the grid on which roots are bracketed; it no longer decides which root
        is found.
    modes : int, optional
        1 to `MAX_MODES`: also the n lowest loads of the governing half-wave
        number (``load_parameters``, ``critical_stresses``).

    Returns
    -------
    BucklingResult
        A stopped analysis is a result (status 1, ``stop`` holding the text)
        with what was computed before the stop.  Where the count cannot be
        formed below the root, the stop says the result is not certified, and
        no root is given.

    Raises
    ------
    ValueError
        On bad input; its attributes plate, layer, junction (indexes from 0, or
        None) and field say where.

    Notes
    -----
    Each half-wave number's lowest root is bracketed by the count of buckling
    loads below a trial load (see `count_below`), so none is passed over, and
    refined on the determinant of the same stiffness, to within about 1e-6 of
    the section's root whatever steps the plates were given.  Releases the GIL
    while it runs.

    Examples
    --------
    >>> from sekcja import sections
    >>> s = sections.lipped_channel(200, 70, 20, 2, E=2.1e5, nu=0.3)
    >>> r = buckle(s, 150)
    >>> r.status, round(r.critical_stress, 1)
    (0, 106.6)
    """
    length = _length(length)
    modes = _whole("", "modes", modes)
    raw, owners = _raw_for(section, length, half_waves, window)
    r = _sekcja.buckle(raw, modes)
    if owners.unit != 1.0:  # in the units of the section's reference plate
        for key in ("load_parameter", "load_parameters", "eps0"):
            if r.get(key) is not None:
                v = np.asarray(r[key], dtype=float) * (1.0 / owners.unit if key == "eps0" else owners.unit)
                r[key] = float(v) if np.ndim(v) == 0 else tuple(v)
    if "mode" in r:
        r["mode"] = _modes(r["mode"], owners)
    return buckling_result(section, length, r)


def count_below(section: Section, length, stress=None, *, load_parameter=None, half_waves=1) -> int:
    """The number of buckling loads of a section below a trial load.

    Parameters
    ----------
    section : Section
        Any section.
    length : float
        The half-wavelength.
    stress : float, optional
        The trial critical stress (isotropic sections: E of the reference plate
        times the strain at relative stress 1).
    load_parameter : float, optional
        The trial load parameter, in units of the reference strain.  Give
        exactly one of `stress` and `load_parameter`.
    half_waves : int, optional
        The half-wave number over `length`.

    Returns
    -------
    int

    Raises
    ------
    ValueError
        On bad input, and where the load lies beyond the count's reach (a plate
        shortened towards nothing, where no strip however narrow keeps its own
        buckling loads above the load, or whose strips would take more than
        10000 steps).

    Notes
    -----
    This is the Wittrick-Williams count: the negative eigenvalues of the
    section's stiffness at that load, its steps and sub-strips chosen from each
    plate's physics at the load whatever steps the plates were given.
    """
    if (stress is None) == (load_parameter is None):
        raise ValueError("give exactly one of stress and load_parameter")
    m = _whole("", "half_waves", half_waves)
    length = _length(length)
    raw, owners = _raw_for(section, length, (m, m, 1), None)
    name = "stress" if stress is not None else "load_parameter"
    trial = _number("count_below", name, stress if stress is not None else load_parameter)
    n = _sekcja.count_below(raw, m, trial if stress is not None else trial / owners.unit, stress is not None)
    if n < 0:
        raise ValueError(f"the count is not certified at {name.replace('_', ' ')} {trial:.6g}: beyond the load "
                         "up to which the strips of every plate can be cut narrow enough to keep their own "
                         "buckling loads above it")
    return n


def signature(section: Section, lengths, half_waves=1, window=None, threads=None,
              refine=True):
    """The signature curve: the critical load at each of several lengths.

    Parameters
    ----------
    section : Section
        Any section.
    lengths : sequence of float
        The half-wavelengths.
    half_waves, window
        As for `buckle`.
    threads : int, optional
        Threads of the compiled module (one per core by default); they run
        without the GIL.
    refine : bool, optional
        Accepted for compatibility; it has no effect (each length is searched
        as `buckle` searches it, by count, so there is nothing left to search
        again).

    Returns
    -------
    SignatureResult
        Arrays ``lengths``, ``strain``, ``stress`` (None for a section with a
        laminated plate), ``load_parameter`` and ``half_waves`` (the governing
        half-wave number), one entry per length, NaN (half-wave number 0) where
        the analysis of a length stopped; ``values`` is the stress, or the
        strain of a laminated section.

    Notes
    -----
    Only the critical load is computed, neither the mode nor the post-buckling
    coefficients.  No critical load is passed over where two modes cross.
    """
    if isinstance(lengths, (str, bytes)) or np.ndim(lengths) > 1:
        raise ValueError("lengths must be a sequence of numbers")
    given = np.atleast_1d(np.asarray(lengths, dtype=object))
    values = [_length(v, f"lengths[{k}]") for k, v in enumerate(given)]
    threads = None if threads is None else _whole("", "threads", threads)
    raw, owners = _raw_for(section, values[0] if values else 1.0, half_waves, window)
    strain, stress, roots, hw = _sekcja.signature(raw, values, threads)
    roots = np.asarray(roots, dtype=float) * owners.unit
    return signature_result(section, values, strain, stress, roots, hw)
