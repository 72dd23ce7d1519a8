"""The same sweep on a local dask cluster and on local threads.

Starts distributed.LocalCluster with two worker processes (one thread each),
sweeps random steel boxes on it and on the threads of this process, checks
that both tables are identical and prints the rows per second of each.

    python3 sweep_cluster.py [--small] [--rows N] [--chunk N]
"""

import argparse
import time

import numpy as np
import pandas as pd

import sekcja


def sections(n, seed=2024):
    """n random steel boxes: flange 60-200 mm, webs 1-3 times the flange,
    length 0.6-2.5 flanges, walls 0.6-3 mm, S235 or S355."""
    rng = np.random.default_rng(seed)
    A = rng.uniform(60, 200, n)
    return pd.DataFrame(dict(A=A, B=A * rng.uniform(1, 3, n), L=A * rng.uniform(0.6, 2.5, n),
                             H=rng.uniform(0.6, 3.0, n), SIGY=rng.choice([235.0, 355.0], n)))


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--small", action="store_true", help="200 rows in chunks of 50 (quick check)")
    p.add_argument("--rows", type=int, default=2000, help="number of sections (default 2000)")
    p.add_argument("--chunk", type=int, default=1000, help="rows per cluster task (default 1000)")
    args = p.parse_args(argv)
    rows, chunk = (200, 50) if args.small else (args.rows, args.chunk)
    df = sections(rows)
    fixed = dict(E=2.1e5, NI=0.3)

    from dask.distributed import Client, LocalCluster

    t = time.perf_counter()
    local = sekcja.sweep(df, **fixed)
    t_local = time.perf_counter() - t

    t = time.perf_counter()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        t_start = time.perf_counter() - t
        t = time.perf_counter()
        remote = sekcja.sweep(df, client=client, chunk_size=chunk, **fixed)
        t_cluster = time.perf_counter() - t

    pd.testing.assert_frame_equal(remote, local, check_exact=True)
    counts = local["status"].value_counts().sort_index()
    print(f"{rows} sections: " + ", ".join(f"{n} with status {s}" for s, n in counts.items()))
    print(f"local threads:   {t_local:6.2f} s  {rows / t_local:8.0f} rows/s")
    print(f"cluster (2 x 1): {t_cluster:6.2f} s  {rows / t_cluster:8.0f} rows/s"
          f"  (chunks of {chunk}; cluster start {t_start:.2f} s)")
    print("identical tables: yes")


if __name__ == "__main__":
    main()
