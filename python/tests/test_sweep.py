import math

import numpy as np
import pandas as pd
import pytest

import sekcja
from sekcja import design

STEEL = dict(E=2.1e5, NI=0.3, SIGY=355)
BOX = dict(A=100, B=200, L=300, H=1, **STEEL)


def section_rows(n, seed=7):
    """n varied boxes: complete runs, stops (yielding before buckling, BLAD W KAPA);
    SIGY is left to the fixed value in every third row."""
    rng = np.random.default_rng(seed)
    rows = []
    for i in range(n):
        A = float(rng.uniform(60, 200))
        row = dict(A=A, B=A * float(rng.choice([1.0, 1.5, 2.0, 3.0])), L=A * float(rng.uniform(0.6, 2.5)),
                   H=float(rng.uniform(0.6, 3.0)))
        if i % 3:
            row["SIGY"] = float(rng.choice([235.0, 460.0]))
        rows.append(row)
    return rows


ROWS = section_rows(200)
FIXED = STEEL


@pytest.fixture(scope="module")
def local():
    return sekcja.sweep(ROWS, **FIXED)


def nan_if_none(v):
    return math.nan if v is None else v


def expected_row(args):
    """A row of the table as the user would work it out from analyse()."""
    r = sekcja.analyse(**args)
    ls = r.limit_state
    Mu = math.nan if ls is None else ls.moment_ratio * r.Mkr
    Mcrl = (math.nan if r.Mkr is None or r.member_critical_stress is None
            else r.Mkr * r.member_critical_stress / r.critical_stress)
    My = nan_if_none(r.My)
    return dict(
        status=r.status, stop=r.stop, critical_stress=nan_if_none(r.critical_stress),
        half_waves=r.half_waves, ETA=math.nan if r.coefficients is None else r.coefficients.stiffness_ratio,
        moment_ratio=math.nan if ls is None else ls.moment_ratio,
        shortening_ratio=math.nan if ls is None else ls.shortening_ratio,
        Io=nan_if_none(r.Io), Mkr=nan_if_none(r.Mkr), My=My,
        member_critical_stress=nan_if_none(r.member_critical_stress),
        member_half_waves=r.member_half_waves, member_capped=r.member_capped, Mu=Mu, Mu_My=Mu / My, Mcrl=Mcrl,
        M_en1993=design.en1993_moment(args["A"], args["B"], args["H"], args["H"], args["SIGY"], args["E"]),
        M_dsm=math.nan if math.isnan(Mcrl) else design.dsm_moment(My, Mcrl),
        **args)


def same(a, b):
    if a is None or a is pd.NA or (isinstance(a, float) and math.isnan(a)):
        return b is None or b is pd.NA or (isinstance(b, float) and math.isnan(b))
    return a == b


def test_sweep_equals_analyse_row_by_row(local):
    assert list(local.index) == list(range(len(ROWS)))
    assert list(local.columns[:7]) == ["A", "B", "L", "H", "E", "NI", "SIGY"]
    for i, row in enumerate(ROWS):
        want = expected_row({**FIXED, **row})
        got = local.iloc[i]
        diff = {k: (got[k], v) for k, v in want.items() if not same(got[k], v)}
        assert not diff, f"row {i}: {diff}"
    # the table covers complete runs and both common stops
    assert set(local["status"]) == {0, 1}
    assert {"BLAD W KAPA", "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA"} <= set(local["stop"].dropna())
    assert local["member_half_waves"].max() > 1


def test_sweep_on_a_cluster_equals_the_local_run():
    from dask.distributed import Client, LocalCluster
    # three chunks of 25 rows, the last one short; two invalid rows at the end
    rows = ROWS[:68] + [{**BOX, "H": -1.0}, {k: v for k, v in BOX.items() if k != "B"}]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        remote = sekcja.sweep(rows, client=client, chunk_size=25, **FIXED)
        pids = client.run(lambda: __import__("os").getpid())
    assert len(set(pids.values())) == 2
    pd.testing.assert_frame_equal(remote, sekcja.sweep(rows, **FIXED), check_exact=True)
    assert list(remote["status"].iloc[-2:]) == [2, 2]


def test_single_thread_gives_the_same_table(local):
    pd.testing.assert_frame_equal(sekcja.sweep(ROWS[:20], workers=1, **FIXED), local.iloc[:20],
                                  check_exact=True)


BAD = [
    (dict(H=0), "arguments: H (wall thickness) = 0 must be a positive number"),
    (dict(NI=0.7), "arguments: NI (Poisson's ratio) = 0.7 must satisfy -1 < NI <= 0.5"),
    (dict(L=math.inf), "arguments: L (length) = inf must be a finite positive number"),
    (dict(A="wide"), "arguments: A = 'wide' must be a number"),
    (dict(B=[1, 2]), "arguments: B = [1, 2] must be a number"),
    # one number in a list: analysed before, then the whole sweep raised
    (dict(A=[100.0]), "arguments: A = [100.0] must be a number"),
    (dict(SIGY="235"), "arguments: SIGY = '235' must be a number"),
]


@pytest.mark.parametrize("bad, message", BAD, ids=[next(iter(b)) for b, _ in BAD])
def test_an_invalid_row_does_not_stop_the_sweep(bad, message):
    rows = [dict(BOX), {**BOX, **bad}, dict(BOX)]
    df = sekcja.sweep(rows)
    assert list(df["status"]) == [0, 2, 0]
    assert message in df.loc[1, "stop"]
    assert df.loc[0, "critical_stress"] == df.loc[2, "critical_stress"] > 0
    assert df.loc[[0, 2], "stop"].isna().all()
    assert df.loc[1, ["critical_stress", "half_waves", "ETA", "moment_ratio", "Mkr", "My",
                      "member_critical_stress", "Mu", "Mcrl", "M_en1993", "M_dsm"]].isna().all()


def test_a_value_missing_everywhere_is_an_invalid_row():
    rows = [dict(BOX), {k: v for k, v in BOX.items() if k != "L"}]
    df = sekcja.sweep(rows)
    assert list(df["status"]) == [0, 2]
    assert "no value for L" in df.loc[1, "stop"]


def test_a_data_frame_keeps_its_index_and_other_columns():
    frame = pd.DataFrame({"label": ["p", "q", "r"], "A": [100.0, 120.0, 100.0],
                          "SIGY": [235.0, np.nan, 460.0]}, index=[10, 20, 30])
    df = sekcja.sweep(frame, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=355)
    assert list(df.index) == [10, 20, 30]
    assert list(df["label"]) == ["p", "q", "r"]
    assert list(df["SIGY"]) == [235.0, 355.0, 460.0]   # the row's value wins; NaN is missing
    assert list(df["B"]) == [200, 200, 200]
    r = sekcja.analyse(A=120, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=355)
    assert df.loc[20, "moment_ratio"] == r.limit_state.moment_ratio
    assert df.loc[20, "My"] == r.My


def test_a_missing_value_of_any_kind_takes_the_fixed_value():
    # pd.NA in a list of dicts was taken for a value (the row became invalid),
    # though a DataFrame's <NA> took the fixed one
    rows = [dict(BOX, SIGY=None), dict(BOX, SIGY=math.nan), dict(BOX, SIGY=pd.NA), dict(BOX, SIGY=np.float32("nan"))]
    df = sekcja.sweep(rows, SIGY=235)
    assert list(df["status"]) == [0] * 4 and list(df["SIGY"]) == [235] * 4
    assert df["critical_stress"].nunique() == 1


def test_the_steel_rule_is_applied_to_steel_rows_only():
    # E within 190 000 to 220 000 MPa, in the rows' unit: aluminium (70 000)
    # got a steel moment before; in N and m the steel row keeps its moment
    aluminium = dict(BOX, E=7e4, NI=0.33, SIGY=160)
    df = sekcja.sweep([BOX, aluminium])
    assert df.loc[0, "M_en1993"] == design.en1993_moment(100, 200, 1, 1, 355, 2.1e5)
    assert math.isnan(df.loc[1, "M_en1993"]) and df.loc[1, "status"] == 0
    in_m = dict(A=0.1, B=0.2, L=0.3, H=0.001, E=2.1e11, NI=0.3, SIGY=355e6)
    df_m = sekcja.sweep([in_m], stress_unit=1e6)
    assert df_m.loc[0, "M_en1993"] == pytest.approx(df.loc[0, "M_en1993"] * 1e-3, rel=1e-5)
    assert math.isnan(sekcja.sweep([in_m]).loc[0, "M_en1993"])  # taken for MPa: no steel


@pytest.mark.parametrize("progress, shown", [(True, True), (False, False), (None, False)])
def test_progress_bar(progress, shown, capsys):
    # under pytest standard error is no terminal: None shows nothing
    sekcja.sweep([BOX] * 3, progress=progress)
    err = capsys.readouterr().err
    assert ("3/3" in err) == shown


def test_no_rows_give_an_empty_table():
    df = sekcja.sweep([], **BOX)
    assert len(df) == 0
    assert {"status", "stop", "critical_stress", "Mu", "M_en1993", "M_dsm"} <= set(df.columns)


@pytest.mark.parametrize("call, error, match", [
    (lambda: sekcja.sweep([BOX], Sigy=235), TypeError, "Sigy"),
    (lambda: sekcja.sweep([dict(A=100)], B=200, L=300, H=1, E=2.1e5, NI=0.3), ValueError,
     "no row and no fixed value gives SIGY"),
    (lambda: sekcja.sweep([{**BOX, "Mu": 1.0}]), ValueError, "Mu"),
    (lambda: sekcja.sweep([BOX], workers=0), ValueError, "workers"),
    (lambda: sekcja.sweep([BOX], workers=2, client=object()), ValueError, "workers"),
    (lambda: sekcja.sweep([BOX], stress_unit=0), ValueError, "stress_unit"),
])
def test_caller_mistakes_raise(call, error, match):
    with pytest.raises(error, match=match):
        call()
