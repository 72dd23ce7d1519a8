"""Thin-walled box column in bending, from Python.

The same compiled library as the console program ``sekcja``: critical stress
and buckling mode, post-buckling coefficients, limit state by effective width
and the path of the plastic folding mechanism.

    >>> import sekcja
    >>> r = sekcja.analyse(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235)
    >>> r.critical_stress, r.limit_state.moment_ratio, r.status

A stopped analysis is a result (``status`` 1, ``stop`` holds the stop text)
carrying everything computed before the stop; invalid arguments raise
ValueError with the words of the console program.
"""

from dataclasses import dataclass
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from . import _sekcja

__all__ = ["analyse", "run_deck", "read_deck", "Result", "PlateMode", "LimitState",
           "Coefficients", "Path", "COMPONENTS", "__version__"]

__version__ = _sekcja.__version__

#: The eight state components of a plate strip, in the order of ``PlateMode.states``.
COMPONENTS = (
    "longitudinal displacement",
    "transverse in-plane displacement",
    "transverse membrane force",
    "membrane shear force",
    "deflection",
    "slope",
    "transverse bending moment",
    "transverse effective shear force",
)

#: Names of the three plates of the modelled half box.
PLATES = ("half tension flange", "web", "half compression flange")


@dataclass(frozen=True)
class PlateMode:
    """The buckling mode across one plate.

    ``eta`` holds the positions of the points as fractions of the plate width
    (point p at ETA1 + (p-1)*|ETA2-ETA1|/KR); ``states[j]`` is component j+1
    (see COMPONENTS) at those points, the mode scaled so its largest deflection
    equals the flange thickness.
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


@dataclass(frozen=True)
class Coefficients:
    """Post-buckling coefficients of the governing mode."""
    A0: float
    A1: float
    A1111: float
    B1111: float
    A1A0: float
    A1A1111: float
    ETA: float


@dataclass(frozen=True)
class LimitState:
    """The limit state by effective width (the first one reached)."""
    moment_ratio: float      # M/Mkr
    shortening_ratio: float  # Delta/Delta_kr
    amplitude: float         # mode amplitude X
    stress: float            # extreme-fibre stress at the limit step


class Path(NamedTuple):
    """A load-shortening path: end-shortening ratio and moment ratio, point by point."""
    shortening_ratio: np.ndarray  # Delta/Delta_kr
    moment_ratio: np.ndarray      # M/Mkr


@dataclass(frozen=True)
class Result:
    """Everything one analysis computed; fields a stop prevented are None."""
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
    critical_stress: Optional[float] = None   # E*EPSX
    epsx: Optional[float] = None              # critical strain EPSX
    load_parameter: Optional[float] = None    # PMOD(1)
    half_waves: Optional[int] = None          # half-wave number of the governing mode
    searched: Tuple[Tuple[int, ...], Tuple[float, ...]] = ((), ())  # half-wave numbers and their load parameters (nan: no root)
    mode: Optional[List[PlateMode]] = None
    coefficients: Optional[Coefficients] = None
    Io: Optional[float] = None                # second moment of area of the full section
    Mkr: Optional[float] = None               # critical moment
    My: Optional[float] = None                # yield moment
    limit_state: Optional[LimitState] = None
    elastic_path: Optional[Path] = None     # from M/Mkr = 1 to the limit state
    mechanism_path: Optional[Path] = None   # the plastic mechanism's path
    DELKR: Optional[float] = None             # critical end shortening L*EPSXGR
    MKR: Optional[float] = None               # critical moment handed to the mechanism
    # The member's value: the lowest critical stress over 1, 2, 3, ... half-waves
    # over L, searched on while it keeps falling (up to 50, and not below a
    # half-wavelength of a tenth of the narrower wall); computed when the range
    # of half_waves starts at 1 with step 1.  member_capped: the search ended
    # with the stress still falling, so the member's value is lower still.
    member_half_waves: Optional[int] = None
    member_critical_stress: Optional[float] = None
    member_capped: Optional[bool] = None

    @property
    def ok(self) -> bool:
        return self.status == 0

    @property
    def title(self) -> str:
        return (f"box {_g(self.A)} x {_g(self.B)} x {_g(self.H)}, L = {_g(self.L)}, "
                f"E = {_g(self.E)}, NI = {_g(self.NI)}, SIGY = {_g(self.SIGY)}")


def _g(v: float) -> str:
    return f"{v:.6g}"


def _result(deck, raw) -> Result:
    kw = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), deck))
    if "strain" in raw:
        kw["epsx"] = raw["strain"]
    for key in ("status", "stop", "results", "console", "critical_stress",
                "load_parameter", "half_waves", "Io", "Mkr", "My", "DELKR", "MKR",
                "member_half_waves", "member_critical_stress", "member_capped"):
        if key in raw:
            kw[key] = raw[key]
    for key in ("elastic_path", "mechanism_path"):
        if key in raw:
            kw[key] = Path(*raw[key])
    if "searched" in raw:
        ms, roots = raw["searched"]
        kw["searched"] = (tuple(ms), tuple(roots))
    if "mode" in raw:
        kw["mode"] = [PlateMode(name=PLATES[i] if i < len(PLATES) else f"plate {i + 1}", **p)
                      for i, p in enumerate(raw["mode"])]
    if "coefficients" in raw:
        kw["coefficients"] = Coefficients(**raw["coefficients"])
    if "limit_state" in raw:
        kw["limit_state"] = LimitState(**raw["limit_state"])
    return Result(**kw)


def _half_waves(half_waves):
    hw = tuple(int(v) for v in half_waves)
    if len(hw) != 3:
        raise ValueError(f"half_waves = {half_waves!r} must be (first, last, step)")
    return hw


def analyse(A, B, L, H, E, NI, SIGY, half_waves=(1, 1, 1)) -> Result:
    """Analyses one box column in bending.

    A flange width, B web width, L length, H wall thickness, E Young's modulus,
    NI Poisson's ratio, SIGY yield stress (consistent units, e.g. mm and MPa);
    values are taken in single precision, like the deck's.  half_waves =
    (first, last, step) is the range of half-wave numbers searched for the
    lowest critical load (1 <= first <= last <= 50, step >= 1).

    Returns a Result; a stopped analysis has status 1 and the stop text.
    Raises ValueError on invalid arguments.  Releases the GIL while it runs.
    """
    return _analyse((A, B, L, H, E, NI, SIGY), half_waves, "arguments", "")


def _analyse(values, half_waves, name, warning_path) -> Result:
    first, last, step = _half_waves(half_waves)
    deck = tuple(float(np.float32(v)) for v in values)
    raw = _sekcja.analyse(*deck, first, last, step, name, warning_path)
    return _result(deck, raw)


def read_deck(text, file="DA.TXT"):
    """The seven deck values (A, B, L, H, E, NI, SIGY) of a deck's text.

    Raises ValueError with the console program's message on a bad deck."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    return _sekcja.read_deck(bytes(text), file)


def run_deck(directory=".", warning_file=None) -> Result:
    """Runs the deck DA.TXT of a folder like the console program: writes WYSK.TXT
    there (and the warning file, fort.2 or $FORT2, if the warning occurs).

    Raises FileNotFoundError without a deck, ValueError on a bad deck."""
    import os
    deck_path = os.path.join(directory, "DA.TXT")
    with open(deck_path, "rb") as f:
        text = f.read()
    wysk = os.path.join(directory, "WYSK.TXT")
    # Truncated first, so no results of an earlier run remain, whatever happens.
    open(wysk, "wb").close()
    deck = read_deck(text, "DA.TXT")
    if warning_file is None:
        warning_file = os.environ.get("FORT2") or "fort.2"
    r = _analyse(deck, (1, 1, 1), "DA.TXT", os.path.join(directory, warning_file))
    with open(wysk, "wb") as f:
        f.write(r.results.encode("ascii"))
    return r

from .section import BucklingResult, Layer, Plate, Section, buckle, count_below, signature  # noqa: E402
from . import sections  # noqa: E402
from .properties import Properties, properties  # noqa: E402

__all__ += ["Layer", "Plate", "Section", "BucklingResult", "buckle", "count_below", "signature", "sections",
            "Properties", "properties"]

from . import design  # noqa: E402
from .sweep import sweep  # noqa: E402

__all__ += ["design", "sweep"]

from .classify import classify  # noqa: E402
from . import dsm  # noqa: E402

__all__ += ["classify", "dsm"]
