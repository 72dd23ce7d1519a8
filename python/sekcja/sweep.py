"""Parametric studies: many box sections analysed at once, one row of a table each.

    >>> import sekcja
    >>> rows = [dict(A=a, L=a) for a in (80, 100, 120)]
    >>> df = sekcja.sweep(rows, B=200, H=1, E=2.1e5, NI=0.3, SIGY=235)
    >>> df[["A", "status", "critical_stress", "Mu_My", "M_en1993", "M_dsm"]]

Locally the rows run on threads, one per core (the analysis releases the GIL);
with a ``dask.distributed.Client`` they go to the cluster's workers in chunks.
Both give the same table.  See ``sweep`` for the columns.
"""

import math
import os
import sys
import types
from concurrent.futures import ThreadPoolExecutor, as_completed

import numpy as np

from ._convert import is_missing as _missing

__all__ = ["sweep", "ARGUMENTS", "RESULT_COLUMNS"]

#: The analysis arguments a row must supply (or the call as fixed values).
ARGUMENTS = ("A", "B", "L", "H", "E", "NI", "SIGY")

#: Columns a row's analysis fills, in this order, after the inputs.
_ANALYSIS_COLUMNS = (
    "status",                  # 0 complete, 1 stopped, 2 invalid row
    "stop",                    # stop text (status 1) or error text (status 2), else None
    "critical_stress",         # sigma_kr, one half-wave over L
    "half_waves",              # half-wave number of that mode
    "ETA",                     # post-buckling stiffness ratio
    "moment_ratio",            # limit state M/Mkr
    "shortening_ratio",        # limit state Delta/Delta_kr
    "Io",                      # second moment of area of the full section
    "Mkr",                     # critical moment
    "My",                      # yield moment
    "member_critical_stress",  # lowest sigma_kr over 1, 2, 3, ... half-waves
    "member_half_waves",       # its half-wave number
    "member_capped",           # the search ended still falling: the member's value is lower still
)
#: Columns worked out from the analysis columns.
_DERIVED_COLUMNS = (
    "Mu",        # ultimate moment, moment_ratio * Mkr
    "Mu_My",     # Mu / My
    "Mcrl",      # member's critical moment, Mkr * member_critical_stress / critical_stress
    "M_en1993",  # EN 1993-1-5 moment of the effective section (design.en1993_moment), steel rows only
    "M_dsm",     # direct strength method moment (design.dsm_moment)
)
RESULT_COLUMNS = _ANALYSIS_COLUMNS + _DERIVED_COLUMNS

_INVALID = 2


def _merge(row, fixed):
    """The row's analysis arguments, missing ones taken from the fixed values
    (None where neither gives one)."""
    args = {}
    for name in ARGUMENTS:
        v = row.get(name)
        if _missing(v):
            v = fixed.get(name)
        args[name] = v
    return args


def _value(v):
    return math.nan if v is None else v


def _analyse_row(args):
    """One row's analysis columns (a tuple in the order of _ANALYSIS_COLUMNS)."""
    from . import analyse
    absent = [k for k, v in args.items() if _missing(v)]
    if absent:
        return (_INVALID, f"no value for {', '.join(absent)} (neither in the row nor fixed)") \
            + (math.nan,) * (len(_ANALYSIS_COLUMNS) - 2)
    try:
        r = analyse(**args)
    except (ValueError, TypeError) as e:
        return (_INVALID, str(e)) + (math.nan,) * (len(_ANALYSIS_COLUMNS) - 2)
    ls = r.limit_state
    return (r.status, r.stop, _value(r.critical_stress), _value(r.half_waves),
            math.nan if r.coefficients is None else r.coefficients.stiffness_ratio,
            math.nan if ls is None else ls.moment_ratio,
            math.nan if ls is None else ls.shortening_ratio,
            _value(r.Io), _value(r.Mkr), _value(r.My),
            _value(r.member_critical_stress), _value(r.member_half_waves), r.member_capped)


def _run_local(args_list, workers, bar=None):
    """Analysis columns of each row, in row order, on `workers` threads."""
    if workers == 1:
        out = []
        for a in args_list:
            out.append(_analyse_row(a))
            if bar is not None:
                bar.update(1)
        return out
    out = [None] * len(args_list)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        futures = {pool.submit(_analyse_row, a): i for i, a in enumerate(args_list)}
        for f in as_completed(futures):
            out[futures[f]] = f.result()
            if bar is not None:
                bar.update(1)
    return out


def _run_chunk(args_list):
    """One chunk on a cluster worker: the local code, one row after another (the
    worker's own threads run several chunks at once)."""
    return _run_local(args_list, 1)


def _run_cluster(client, args_list, chunk_size, bar=None):
    from dask.distributed import as_completed as dask_completed
    chunks = [args_list[i:i + chunk_size] for i in range(0, len(args_list), chunk_size)]
    futures = client.map(_run_chunk, chunks, pure=False)
    sizes = {f.key: len(c) for f, c in zip(futures, chunks)}
    if bar is not None:
        for f in dask_completed(futures):
            bar.update(sizes[f.key])
    out = []
    for part in client.gather(futures):
        out.extend(part)
    return out


def _show_progress(progress):
    if progress is None:
        try:
            return sys.stderr.isatty()
        except (AttributeError, ValueError):
            return False
    return bool(progress)


def _table(rows):
    """(input records, their index, input column names) of `rows`."""
    import pandas as pd
    if isinstance(rows, pd.DataFrame):
        # missing values of any kind (NaN, None, pd.NA, NaT) become None
        records = rows.astype(object).where(rows.notna(), None).to_dict("records")
        index = rows.index
        columns = list(rows.columns)
    else:
        records = [dict(r) for r in rows]
        index = pd.RangeIndex(len(records))
        columns = []
        for r in records:
            columns.extend(k for k in r if k not in columns)
    return records, index, columns


def _float_column(values):
    return np.array([math.nan if _missing(v) else v for v in values], dtype=float)


def _design_columns(df, stress_unit):
    """Mu, Mu_My, Mcrl, M_en1993 and M_dsm from the inputs and the analysis columns."""
    from .design import STEEL_E_BAND, dsm_moment, en1993_moment
    valid = (df["status"] != _INVALID).to_numpy()

    def inp(name):
        # inputs of rows whose analysis ran are numbers; the others get NaN
        return np.where(valid, _float_column(df[name].where(valid, np.nan)), np.nan)

    Mkr = df["Mkr"].to_numpy(dtype=float)
    My = df["My"].to_numpy(dtype=float)
    Mu = df["moment_ratio"].to_numpy(dtype=float) * Mkr
    Mcrl = Mkr * df["member_critical_stress"].to_numpy(dtype=float) \
        / df["critical_stress"].to_numpy(dtype=float)
    H = inp("H")
    df["Mu"] = Mu
    df["Mu_My"] = Mu / My
    df["Mcrl"] = Mcrl
    E = inp("E")
    low, high = STEEL_E_BAND
    with np.errstate(invalid="ignore"):
        steel = (E >= low * stress_unit) & (E <= high * stress_unit)
    # other materials get NaN in E, and so in the moment
    df["M_en1993"] = en1993_moment(inp("A"), inp("B"), H, H, inp("SIGY"), np.where(steel, E, np.nan)) \
        if len(df) else []
    df["M_dsm"] = dsm_moment(My, Mcrl) if len(df) else []


def sweep(rows, *, workers=None, client=None, progress=None, chunk_size=1000, stress_unit=1.0, **fixed):
    """Analyses every row of `rows` and returns one table of inputs and results.

    Parameters
    ----------
    rows
        a pandas DataFrame or a list of dicts holding analyse()'s arguments A,
        B, L, H, E, NI, SIGY.  A value a row lacks (absent, None or NaN) is
        taken from the keyword arguments `fixed`, e.g. ``sweep(rows, E=2.1e5,
        NI=0.3)``.  Other columns are carried into the result unchanged.
    workers
        threads of a local run (default: one per core).
    client
        a ``dask.distributed.Client``: the rows go to its cluster in chunks of
        `chunk_size` rows and come back in order, with the same results as a
        local run.
    progress
        show a tqdm progress bar: True, False, or None for "when standard
        error is a terminal".
    stress_unit
        1 MPa in the rows' stress unit (1 for N and mm, 1e6 for N and m): it
        tells steel rows from others for M_en1993 and nothing else.
    **fixed
        values of the analysis arguments for the rows that lack them.

    Returns
    -------
    pandas.DataFrame
        With the index of `rows` (0, 1, ... for a list), the input columns
        (each argument as analysed, fixed values filled in) and the columns
        below.


    =======================  ====================================================
    status                   0 complete, 1 stopped, 2 invalid row (not analysed)
    stop                     stop text of the analysis, the error for status 2
    critical_stress          critical stress, one half-wave over L
    half_waves               half-wave number of the governing mode
    ETA                      post-buckling stiffness ratio
    moment_ratio             limit state M/Mkr
    shortening_ratio         limit state Delta/Delta_kr
    Io, Mkr, My              second moment of area, critical and yield moments
    member_critical_stress   lowest critical stress over 1, 2, 3, ... half-waves
    member_half_waves        its half-wave number
    member_capped            True when that search ended with the stress still
                             falling (the member's value is lower still)
    Mu                       ultimate moment, moment_ratio * Mkr
    Mu_My                    Mu / My
    Mcrl                     member's critical moment,
                             Mkr * member_critical_stress / critical_stress
    M_en1993                 design.en1993_moment(A, B, H, H, SIGY, E) for steel
                             rows (E within design.STEEL_E_BAND MPa, in the
                             rows' unit by stress_unit); NaN for other
                             materials, aluminium say, as EN 1993-1-5's
                             rules are steel's
    M_dsm                    design.dsm_moment(My, Mcrl)
    =======================  ====================================================

    Values a stop prevented are NaN (<NA> in the half-wave columns, nullable
    integers, and in member_capped, a nullable boolean).  A row whose values
    analyse() rejects (a value that is no number, a list say, or out of
    range) gets status 2 and the error text in ``stop``; it never stops the
    sweep.  A missing value (None, NaN, pd.NA) takes the fixed value, in a
    DataFrame as in a list of dicts.

    Raises
    ------
    ValueError
        When no row and no fixed value gives one of the arguments.
    TypeError
        For a fixed value that is no argument.
    """
    import pandas as pd

    unknown = sorted(set(fixed) - set(ARGUMENTS))
    if unknown:
        raise TypeError(f"sweep() got fixed values that are no analysis argument: {', '.join(unknown)}"
                        f" (arguments: {', '.join(ARGUMENTS)})")
    if client is not None and workers is not None:
        raise ValueError("workers sets the threads of a local run; a cluster's workers are its own")
    if workers is not None and int(workers) < 1:
        raise ValueError(f"workers = {workers!r} must be at least 1")
    if int(chunk_size) < 1:
        raise ValueError(f"chunk_size = {chunk_size!r} must be at least 1")
    if not (isinstance(stress_unit, (int, float)) and stress_unit > 0 and math.isfinite(stress_unit)):
        raise ValueError(f"stress_unit = {stress_unit!r} must be a positive number")

    records, index, columns = _table(rows)
    nowhere = [k for k in ARGUMENTS if k not in columns and k not in fixed]
    if records and nowhere:
        raise ValueError(f"no row and no fixed value gives {', '.join(nowhere)}")
    clash = [c for c in RESULT_COLUMNS if c in columns]
    if clash:
        raise ValueError(f"input columns {', '.join(clash)} have the names of result columns")
    args_list = [_merge(r, fixed) for r in records]

    bar = None
    if _show_progress(progress) and records:
        from tqdm import tqdm
        bar = tqdm(total=len(records), desc="sekcja.sweep", unit="row")
    try:
        if client is not None:
            out = _run_cluster(client, args_list, int(chunk_size), bar) if records else []
        else:
            out = _run_local(args_list, int(workers or os.cpu_count() or 1), bar)
    finally:
        if bar is not None:
            bar.close()

    # inputs: the arguments as analysed, then the row's other columns
    data = {name: [a[name] for a in args_list] for name in ARGUMENTS}
    for c in columns:
        if c not in ARGUMENTS:
            data[c] = [r.get(c) for r in records]
    for j, c in enumerate(_ANALYSIS_COLUMNS):
        data[c] = [o[j] for o in out]
    df = pd.DataFrame(data, index=index)
    df["status"] = df["status"].astype(int)
    df["stop"] = df["stop"].astype(object)
    for c in ("half_waves", "member_half_waves"):
        df[c] = df[c].astype("Int64")
    df["member_capped"] = df["member_capped"].astype("boolean")
    for c in _ANALYSIS_COLUMNS[2:]:
        if c not in ("half_waves", "member_half_waves", "member_capped"):
            df[c] = df[c].astype(float)
    _design_columns(df, float(stress_unit))
    return df


class _CallableModule(types.ModuleType):
    """sekcja.sweep is this module, and calling it calls its function sweep():
    ``import sekcja.sweep`` and ``sekcja.sweep(rows)`` both do what they say."""

    def __call__(self, *args, **kwargs):
        return sweep(*args, **kwargs)


sys.modules[__name__].__class__ = _CallableModule
