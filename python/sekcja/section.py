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
  counter-clockwise.  Mirroring a section negates every angle and radius.
- Stresses are relative (positive in compression) and scale with the load
  parameter; the critical load is reported as the pre-buckling strain at
  relative stress 1 (``strain``) and, for isotropic sections, as the stress
  E * strain of the reference plate (``critical_stress``).
- Every value is taken in single precision, as the analysis keeps it.

Bad input raises ValueError naming the plate (``plates[i]``, counted from 0 like
the Python list) and the field.
"""

import math
import numbers
import re
from dataclasses import dataclass, field
from typing import Optional, Sequence, Tuple

import numpy as np

from . import _sekcja

__all__ = ["Layer", "Plate", "Section", "BucklingResult", "buckle", "signature", "count_below", "EDGES",
           "DEFAULT_STEPS"]

#: Edge conditions at the two ends of the chain, in the order of their codes 1..8.
EDGES = ("antisymmetry", "symmetry", "free", "simple", "simple-held", "clamped",
         "clamped-held", "clamped-fixed")

#: Integration steps across the widest plate when Plate(steps=None), and the
#: fewest across any plate: see default_steps.
DEFAULT_STEPS = 20
MIN_STEPS = 4

# Search window of the critical load, in units of the reference strain:
# (start, end, step, tolerance), as the console program searches.
_WINDOW = (0.0, 1.0e5, 0.2, 1.0e-12)
# A window is refused when its scan would take more points than this (each a
# march across the whole section): the default window has 5e5.
_MAX_SCAN_POINTS = 1_000_000


def _f32(v) -> float:
    """The single-precision value of v, as a Python float (inf beyond the range)."""
    with np.errstate(over="ignore"):
        return float(np.float32(v))


def _number(where, name, v) -> float:
    if isinstance(v, bool) or not isinstance(v, (numbers.Real, np.floating, np.integer)):
        raise ValueError(f"{where}: {name} = {v!r} must be a number")
    return float(v)


def _pair(where, name, v) -> Tuple[float, float]:
    try:
        a, b = v
    except (TypeError, ValueError):
        raise ValueError(f"{where}: {name} = {v!r} must be a pair of numbers") from None
    return _number(where, name, a), _number(where, name, b)


@dataclass(frozen=True)
class Layer:
    """One orthotropic layer: thickness, moduli along (E1) and across (E2) the
    fibres, major Poisson's ratio nu12, in-plane shear modulus G12, and the
    fibre angle in degrees from the column axis."""
    thickness: float
    E1: float
    E2: float
    nu12: float
    G12: float
    angle: float = 0.0


@dataclass(frozen=True)
class Plate:
    """One plate of the chain.

    width, thickness: the whole plate (centre-line width), even when only a
        part of it is modelled.
    stress: relative pre-buckling stress (positive in compression) at the
        plate's start and end edges, linear across the width.
    E, nu: modulus and Poisson's ratio of an isotropic plate (default: the
        section's).
    layers: the laminate, a sequence of Layer from one face to the other; it
        replaces E and nu, and the layer thicknesses must add up to the plate
        thickness.
    radius: radius of a plate curved across its width; positive turns the way
        a positive junction angle does (see the module's conventions), 0 flat.
    steps: integration steps across the modelled part, even, 2 to 40, and at
        most 501 points (steps + 1 per plate) in the section.  Default: 20
        across the widest modelled part, and steps of at most the same length
        across the others (at least 4; see default_steps).  The error of the
        critical load falls with the fourth power of the step length: at 20
        steps across the widest plate it is about 1e-5 of the converged value
        in uniform compression, 2e-4 under a steep stress gradient (a zed in
        bending).  A curved plate takes at least one step per
        0.9 sqrt(radius * thickness) of its width.
    part: the modelled interval (start, end) as fractions of the width; a half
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

    plates: the Plate objects from the start edge to the end edge (1 to 20).
    angles: the turn in degrees from plate p to plate p+1, counter-clockwise
        positive (len(plates) - 1 values).
    start, end: edge conditions at the start of the first plate and the end of
        the last (names in EDGES).
    E, nu: modulus and Poisson's ratio of the isotropic plates that give none.
    reference: index (from 0) of the plate whose buckling strain with a
        buckling coefficient of 1, pi^2 (t/b)^2 / (12 (1 - nu12 nu21)), is the
        unit of the load parameter; the default is the most slender plate
        (largest width/thickness).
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
        elif isinstance(ref, bool) or not isinstance(ref, (int, np.integer)) or not 0 <= ref < max(len(plates), 1):
            raise ValueError(f"reference = {ref!r} must be a plate index, 0 to {len(plates) - 1}")
        object.__setattr__(self, "reference", int(ref))
        if self.angles is None:  # branched or closed
            from .topology import check
            check(self)
            _check(_raw(self, 1.0, (1, 1, 1), _WINDOW))
            return
        # Everything else the analysis checks; a length of 1 stands in here.
        _check(_raw(self, 1.0, (1, 1, 1), _WINDOW))

    @classmethod
    def from_nodes(cls, nodes, plates, *, E=None, nu=None, load="compression", edges=None,
                   reference=None) -> "Section":
        """A section of plates between nodes: open or closed, branched or not.

        nodes: the points (x, y) of the centre line, y upwards.
        plates: (i, j, thickness) or (i, j, Plate) per plate, from node i to
            node j (indices from 0).  A Plate's width is None (taken from the
            nodes) or their distance (within WIDTH_TOLERANCE); its part is
            (0, 1).  A curved plate's radius bends it along the shorter arc
            between its nodes, turning counter-clockwise from i to j when
            positive; its width is the arc.
        load: "compression" (1 everywhere); "bending" about the horizontal
            centroidal axis, the highest node at 1; "bending-y" about the
            vertical one, the node farthest right at 1; or a mapping
            {"P": ..., "Mx": ..., "My": ...} (missing ones 0) of thin-walled
            beam theory about the centroid (P compressing, Mx compressing
            the top, My the right side; Ixy coupling included), scaled so
            that the largest compression at a node is 1.  The stress is
            linear across each plate between its nodes' values (on a curved
            plate too).  A Plate whose stress is not the default (1, 1)
            keeps its own.
        edges: {node: edge name} for nodes that end one plate (default
            "free"); a node shared by plates is a rigid junction.
        E, nu, reference: as for Section (reference: an index of `plates`).

        An open unbranched section comes back as the chain of its plates
        (plates in order along the chain from the free end of plates[0], or
        else from the lower-numbered end, each described from the node it
        is entered at; `connectivity` names the nodes of each), which
        analyses exactly as Section(plates, angles, ...) of the same chain.
        Any other section keeps `plates` in the order given, and has angles,
        start and end None.

        Bad input raises ValueError naming the node (nodes[k]) or plate
        (plates[k]) and the field: a node index out of range, a plate of
        zero length, two plates on the same two nodes, a section in more
        than one piece (or a node on no plate), an edge condition at a node
        shared by plates, a width that disagrees with the nodes, a load that
        compresses nothing, and everything Section checks of a plate (at
        most 20 plates and 501 integration points in all)."""
        from .topology import from_nodes
        return from_nodes(cls, nodes, plates, E=E, nu=nu, load=load, edges=edges,
                          reference=reference)

    def mirrored(self) -> "Section":
        """The mirror image: every angle and radius negated (and every node's
        x, for a section between nodes)."""
        from dataclasses import replace
        kw = {}
        if self.angles is not None:
            kw["angles"] = tuple(-a for a in self.angles)
        if self.nodes is not None:
            kw["nodes"] = tuple((-x, y) for x, y in self.nodes)
        return replace(self, plates=tuple(replace(p, radius=-p.radius) for p in self.plates), **kw)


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
    E = _number(where, "E", E)
    nu = _number(where, "nu", nu)
    if not (E > 0.0 and math.isfinite(E)):
        raise ValueError(f"{where}: E = {E!r} must be a positive finite number")
    if not (-1.0 < nu <= 0.5):
        raise ValueError(f"{where}: nu = {nu!r} must satisfy -1 < nu <= 0.5")
    return [tuple(_sekcja.isotropic_layer(_f32(_number(where, "thickness", p.thickness)),
                                          _f32(E), _f32(nu)))]


def default_steps(plates) -> list:
    """Integration steps of each plate when Plate(steps=None): the widest
    modelled part gets DEFAULT_STEPS, the others an even number of steps of at
    most the same length (at least MIN_STEPS); a curved plate also steps of at
    most 0.9 sqrt(radius * thickness) (at most 40).

    The march integrates across each plate with a fourth-order rule whose
    error goes with the fourth power of the step length over the
    half-wavelength, whatever the plate: equal step lengths spend the points
    where they buy accuracy (a lip needs fewer than a web).  Across a curved
    plate the solutions also vary on the length sqrt(radius * thickness),
    however long the half-wave: a quarter cylinder of radius 100 t in one
    panel is off by 1 % at 12 steps and by 1e-5 at 16."""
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
        out.append(min(40, n + n % 2))
    return out


def _steps(where, v, default) -> int:
    if v is None:
        return default
    if isinstance(v, bool) or not isinstance(v, (int, np.integer)):
        raise ValueError(f"{where}: steps = {v!r} must be an even whole number, 2 to 40")
    # Beyond the C++ int range it is out of 2..40 anyway.
    return int(max(min(int(v), 2**31 - 1), -2**31))


def _raw(s: Section, length, half_waves, window):
    """The tuple the compiled module takes (see python/bind_section.cpp)."""
    plates = []
    defaults = default_steps(s.plates)
    for i, p in enumerate(s.plates):
        where = f"plates[{i}]"
        layers = _plate_layers(s, i, p)
        sig1, sig2 = _pair(where, "stress", p.stress)
        eta1, eta2 = _pair(where, "part", p.part)
        radius = _number(where, "radius", p.radius)
        # The junctions turn the chain towards positive deflection, and the
        # plate-strip equations take the transverse strain as dv/dy - w/R,
        # the deflection positive towards the centre of curvature: a positive
        # radius there turns the plate the way a positive angle does.
        plates.append((_f32(_number(where, "width", p.width)), _f32(_number(where, "thickness", p.thickness)),
                       layers, _f32(radius), _steps(where, p.steps, defaults[i]),
                       _f32(eta1), _f32(eta2), _f32(sig1), _f32(sig2)))
    if s.angles is None:
        # Branched or closed: the nodes, the nodes of each plate and the
        # edge conditions carry the junctions and the edges.
        topology = (list(s.nodes), list(s.connectivity), dict(s.node_edges or {}))
        return (_f32(length), plates, [], 3, 3, s.reference + 1, half_waves, window, topology)
    return (_f32(length), plates, [_f32(a) for a in s.angles], _edge(s.start, "start"),
            _edge(s.end, "end"), s.reference + 1, half_waves, window)


_WHERE = re.compile(r"^(plate (\d+)(, layer (\d+))?|junction (\d+)|window): ")


def _python_names(message: str) -> str:
    """Names plates, layers and junctions of a message of the analysis (counted
    from 1) the way Python indexes them (from 0)."""
    m = _WHERE.match(message)
    if not m:
        return message
    if m.group(2):
        where = f"plates[{int(m.group(2)) - 1}]"
        if m.group(4):
            where += f".layers[{int(m.group(4)) - 1}]"
    elif m.group(5):
        where = f"angles[{int(m.group(5)) - 1}]"
    else:
        where = "window"
    return where + ": " + message[m.end():]


def _check(raw):
    try:
        _sekcja.check_section(raw)
    except ValueError as e:
        raise ValueError(_python_names(str(e))) from None


def _half_waves(v):
    if isinstance(v, (int, np.integer)) and not isinstance(v, bool):
        return (int(v), int(v), 1)
    try:
        hw = tuple(v)
    except TypeError:
        hw = ()
    if len(hw) != 3 or not all(isinstance(m, (int, np.integer)) and not isinstance(m, bool) for m in hw):
        raise ValueError(f"half_waves = {v!r} must be a whole number or (first, last, step)")
    first, last, step = (int(m) for m in hw)
    if not (1 <= first <= last <= 50 and step >= 1):
        raise ValueError(f"half_waves = {v!r} must satisfy 1 <= first <= last <= 50 and step >= 1")
    return first, last, min(step, 50)


def _window(v):
    if v is None:
        return _WINDOW
    try:
        w = tuple(v)
    except TypeError:
        w = ()
    if len(w) not in (3, 4):
        raise ValueError(f"window = {v!r} must be (start, end, step) or (start, end, step, tolerance)")
    w = tuple(_f32(_number("window", "value", x)) for x in w) + _WINDOW[len(w):]
    start, end, step, _ = w
    if not (math.isfinite(start) and math.isfinite(end) and 0.0 <= start < end):
        raise ValueError(f"window = {v!r}: start and end must satisfy 0 <= start < end, finite")
    if not (step > 0.0 and math.isfinite(step)):
        raise ValueError(f"window = {v!r}: step must be a positive finite number")
    return w


def _scan_end(raw) -> float:
    """Where the scan of `raw` ends: the window's end, or before it the load at
    which the most compressed fibre would be shortened by its whole length
    (the strip model means nothing beyond it), as the analysis ends it."""
    plates, ref = raw[1], raw[5]
    end = raw[7][1]
    width, thickness, layers = plates[ref - 1][:3]
    if not layers:
        return end
    _, E1, E2, nu12, _, _ = layers[0]
    eps0 = math.pi ** 2 * (thickness / width) ** 2 / (12.0 * (1.0 - nu12 * nu12 * E2 / E1))
    smax = max(max(p[7], p[8]) for p in plates)
    if eps0 > 0.0 and smax > 0.0:
        end = min(end, 1.0 / (eps0 * smax))
    return end


def _length(v, name="length"):
    if isinstance(v, bool) or not isinstance(v, (numbers.Real, np.floating, np.integer)):
        raise ValueError(f"{name} = {v!r} must be a number")
    v = float(v)
    if not (v > 0.0 and math.isfinite(_f32(v))):
        raise ValueError(f"{name} = {v!r} must be a positive finite number")
    return _f32(v)


@dataclass(frozen=True)
class BucklingResult:
    """The critical load of a section at one length, its mode and its
    post-buckling coefficients; fields a stop prevented are None."""
    section: Section
    length: float
    status: int                               # 0 complete, 1 stopped
    stop: Optional[str]                       # the stop text when stopped
    load_parameter: Optional[float] = None    # critical load in units of the reference strain
    eps0: Optional[float] = None              # the reference strain
    strain: Optional[float] = None            # pre-buckling strain at relative stress 1, at buckling
    critical_stress: Optional[float] = None   # E of the reference plate times strain; None for laminates
    half_waves: Optional[int] = None          # half-wave number of the governing mode
    searched: Tuple[Tuple[int, ...], Tuple[float, ...]] = ((), ())  # half-wave numbers and their roots (nan: none)
    mode: Optional[list] = None               # PlateMode per plate
    coefficients: Optional[object] = None     # Coefficients of the governing mode
    # the `modes` lowest buckling loads of the governing half-wave number,
    # lowest first (nan where the window holds fewer); the first entries are
    # load_parameter and critical_stress (critical_stresses: None for laminates)
    load_parameters: Tuple[float, ...] = ()
    critical_stresses: Optional[Tuple[float, ...]] = None

    @property
    def ok(self) -> bool:
        return self.status == 0

    @property
    def title(self) -> str:
        n = len(self.section.plates)
        return f"{n} plate{'s' if n != 1 else ''}, L = {self.length:.6g}"


def _raw_for(section, length, half_waves, window):
    if not isinstance(section, Section):
        raise ValueError(f"section = {section!r} must be a Section")
    raw = _raw(section, length, _half_waves(half_waves), _window(window))
    _check(raw)
    start, _, step, _ = raw[7]
    points = (_scan_end(raw) - start) / step
    if points > _MAX_SCAN_POINTS:
        raise ValueError(f"window = {window!r}: the scan would take {points:.3g} points, more than "
                         f"{_MAX_SCAN_POINTS}: take a larger step or an earlier end")
    return raw


def buckle(section: Section, length, half_waves=(1, 1, 1), window=None, modes=1) -> BucklingResult:
    """The critical load of `section` at `length`, the lowest over the
    half-wave numbers half_waves = (first, last, step) (or one whole number),
    with its mode and post-buckling coefficients.

    Each half-wave number's lowest root is bracketed by the count of buckling
    loads below a trial load (see count_below), so none is passed over, and
    refined on the characteristic function.  window = (start, end, step) or
    (start, end, step, tolerance) sets where the load parameter is searched,
    in units of the reference strain, and the refinement's tolerance (default
    (0, 1e5, 0.2, 1e-12)); the step is the grid on which roots are
    bracketed, and no longer decides which root is found.  modes = n (1 to 10)
    also gives the n lowest loads of the governing half-wave number
    (load_parameters, critical_stresses).  A stopped analysis is a result
    (status 1, stop holding the text) with what was computed before the stop;
    a refinement that does not converge is such a stop.  Raises ValueError on
    bad input.  Releases the GIL while it runs."""
    from . import Coefficients, PlateMode
    length = _length(length)
    if isinstance(modes, bool) or not isinstance(modes, (int, np.integer)) or not 1 <= modes <= 10:
        raise ValueError(f"modes = {modes!r} must be a whole number from 1 to 10")
    raw = _raw_for(section, length, half_waves, window)
    r = _sekcja.buckle(raw, int(modes))
    kw = dict(section=section, length=length, status=r["status"], stop=r["stop"])
    for key in ("load_parameter", "eps0", "strain", "critical_stress", "half_waves",
                "load_parameters", "critical_stresses"):
        if key in r:
            kw[key] = r[key]
    if "searched" in r:
        ms, roots = r["searched"]
        kw["searched"] = (tuple(ms), tuple(roots))
    if "mode" in r:
        kw["mode"] = [PlateMode(name=f"plates[{i}]", **p) for i, p in enumerate(r["mode"])]
    if "coefficients" in r:
        kw["coefficients"] = Coefficients(**r["coefficients"])
    return BucklingResult(**kw)


def count_below(section: Section, length, stress=None, *, load_parameter=None, half_waves=1) -> int:
    """The number of buckling loads of `section` at `length`, with
    `half_waves` half-waves over it, below a trial load: the critical stress
    `stress` (isotropic sections: E of the reference plate times the strain at
    relative stress 1) or the load parameter `load_parameter` (in units of the
    reference strain); give exactly one.

    This is the Wittrick-Williams count: the negative eigenvalues of the
    section's exact stiffness at that load.  Raises ValueError on bad input,
    and where the load lies beyond the count's reach (a strain of the order
    of 0.1, or a section whose integration steps are too long against its
    half-wavelength for its stiffness to be formed)."""
    if (stress is None) == (load_parameter is None):
        raise ValueError("give exactly one of stress and load_parameter")
    if isinstance(half_waves, bool) or not isinstance(half_waves, (int, np.integer)) or not 1 <= half_waves <= 50:
        raise ValueError(f"half_waves = {half_waves!r} must be a whole number from 1 to 50")
    length = _length(length)
    raw = _raw_for(section, length, (1, 1, 1), None)
    if stress is not None:
        stress = _number("count_below", "stress", stress)
        ref = raw[1][raw[5] - 1]
        layers = section.plates[section.reference].layers
        if layers is not None:
            raise ValueError("stress needs an isotropic reference plate: give load_parameter")
        _, E1, E2, nu12, _, _ = ref[2][0]
        width, thickness = ref[0], ref[1]
        f32 = np.float32
        pi = f32(4.0) * f32(math.atan(1.0))
        nu21 = f32(E2) * f32(nu12) / f32(E1)
        q = pi * f32(thickness) / f32(width)
        eps0 = (q * q) / ((f32(1.0) - f32(nu12) * nu21) * f32(12.0))
        x = stress / (float(E1) * float(eps0))
    else:
        x = _number("count_below", "load_parameter", load_parameter)
    if not (math.isfinite(x) and x >= 0.0):
        raise ValueError("the trial load must be a finite number, 0 or more")
    n = _sekcja.count_below(raw, int(half_waves), float(x))
    if n < 0:
        raise ValueError(f"the count is not guaranteed at load parameter {x:.6g}: beyond the strain up to "
                         "which every integration step is narrower than its own buckling width, or "
                         "steps too long against the half-wavelength")
    return n


def signature(section: Section, lengths, half_waves=1, window=None, threads=None,
              refine=True) -> np.ndarray:
    """The signature curve: the critical stress (the critical strain for a
    laminated section) at each of `lengths`, computed in parallel threads of
    the compiled module (one per core unless `threads` says otherwise) without
    the GIL.  Returns a float array, nan where the analysis of a length
    stopped.  Each length is searched as buckle() searches it, by count, so
    no critical load is passed over where two modes cross.  `refine` is
    accepted for compatibility and has no effect: there is nothing left to
    search again."""
    lengths = np.atleast_1d(np.asarray(lengths, dtype=float))
    if lengths.ndim != 1:
        raise ValueError("lengths must be a sequence of numbers")
    values = [_length(v, f"lengths[{k}]") for k, v in enumerate(lengths)]
    if not values:
        return np.empty(0)
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, (int, np.integer))
                                or threads < 1):
        raise ValueError(f"threads = {threads!r} must be a positive whole number")
    raw = _raw_for(section, values[0], half_waves, window)
    curve, _ = _sekcja.signature(raw, values, int(threads or 0))
    return curve
