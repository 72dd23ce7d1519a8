"""Load on the studio: CLIENTS clients at once send REQUESTS requests in all,
a third of them malformed, to a studio started as users start it on
127.0.0.1 and a free port; ROUNDS rounds one after another.

    PYTHONPATH=build/python python3 bench/studio_load.py [--requests 200] [--clients 8] [--rounds 2] [--idle 400]

Prints, for each kind of request, its count, the median, 95th percentile
and longest time to its answer, and the answers that were not the expected
status (errors); then the server's threads and the memory (resident set) of
the server and of its analysis processes before the first round and after
each, and with IDLE connections open and silent (its threads stay at its
cap of connections): they do not grow from round to round.  Linux only (it reads /proc).
Every request goes to 127.0.0.1 and has a 60 s timeout; the rounds and
requests are bounded by the arguments.
"""

import argparse
import http.client
import json
import os
import socket
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

E, NU = 2.1e5, 0.3
CHANNEL = dict(kind="lipped_channel", web=200, flange=70, lip=20, t=2, E=E, nu=NU)
DECK = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), (100, 200, 300, 1, 2.1e5, 0.3, 235)))
JSON = {"Content-Type": "application/json"}

# kind: (method, route, body (text), headers, expected status)
KINDS = {
    "kinds": ("GET", "/api/kinds", None, {}, 200),
    "section": ("POST", "/api/section", json.dumps({"section": CHANNEL}), JSON, 200),
    "buckle": ("POST", "/api/buckle", json.dumps({"section": CHANNEL, "length": 600}), JSON, 200),
    "signature 20": ("POST", "/api/signature", json.dumps({"section": CHANNEL, "lengths": [
        60 * 1.25 ** k for k in range(20)]}), JSON, 200),
    "deck": ("POST", "/api/deck", json.dumps(DECK), JSON, 200),
    # malformed
    "bad JSON": ("POST", "/api/buckle", '{"section": ', JSON, 400),
    "wrong type": ("POST", "/api/buckle", json.dumps({"section": dict(CHANNEL, web=[200]), "length": 600}),
                   JSON, 400),
    "too big": ("POST", "/api/section", json.dumps({"section": dict(kind="multicell", widths=[1] * 2500,
                                                                    depth=100, t=3, E=E, nu=NU)}), JSON, 400),
    "not JSON": ("POST", "/api/deck", json.dumps(DECK), {"Content-Type": "text/plain"}, 415),
    "foreign Host": ("GET", "/api/kinds", None, {"Host": "evil.example"}, 403),
    "foreign Origin": ("POST", "/api/deck", json.dumps(DECK), dict(JSON, Origin="http://evil.example"), 403),
}
GOOD = ["kinds", "section", "buckle", "signature 20", "deck"]
BAD = [k for k in KINDS if k not in GOOD]


def plan(count):
    """The kinds of `count` requests: two good ones, then a malformed one."""
    out, g, b = [], 0, 0
    for n in range(count):
        if n % 3 == 2:
            out.append(BAD[b % len(BAD)])
            b += 1
        else:
            out.append(GOOD[g % len(GOOD)])
            g += 1
    return out


def ask(port, kind):
    method, route, body, headers, expected = KINDS[kind]
    headers = dict(headers)
    headers.setdefault("Host", f"127.0.0.1:{port}")
    t = time.perf_counter()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        c.request(method, route, body=body.encode() if body else None, headers=headers)
        r = c.getresponse()
        r.read()
        status = r.status
        c.close()
    except OSError as e:
        status = f"{type(e).__name__}"
    return kind, time.perf_counter() - t, status, status == expected


def tree(pid):
    """pid and its descendants."""
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            ppid = int(stat.rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def status_of(pid, key):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def measure(pid):
    """(threads of the server, its resident set in MiB, that of its
    analysis processes in MiB, how many there are)."""
    rest = [p for p in tree(pid) if p != pid]
    rss = 0
    for p in rest:
        try:
            rss += status_of(p, "VmRSS")
        except OSError:
            pass
    return status_of(pid, "Threads"), status_of(pid, "VmRSS") / 1024, rss / 1024, len(rest)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--requests", type=int, default=200)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--idle", type=int, default=400, help="idle connections opened at the end")
    args = parser.parse_args()
    env = dict(os.environ)
    server = subprocess.Popen([sys.executable, "-m", "sekcja.studio", "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    try:
        url = server.stdout.readline().strip()
        port = int(url.rsplit(":", 1)[1].strip("/"))
        for kind in GOOD:  # the analysis processes started and warm
            ask(port, kind)
        time.sleep(1.0)
        sizes = [("before", measure(server.pid))]
        for n in range(args.rounds):
            t = time.perf_counter()
            with ThreadPoolExecutor(args.clients) as pool:
                answers = list(pool.map(lambda k: ask(port, k), plan(args.requests)))
            wall = time.perf_counter() - t
            time.sleep(1.0)
            sizes.append((f"after round {n + 1}", measure(server.pid)))
            print(f"round {n + 1}: {len(answers)} requests, {args.clients} clients, {wall:.1f} s")
            print(f"  {'request':16} {'count':>5} {'median ms':>10} {'95% ms':>8} {'max ms':>8} {'errors':>6}")
            for kind in KINDS:
                times = sorted(1000 * s for k, s, _, _ in answers if k == kind)
                if not times:
                    continue
                errors = [st for k, _, st, ok in answers if k == kind and not ok]
                p95 = times[min(len(times) - 1, int(0.95 * len(times)))]
                print(f"  {kind:16} {len(times):5d} {statistics.median(times):10.1f} {p95:8.1f} "
                      f"{times[-1]:8.1f} {len(errors):6d}" + (f"  {errors[:3]}" if errors else ""))
        # connections opened and left silent: the server holds no more than
        # its cap, and closes those it holds at their deadline
        idle = []
        for _ in range(args.idle):
            try:
                idle.append(socket.create_connection(("127.0.0.1", port), timeout=5))
            except OSError:
                break
        time.sleep(1.0)
        sizes.append((f"{len(idle)} idle open", measure(server.pid)))
        refused = 0
        for s in idle:
            s.settimeout(0.05)
            try:
                refused += s.recv(12).startswith(b"HTTP/1.1 503")
            except OSError:
                pass
            s.close()
        print(f"{len(idle)} idle connections: {refused} answered 503 at once (over the cap)")
        print(f"{'':16} {'threads':>7} {'server MiB':>10} {'analysis MiB':>12} {'processes':>9}")
        for name, (threads, rss, rest, count) in sizes:
            print(f"{name:16} {threads:7d} {rss:10.1f} {rest:12.1f} {count:9d}")
    finally:
        server.terminate()
        server.wait(timeout=30)


if __name__ == "__main__":
    main()
