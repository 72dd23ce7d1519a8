"""Strict conversion of the values users hand to the module (private).

The compiled module checks every rule of the analysis (ranges, limits,
combinations) in one place; this module only turns Python values into the
numbers it takes, and refuses what is no number: a bool, a string, a list, a
missing value.  analyse(), Section and sweep() all go through it.
"""

import numbers

import numpy as np

#: Range of the compiled module's int: whole numbers beyond it are clamped to
#: it, which the module's own checks then refuse.
_INT_MIN, _INT_MAX = -2**31, 2**31 - 1


def is_number(v) -> bool:
    """A real number: int, float, numpy scalar; not a bool, a string or an array."""
    return not isinstance(v, (bool, np.bool_)) and isinstance(v, (numbers.Real, np.floating, np.integer))


def is_whole(v) -> bool:
    """A whole number: int or numpy integer; not a bool or a float."""
    return not isinstance(v, (bool, np.bool_)) and isinstance(v, (numbers.Integral, np.integer))


def number(where, name, v) -> float:
    """v as a float; ValueError naming `where` and `name` when it is no number."""
    if not is_number(v):
        raise ValueError(f"{where}{': ' if where else ''}{name} = {v!r} must be a number")
    return float(v)


def f32(v) -> float:
    """The single-precision value of v, as a Python float (inf beyond the range)."""
    with np.errstate(over="ignore"):
        return float(np.float32(v))


def single(where, name, v) -> float:
    """number(), rounded to single precision as the analysis keeps it."""
    return f32(number(where, name, v))


def whole(where, name, v) -> int:
    """v as an int within the compiled module's range; ValueError when it is
    no whole number (1.9 and "3" are refused, not rounded)."""
    if not is_whole(v):
        raise ValueError(f"{where}{': ' if where else ''}{name} = {v!r} must be a whole number")
    return int(min(max(int(v), _INT_MIN), _INT_MAX))


def half_waves(v, where=""):
    """(first, last, step) of a half-wave range given as one whole number or a
    sequence of three; the compiled module checks the range."""
    if is_whole(v):
        m = whole(where, "half_waves", v)
        return m, m, 1
    if isinstance(v, (str, bytes)) or not hasattr(v, "__len__") or len(v) != 3 or not all(map(is_whole, v)):
        raise ValueError(f"{where}{': ' if where else ''}half_waves = {v!r} must be a whole number or "
                         "(first, last, step) of whole numbers")
    return tuple(whole(where, "half_waves", m) for m in v)


def is_missing(v) -> bool:
    """None, NaN, or a missing value of pandas (pd.NA, NaT)."""
    if v is None:
        return True
    if isinstance(v, (float, np.floating)):
        return bool(np.isnan(v))
    try:
        import pandas as pd
    except ImportError:
        return False
    return v is pd.NA or v is pd.NaT
