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

import numpy as np

from . import _sekcja
from ._convert import half_waves as _half_waves, single as _single
from ._results import (PLATES, BucklingResult, Coefficients, LimitState, Path, PlateMode, Result,
                       SignatureResult, box_result as _box_result)

__all__ = ["analyse", "run_deck", "read_deck", "Result", "PlateMode", "LimitState",
           "Coefficients", "Path", "COMPONENTS", "MAX_HALF_WAVES", "__version__"]

__version__ = _sekcja.__version__

#: The largest half-wave number a search takes.
MAX_HALF_WAVES = _sekcja.MAX_HALF_WAVES

#: The eight state components of a plate strip, in the order of ``PlateMode.states``.
#: The "slope" is the rotation of the plate's line about the column axis (per
#: unit of the relative coordinate across the plate): dw/dy of a flat plate,
#: dw/dy + v/R of a curved one.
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


def analyse(A, B, L, H, E, NI, SIGY, half_waves=(1, 1, 1)) -> Result:
    """Analyses one box column in bending, as the console program does.

    Parameters
    ----------
    A, B, L, H : float
        Flange width, web width, length and wall thickness.
    E, NI, SIGY : float
        Young's modulus, Poisson's ratio and yield stress.  Any consistent units
        (e.g. mm and MPa); the values are taken in single precision, like the
        deck's.
    half_waves : int or tuple of int, optional
        ``(first, last, step)``, or one whole number: the half-wave numbers
        searched for the lowest critical load (1 <= first <= last <=
        `MAX_HALF_WAVES`, step >= 1).

    Returns
    -------
    Result
        A stopped analysis has status 1 and the stop text, and carries
        everything computed before the stop.

    Raises
    ------
    ValueError
        On invalid arguments: a value that is no number, 1.9 half-waves or a
        string are refused, never converted.

    Notes
    -----
    Releases the GIL while it runs, so several analyses run side by side on
    threads.

    Examples
    --------
    >>> r = sekcja.analyse(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235)
    >>> r.status, r.half_waves
    (0, 1)
    """
    return _analyse((A, B, L, H, E, NI, SIGY), half_waves, "arguments", "")


def _analyse(values, half_waves, name, warning_path) -> Result:
    first, last, step = _half_waves(half_waves, name)
    deck = tuple(_single(name, n, v) for n, v in zip(("A", "B", "L", "H", "E", "NI", "SIGY"), values))
    raw = _sekcja.analyse(*deck, first, last, step, name, warning_path)
    return _box_result(deck, raw)


def read_deck(text, file="DA.TXT"):
    """The seven deck values of a deck's text.

    Parameters
    ----------
    text : str or bytes
        The deck, one value a line (A, B, L, H, E, NI, SIGY).
    file : str, optional
        The file name the error messages give.

    Returns
    -------
    tuple of float
        ``(A, B, L, H, E, NI, SIGY)`` in single precision.

    Raises
    ------
    ValueError
        With the console program's message on a bad deck.
    """
    if isinstance(text, str):
        text = text.encode("latin-1")
    return _sekcja.read_deck(bytes(text), file)


def run_deck(directory=".", warning_file=None, half_waves=(1, 1, 1)) -> Result:
    """Runs the deck DA.TXT of a folder, as the console program does.

    Writes WYSK.TXT there, and the warning file (fort.2, or the name in the
    environment variable FORT2) if the warning occurs.

    Parameters
    ----------
    directory : str or path-like, optional
        The folder holding DA.TXT.
    warning_file : str, optional
        Name of the warning file, instead of FORT2 or fort.2.
    half_waves : int or tuple of int, optional
        As for `analyse` (the console program's ``--half-waves``).

    Returns
    -------
    Result

    Raises
    ------
    FileNotFoundError
        Without a deck.
    ValueError
        On a bad deck.
    """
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
    r = _analyse(deck, half_waves, "DA.TXT", os.path.join(directory, warning_file))
    with open(wysk, "wb") as f:
        f.write(r.results.encode("ascii"))
    return r

from .section import Layer, Plate, Section, buckle, count_below, signature  # noqa: E402
from . import sections  # noqa: E402
from .properties import Properties, properties  # noqa: E402

__all__ += ["Layer", "Plate", "Section", "BucklingResult", "SignatureResult", "buckle", "count_below",
            "signature", "sections", "Properties", "properties"]

from . import design  # noqa: E402
# The module sekcja.sweep, callable as the function sekcja.sweep.sweep.
from . import sweep  # noqa: E402

__all__ += ["design", "sweep"]

from .classify import classify  # noqa: E402
from . import dsm  # noqa: E402

__all__ += ["classify", "dsm"]
