"""Throughput of sekcja.sweep: local threads against a local dask cluster.

    PYTHONPATH=build/python python3 bench/sweep_bench.py [--rows 10000] [--chunks 100,1000,5000]

Sweeps the same random steel boxes (flange 60-200 mm, webs 1-3 flanges,
length 0.6-2.5 flanges, walls 0.6-3 mm, S235/S355) with

* analyse() one row after another in this thread (the first --serial rows),
  the yardstick of what a row costs;
* sweep() on one thread and on one thread per core;
* sweep() on distributed.LocalCluster(n_workers=2, threads_per_worker=1,
  processes=True) with each chunk size, after one warm-up sweep; every
  cluster table is checked equal to the local one.

Prints seconds and rows per second of each; the cost of a chunk size is the
cluster's time over the local time on all cores.
"""

import argparse
import os
import time

import numpy as np
import pandas as pd

import sekcja

FIXED = dict(E=2.1e5, NI=0.3)


def sections(n, seed=2024):
    rng = np.random.default_rng(seed)
    A = rng.uniform(60, 200, n)
    return pd.DataFrame(dict(A=A, B=A * rng.uniform(1, 3, n), L=A * rng.uniform(0.6, 2.5, n),
                             H=rng.uniform(0.6, 3.0, n), SIGY=rng.choice([235.0, 355.0], n)))


def timed(label, rows, f):
    t = time.perf_counter()
    out = f()
    dt = time.perf_counter() - t
    print(f"{label:<44} {dt:8.2f} s {rows / dt:9.0f} rows/s", flush=True)
    return out, dt


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--rows", type=int, default=10_000)
    p.add_argument("--serial", type=int, default=1000, help="rows of the analyse() yardstick")
    p.add_argument("--chunks", default="100,1000,5000", help="cluster chunk sizes, comma-separated")
    args = p.parse_args()
    chunks = [int(c) for c in args.chunks.split(",")]
    df = sections(args.rows)
    cores = os.cpu_count()
    print(f"{args.rows} sections, {cores} cores, load average {os.getloadavg()[0]:.2f}")

    n = min(args.serial, args.rows)
    records = df.iloc[:n].to_dict("records")
    timed(f"analyse() one after another ({n} rows)", n,
          lambda: [sekcja.analyse(**r, **FIXED) for r in records])
    timed("sweep(), 1 thread", args.rows, lambda: sekcja.sweep(df, workers=1, **FIXED))
    local, t_local = timed(f"sweep(), {cores} threads", args.rows, lambda: sekcja.sweep(df, **FIXED))
    print("statuses: " + ", ".join(f"{c} x {s}" for s, c in local["status"].value_counts().sort_index().items()))

    from dask.distributed import Client, LocalCluster
    t = time.perf_counter()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        print(f"{'cluster start (2 processes)':<44} {time.perf_counter() - t:8.2f} s", flush=True)
        sekcja.sweep(df.iloc[:200], client=client, chunk_size=100, **FIXED)   # warm-up: imports on the workers
        for c in chunks:
            remote, dt = timed(f"cluster, chunks of {c} ({-(-args.rows // c)} tasks)", args.rows,
                               lambda: sekcja.sweep(df, client=client, chunk_size=c, **FIXED))
            pd.testing.assert_frame_equal(remote, local, check_exact=True)
            print(f"{'':<44} {dt / t_local:8.2f} x the local time; table identical", flush=True)


if __name__ == "__main__":
    main()
