"""The result types and their making from the compiled module's outcomes (private).

The compiled module hands every analysis back as a dict of plain values and
numpy arrays; the functions here turn it into the frozen result objects of
the package, for the box (analyse) and for any section (buckle, signature)
alike.  Results compare by value: equal when every field is, arrays element
by element (NaN equal to NaN), never raising on an array's truth value.
"""

import warnings
from dataclasses import dataclass, fields
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

#: Names of the three plates of the modelled half box.
PLATES = ("half tension flange", "web", "half compression flange")


def _same(a, b) -> bool:
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        a, b = np.asarray(a), np.asarray(b)
        if a.shape != b.shape:
            return False
        inexact = np.issubdtype(a.dtype, np.inexact) and np.issubdtype(b.dtype, np.inexact)
        return bool(np.array_equal(a, b, equal_nan=inexact))
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return type(a) is type(b) and len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) and isinstance(b, float) and a != a and b != b:
        return True
    return bool(a == b)


class _ByValue:
    """Equality field by field (see the module's docstring)."""

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return all(_same(getattr(self, f), getattr(other, f)) for f in self._compared())

    def __ne__(self, other):
        eq = self.__eq__(other)
        return eq if eq is NotImplemented else not eq

    __hash__ = None

    def _compared(self):
        return [f.name for f in fields(self)]


def _renamed(new, old):
    """A read-only alias `old` of the field `new`, warning that the name is
    deprecated."""
    def get(self):
        warnings.warn(f"{type(self).__name__}.{old} is deprecated: use {new}", DeprecationWarning,
                      stacklevel=2)
        return getattr(self, new)
    return property(get, doc=f"Deprecated name of {new}.")


@dataclass(frozen=True, eq=False)
class PlateMode(_ByValue):
    """The buckling mode across one plate.

    ``eta`` holds the positions of the points as fractions of the plate width
    (point p at ETA1 + (p-1)*|ETA2-ETA1|/KR); ``states[j]`` is component j+1
    (see COMPONENTS) at those points, the mode scaled so its largest deflection
    equals the first plate's thickness.
    """
    name: str
    width: float
    thickness: float
    eta1: float
    eta2: float
    eta: np.ndarray
    states: np.ndarray

    @property
    def deflection(self) -> np.ndarray:
        return self.states[4]


@dataclass(frozen=True, eq=False)
class Coefficients(_ByValue):
    """Post-buckling coefficients of the governing mode; stiffness_ratio is the
    method's ETA, the stiffness after buckling over the stiffness before."""
    A0: float
    A1: float
    A1111: float
    B1111: float
    A1A0: float
    A1A1111: float
    stiffness_ratio: float

    ETA = _renamed("stiffness_ratio", "ETA")


@dataclass(frozen=True, eq=False)
class LimitState(_ByValue):
    """The limit state by effective width (the first one reached)."""
    moment_ratio: float      # M/Mkr
    shortening_ratio: float  # Delta/Delta_kr
    amplitude: float         # mode amplitude X
    stress: float            # extreme-fibre stress at the limit step


class Path(NamedTuple):
    """A load-shortening path: end-shortening ratio and moment ratio, point by point."""
    shortening_ratio: np.ndarray  # Delta/Delta_kr
    moment_ratio: np.ndarray      # M/Mkr

    def __eq__(self, other):
        return isinstance(other, Path) and _same(tuple(self), tuple(other))

    def __ne__(self, other):
        return not self == other

    __hash__ = None


def _g(v: float) -> str:
    return f"{v:.6g}"


@dataclass(frozen=True, eq=False)
class Result(_ByValue):
    """Everything one analysis of a box computed; fields a stop prevented are None."""
    A: float
    B: float
    L: float
    H: float
    E: float
    NI: float
    SIGY: float
    status: int                     # 0 complete, 1 stopped
    stop: Optional[str]             # the stop text when stopped
    results: str                    # the results records (WYSK.TXT text, CR LF line ends)
    console: str                    # console messages the analysis wrote
    critical_stress: Optional[float] = None   # E * strain
    strain: Optional[float] = None            # critical strain (the method's EPSX)
    load_parameter: Optional[float] = None    # PMOD(1)
    half_waves: Optional[int] = None          # half-wave number of the governing mode
    searched: Tuple[Tuple[int, ...], Tuple[float, ...]] = ((), ())  # half-wave numbers and their load parameters (nan: no root)
    mode: Optional[List[PlateMode]] = None
    coefficients: Optional[Coefficients] = None
    Io: Optional[float] = None                # second moment of area of the full section
    Mkr: Optional[float] = None               # critical moment (also the one the mechanism is scaled by)
    My: Optional[float] = None                # yield moment
    limit_state: Optional[LimitState] = None
    elastic_path: Optional[Path] = None     # from M/Mkr = 1 to the limit state
    mechanism_path: Optional[Path] = None   # the plastic mechanism's path
    DELKR: Optional[float] = None             # critical end shortening L * strain at the limit state
    # The member's value: the lowest critical stress over 1, 2, 3, ... half-waves
    # over L, searched on while it keeps falling (up to MAX_HALF_WAVES, and not
    # below a half-wavelength of a tenth of the narrower wall); computed when
    # the range of half_waves starts at 1 with step 1.  member_capped: the
    # search ended with the stress still falling, so the member's value is
    # lower still.
    member_half_waves: Optional[int] = None
    member_critical_stress: Optional[float] = None
    member_capped: Optional[bool] = None

    epsx = _renamed("strain", "epsx")
    MKR = _renamed("Mkr", "MKR")

    @property
    def ok(self) -> bool:
        return self.status == 0

    @property
    def title(self) -> str:
        return (f"box {_g(self.A)} x {_g(self.B)} x {_g(self.H)}, L = {_g(self.L)}, "
                f"E = {_g(self.E)}, NI = {_g(self.NI)}, SIGY = {_g(self.SIGY)}")


@dataclass(frozen=True, eq=False)
class BucklingResult(_ByValue):
    """The critical load of a section at one length, its mode and its
    post-buckling coefficients; fields a stop prevented are None."""
    section: object                           # the Section analysed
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
    coefficients: Optional[Coefficients] = None  # of the governing mode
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


@dataclass(frozen=True, eq=False)
class SignatureResult(_ByValue):
    """The critical load of a section at each of several lengths, one array
    entry per length: NaN (half_waves 0) where the analysis of a length
    stopped before the critical load.  ``stress`` is None for a section with
    a laminated plate, whose strain has no single stress."""
    section: object                 # the Section analysed
    lengths: np.ndarray             # the half-wavelengths, as analysed (single precision)
    strain: np.ndarray              # pre-buckling strain at relative stress 1, at buckling
    stress: Optional[np.ndarray]    # E of the reference plate times strain; None for laminates
    load_parameter: np.ndarray      # critical load in units of the reference strain
    half_waves: np.ndarray          # half-wave number of the governing mode (0: none)

    @property
    def values(self) -> np.ndarray:
        """The stress, or the strain for a laminated section."""
        return self.strain if self.stress is None else self.stress

    def __len__(self):
        return len(self.lengths)


def _searched(raw):
    ms, roots = raw["searched"]
    return tuple(int(m) for m in ms), tuple(float(x) for x in roots)


def _common(raw, plate_name):
    """The fields the box and any section share, from an outcome dict."""
    kw = {}
    for key in ("status", "stop", "critical_stress", "strain", "load_parameter", "half_waves"):
        if key in raw:
            kw[key] = raw[key]
    if "searched" in raw:
        kw["searched"] = _searched(raw)
    if "mode" in raw:
        kw["mode"] = [PlateMode(name=plate_name(i), **p) for i, p in enumerate(raw["mode"])]
    if "coefficients" in raw:
        c = dict(raw["coefficients"])
        c["stiffness_ratio"] = c.pop("ETA")
        kw["coefficients"] = Coefficients(**c)
    return kw


def box_result(deck, raw) -> Result:
    """The Result of analyse() from the deck values and the outcome dict."""
    kw = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), deck))
    kw.update(_common(raw, lambda i: PLATES[i] if i < len(PLATES) else f"plate {i + 1}"))
    for key in ("results", "console", "Io", "Mkr", "My", "DELKR",
                "member_half_waves", "member_critical_stress", "member_capped"):
        if key in raw:
            kw[key] = raw[key]
    for key in ("elastic_path", "mechanism_path"):
        if key in raw:
            kw[key] = Path(*raw[key])
    if "limit_state" in raw:
        kw["limit_state"] = LimitState(**raw["limit_state"])
    return Result(**kw)


def buckling_result(section, length, raw, plate_names=None) -> BucklingResult:
    """The BucklingResult of buckle() from the outcome dict."""
    kw = _common(raw, plate_names or (lambda i: f"plates[{i}]"))
    for key in ("eps0", "load_parameters", "critical_stresses"):
        if key in raw:
            kw[key] = raw[key]
    return BucklingResult(section=section, length=length, **kw)


def signature_result(section, lengths, strain, stress, roots, half_waves) -> SignatureResult:
    """The SignatureResult of signature() from the compiled module's arrays."""
    return SignatureResult(section=section, lengths=np.asarray(lengths, dtype=float),
                           strain=np.asarray(strain, dtype=float),
                           stress=None if stress is None else np.asarray(stress, dtype=float),
                           load_parameter=np.asarray(roots, dtype=float),
                           half_waves=np.asarray(half_waves, dtype=int))
