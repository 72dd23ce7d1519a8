from concurrent.futures import ThreadPoolExecutor

import sekcja
from conftest import run_long_while_ticking

CASES = [
    dict(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235),
    dict(A=150, B=150, L=150, H=1, E=2.1e5, NI=0.3, SIGY=235),
    dict(A=100, B=200, L=150, H=2, E=2.1e5, NI=0.3, SIGY=460, half_waves=(1, 3, 1)),
    dict(A=100, B=100, L=100, H=2, E=2.1e5, NI=0.3, SIGY=235),
    dict(A=200, B=300, L=300, H=2, E=2.1e5, NI=0.3, SIGY=355),
    dict(A=120, B=120, L=120, H=1.2, E=7e4, NI=0.33, SIGY=160),
] * 2


def fingerprint(r):
    return (r.status, r.stop, r.results, r.console, r.critical_stress, r.load_parameter,
            r.half_waves, r.coefficients, r.limit_state,
            [p.states.tobytes() for p in r.mode],
            None if r.elastic_path is None else [a.tobytes() for a in r.elastic_path],
            None if r.mechanism_path is None else [a.tobytes() for a in r.mechanism_path])


def test_threads_give_the_sequential_results():
    sequential = [fingerprint(sekcja.analyse(**c)) for c in CASES]
    with ThreadPoolExecutor(max_workers=4) as pool:
        parallel = list(pool.map(lambda c: fingerprint(sekcja.analyse(**c)), CASES))
    assert parallel == sequential
    # the cases differ, so a mix-up between threads would show
    assert len({s[2] for s in sequential}) == len(CASES) // 2
    assert any(s[1] is not None for s in sequential) and any(s[0] == 0 for s in sequential)


def test_analysis_runs_without_the_gil():
    # A Python thread ticking every millisecond keeps ticking while the main
    # thread is inside a long analysis (a very short column: the critical-load
    # scan runs far, the shorter the column the further); holding the GIL
    # would leave a gap as long as the analysis.
    r, duration, gap = run_long_while_ticking(
        lambda L: sekcja.analyse(A=100, B=100, L=L, H=0.5, E=2.1e5, NI=0.3, SIGY=235), [3.0, 1.5, 0.75, 0.4])
    assert r.stop == "MOMENT KRYTYCZNY WIEKSZY OD MOMENTU PLYNIECIA"
    assert gap < 0.5 * duration
