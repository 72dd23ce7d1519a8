"""The studio's guards, through its API and a server started as users start
it: requests addressed to another name or sent by another page are refused,
sections are checked before they are built, a slow client is cut off, the
connections are capped, a cheap request is not stuck behind dear ones, and a
503 says in the route's words what ran over or was lost."""

import json
import math
import os
import signal
import socket
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest

import sekcja
from sekcja.studio import Limits, create_app
from sekcja.studio.app import allowed_hosts, minima

E, NU = 2.1e5, 0.3
CHANNEL = dict(kind="lipped_channel", web=200, flange=70, lip=20, t=2, E=E, nu=NU)
DECK = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), (100, 200, 300, 1, 2.1e5, 0.3, 235)))


@pytest.fixture(scope="module")
def client():
    app = create_app(hosts=allowed_hosts("127.0.0.1", 8765))
    yield app.test_client()
    app.extensions["sekcja.studio"].workers.close()


@pytest.fixture(scope="module")
def hurried():
    """A studio whose time budget nothing meets: a request that reaches an
    analysis process gets 503."""
    app = create_app(Limits(seconds=1e-6))
    yield app.test_client()
    app.extensions["sekcja.studio"].workers.close()


def post(client, route, body, **headers):
    headers.setdefault("Host", "127.0.0.1:8765")
    r = client.post(route, data=json.dumps(body), content_type="application/json", headers=headers)
    return r.status_code, r.get_json()


# ---------------------------------------------------------------- who may ask

@pytest.mark.parametrize("host, status", [
    ("127.0.0.1:8765", 200), ("localhost:8765", 200), ("LOCALHOST:8765", 200), ("[::1]:8765", 200),
    ("evil.example:8765", 403),   # a name rebound to 127.0.0.1
    ("127.0.0.1:8766", 403), ("127.0.0.1", 403), ("127.0.0.1.evil.example:8765", 403), ("", 403),
])
def test_only_requests_addressed_to_the_server_are_answered(client, host, status):
    r = client.get("/api/kinds", headers={"Host": host})
    assert r.status_code == status
    if status == 403:
        assert "this studio answers requests addressed to" in r.get_json()["error"]
        assert "kinds" not in r.get_json()
    r = client.get("/", headers={"Host": host})
    assert r.status_code == status


def test_an_app_without_a_port_answers_the_loopback_names_only():
    c = create_app().test_client()
    assert c.get("/api/kinds", headers={"Host": "localhost:5000"}).status_code == 200
    assert c.get("/api/kinds", headers={"Host": "evil.example:5000"}).status_code == 403


def test_a_host_given_to_listen_on_is_answered_with_its_port():
    assert allowed_hosts("::1", 80) >= {"[::1]:80", "[::1]", "localhost", "127.0.0.1:80"}
    assert "my-machine:9000" in allowed_hosts("My-Machine", 9000)
    assert "my-machine:9001" not in allowed_hosts("my-machine", 9000)


@pytest.mark.parametrize("headers, content_type, status, words", [
    ({"Origin": "http://evil.example"}, "application/json", 403, "requests from other pages"),
    ({"Origin": "http://127.0.0.1:9999"}, "application/json", 403, "requests from other pages"),
    ({"Origin": "null"}, "application/json", 403, "requests from other pages"),
    ({"Origin": "http://127.0.0.1:8765"}, "application/json", 200, None),
    ({}, "application/json", 200, None),
    # what another page can send without asking first: sendBeacon, a no-cors fetch, a form
    ({}, None, 415, "without a Content-Type"),
    ({}, "text/plain", 415, "must be JSON"),
    ({}, "application/x-www-form-urlencoded", 415, "must be JSON"),
    ({}, "multipart/form-data; boundary=x", 415, "must be JSON"),
])
def test_a_post_from_another_page_or_not_json_is_refused(client, headers, content_type, status, words):
    kw = {"content_type": content_type} if content_type else {}
    r = client.post("/api/deck", data=json.dumps(DECK), headers=dict(headers, Host="127.0.0.1:8765"), **kw)
    assert r.status_code == status, r.get_json()
    if words:
        assert words in r.get_json()["error"] and "results" not in r.get_json()


def test_answers_keep_the_page_to_itself(client):
    r = client.get("/", headers={"Host": "127.0.0.1:8765"})
    csp = r.headers["Content-Security-Policy"]
    assert "default-src 'self'" in csp and "frame-ancestors 'none'" in csp
    assert r.headers["X-Frame-Options"] == "DENY" and r.headers["X-Content-Type-Options"] == "nosniff"


# ---------------------------------------------------------------- what is checked before the work

SIZES = [
    # a section too big to build, refused before it waits for a process
    ({"kind": "multicell", "widths": [1] * 2500, "depth": 100, "t": 3, "E": E, "nu": NU},
     "widths must be a list of 1 to 20 numbers", "section.widths"),
    ({"nodes": [[k, 0] for k in range(22)], "plates": [[0, 1, 1]]},
     "nodes must be a list of 2 to 21 points", "section.nodes"),
    ({"nodes": [[0, 0], [0, 1]], "plates": [[0, 1, 1]] * 21},
     "plates must be a list of 1 to 20 plates", "section.plates"),
    ({"nodes": [[0, 0], [0, 1]], "plates": [[0, 1, 1]], "edges": {str(k): "free" for k in range(3)}},
     "must map node numbers to edge names", "section.edges"),
    ({"kind": "plate", "b": 100, "t": 1, "E": E, "nu": NU, "edges": ["simple"] * 3},
     "must be a list of names (at most 2)", "section.edges"),
    # a value of the wrong type: a 400 naming it, not Python's error
    (dict(kind="i_section", depth=[190, 1], width=100, tw=5.6, tf=8.5, E=E, nu=NU),
     "depth = [190, 1] must be a number", "section.depth"),
    (dict(CHANNEL, web=[200]), "web = [200] must be a number", "section.web"),
    (dict(kind="rhs", width=[], depth=200, t_top=4, t_bottom=4, t_sides=4, E=E, nu=NU),
     "width = [] must be a number", "section.width"),
    ({"kind": "multicell", "widths": [], "depth": 100, "t": 3, "E": E, "nu": NU},
     "widths must be a list of 1 to 20 numbers", "section.widths"),
    ({"kind": "multicell", "widths": 100, "depth": 100, "t": 3, "E": E, "nu": NU},
     "widths must be a list of 1 to 20 numbers", "section.widths"),
    (dict(CHANNEL, load={"P": 1, "Q": 2}), "unknown field 'Q'", "section.load.Q"),
]


@pytest.mark.parametrize("section, words, field", SIZES, ids=[s[1][:30] for s in SIZES])
def test_a_section_is_checked_before_it_is_built(hurried, section, words, field):
    # a section that reached an analysis process would get 503: a 400 was
    # given before
    c = hurried
    for route, extra in (("/api/section", {}), ("/api/buckle", {"length": 100})):
        r = c.post(route, data=json.dumps(dict(section=section, **extra)), content_type="application/json")
        assert r.status_code == 400, r.get_json()
        assert words in r.get_json()["error"] and r.get_json()["field"] == field


def test_a_section_is_built_under_the_time_budget(hurried):
    r = hurried.post("/api/section", data=json.dumps({"section": CHANNEL}), content_type="application/json")
    assert r.status_code == 503 and "drawing the section took longer than 1e-06 s" in r.get_json()["error"]


# ---------------------------------------------------------------- what a 503 says

@pytest.mark.parametrize("route, body, said, unsaid", [
    ("/api/deck", DECK, "the box analysis of the deck took longer than 1e-06 s", ("lengths", "modes")),
    ("/api/signature", {"section": CHANNEL, "lengths": [100, 200], "modes": 1},
     "the signature curve (2 lengths, 1 mode each) took longer than 1e-06 s and was stopped: ask for "
     "fewer lengths or modes", ()),
    ("/api/buckle", {"section": CHANNEL, "length": 600}, "the buckling analysis at length 600 took longer",
     ("lengths", "modes")),
    ("/api/buckle", {"section": CHANNEL, "length": 600, "modes": 3}, "ask for fewer modes", ("lengths",)),
    ("/api/dsm", {"section": CHANNEL, "length": 1500, "fy": 350, "kind": "compression"},
     "the design strength in compression (its signature curve up to the member's length 1500)",
     ("modes",)),
])
def test_a_503_says_what_ran_over_in_the_words_of_the_route(hurried, route, body, said, unsaid):
    r = hurried.post(route, data=json.dumps(body), content_type="application/json")
    assert r.status_code == 503
    assert said in r.get_json()["error"]
    assert not any(w in r.get_json()["error"] for w in unsaid)


def test_a_deck_without_a_root_answers_the_engines_stop(client):
    deck = dict(DECK, A=1e30)
    status, out = post(client, "/api/deck", deck)
    r = sekcja.analyse(**deck)
    assert r.status != 0
    assert status == 200 and out["status"] == r.status and out["stop"] == r.stop


def test_a_cheap_request_is_not_stuck_behind_dear_ones():
    app = create_app(Limits(seconds=8))
    c = app.test_client()
    # two curves at very short lengths, 10 modes each: far beyond 8 s
    dear = {"section": CHANNEL, "lengths": list(np.linspace(2.0, 6.0, 400)), "modes": 10}
    with ThreadPoolExecutor(2) as pool:
        futures = [pool.submit(post, c, "/api/signature", dear) for _ in range(2)]
        waited = time.monotonic() + 60
        while len(app.extensions["sekcja.studio"].workers.pids(busy=True)) < 2 and time.monotonic() < waited:
            time.sleep(0.05)
        assert len(app.extensions["sekcja.studio"].workers.pids(busy=True)) == 2
        status, out = post(c, "/api/buckle", {"section": CHANNEL, "length": 600})
        running = [not f.done() for f in futures]
        answers = [f.result() for f in futures]
    assert status == 200 and out["critical_stress"] == sekcja.buckle(
        sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU), 600).critical_stress
    assert running == [True, True]
    assert [s for s, _ in answers] == [503, 503]
    app.extensions["sekcja.studio"].workers.close()


def test_a_process_killed_during_a_request_answers_503_in_plain_words():
    app = create_app(Limits(seconds=120))
    workers = app.extensions["sekcja.studio"].workers
    c = app.test_client()
    dear = {"section": CHANNEL, "lengths": list(np.linspace(2.0, 6.0, 400)), "modes": 10}
    with ThreadPoolExecutor(1) as pool:
        future = pool.submit(post, c, "/api/signature", dear)
        waited = time.monotonic() + 60
        while not workers.pids(busy=True) and time.monotonic() < waited:
            time.sleep(0.05)
        (pid,) = workers.pids(busy=True)
        os.kill(pid, signal.SIGKILL)
        status, out = future.result(timeout=60)
    assert status == 503
    assert out["error"] == ("the signature curve (400 lengths, 10 modes each) was lost: its analysis "
                            "process ended without an answer (it was killed by signal SIGKILL); a new "
                            "process has been started, ask again")
    status, out = post(c, "/api/buckle", {"section": CHANNEL, "length": 600}, Host="localhost")
    assert status == 200 and pid not in workers.pids()
    workers.close()


# ---------------------------------------------------------------- what the page reads

@pytest.mark.parametrize("curve, found", [
    ([3, 2, 1], []),              # still falling at the end: no minimum
    ([1, 2, 3], []),              # rising from the start
    ([3, 1, 2], [1]),
    ([3, 1, 1, 2], [1]),          # a flat bottom: its first point
    ([3, 1, 2, 0.5, 4], [1, 3]),
    ([3, math.nan, 1, 2], []),    # beside a length without a value
    ([2, 2, 2], []),
])
def test_minima_are_below_both_neighbours_and_never_an_end(curve, found):
    assert [m["index"] for m in minima(list(range(len(curve))), curve)] == found


def test_each_minimum_has_its_load_against_yield(client):
    lengths = list(np.geomspace(60, 3000, 20))
    for load, name in (("compression", "Pcr/Py"), ("bending", "Mcr/My")):
        status, out = post(client, "/api/signature", {"section": dict(CHANNEL, load=load), "lengths": lengths,
                                                      "fy": 350})
        assert status == 200 and out["ratio_name"] == name and out["minima"]
        for m in out["minima"]:
            assert m["ratio"] == m["value"] / 350
    status, out = post(client, "/api/signature", {"section": CHANNEL, "lengths": lengths})
    assert out["ratio_name"] is None and all("ratio" not in m for m in out["minima"])


def test_bending_of_a_section_given_in_compression_is_its_own_bending_pattern(client):
    status, out = post(client, "/api/dsm", {"section": CHANNEL, "length": 1500, "fy": 350, "kind": "bending"})
    bent = dict(CHANNEL, load="bending")
    del bent["kind"]
    r = sekcja.dsm.bending(sekcja.sections.lipped_channel(**bent), 1500, 350)
    assert status == 200 and out["Mn"] == r.Mn and out["My"] == r.My
    assert "the section's load was replaced by bending" in out["notes"][0]
    # a channel bent about its axis of symmetry: beam theory's lateral-torsional moment
    assert out["beam"]["mode"] == "lateral-torsional"
    assert out["beam"]["value"] == sekcja.dsm.classical_lateral_torsional(r.section, 1500)
    assert out["beam"]["ratio"] == r.Mcre / out["beam"]["value"]


@pytest.mark.parametrize("length, mode, field", [
    (2500, "flexural-torsional", "lowest"),                 # below either of its parts
    (6000, "flexural about the minor axis", "flexural_minor"),
])
def test_the_global_mode_is_named_with_its_beam_theory_load(client, length, mode, field):
    # the strip's global load of a long column is beam theory's within the
    # strip's few per cent (its distortion lowers it)
    status, out = post(client, "/api/dsm", {"section": CHANNEL, "length": length, "fy": 350,
                                            "kind": "compression"})
    assert status == 200
    g = out["classical"]
    assert out["beam"]["mode"] == mode and out["beam"]["value"] == g[field] == min(g.values())
    assert out["beam"]["ratio"] == out["Pcre"] / g[field] == pytest.approx(1, abs=0.02)


# ---------------------------------------------------------------- the server

@pytest.fixture(scope="module")
def slow_server(tmp_path_factory):
    """The studio from its command line, with 2 s for a request to arrive and
    4 connections at most."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(Path(sekcja.__file__).parents[1])] +
                                        ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    log = tmp_path_factory.mktemp("studio") / "stderr.txt"
    with open(log, "w") as err:
        p = subprocess.Popen([sys.executable, "-m", "sekcja.studio", "--port", "0", "--read-time", "2",
                              "--connections", "4"], stdout=subprocess.PIPE, stderr=err, text=True, env=env)
    try:
        url = p.stdout.readline().strip()
        yield int(url.rsplit(":", 1)[1].strip("/")), p
    finally:
        p.terminate()
        p.wait(timeout=30)


def ask(port, text):
    """The status line of the answer to a raw request."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(text.encode())
        return s.makefile("rb").readline().decode()


def test_a_foreign_host_is_refused_by_the_server(slow_server):
    port, _ = slow_server
    assert " 403 " in ask(port, f"GET /api/kinds HTTP/1.1\r\nHost: evil.example:{port}\r\nConnection: close\r\n\r\n")
    assert " 200 " in ask(port, f"GET /api/kinds HTTP/1.1\r\nHost: localhost:{port}\r\nConnection: close\r\n\r\n")


def test_a_client_sending_a_byte_now_and_then_is_cut_off(slow_server):
    port, p = slow_server
    request = f"GET /api/kinds HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Slow: " + "a" * 40
    sent = 0
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        try:
            for ch in request:  # one byte each 0.25 s: 20 s in all, the deadline is 2 s
                s.sendall(ch.encode())
                sent += 1
                time.sleep(0.25)
                s.setblocking(False)
                try:
                    if s.recv(1) == b"":
                        break
                except BlockingIOError:
                    pass
                finally:
                    s.setblocking(True)
        except (BrokenPipeError, ConnectionResetError):
            pass
    assert sent < len(request) // 2
    assert p.poll() is None


def test_connections_are_capped_and_freed(slow_server):
    port, _ = slow_server
    idle = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(4)]
    try:
        time.sleep(0.3)
        line = ask(port, f"GET /api/kinds HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n")
        assert " 503 " in line
    finally:
        for s in idle:
            s.close()
    # the idle ones were closed by their deadline, or by the client: room again
    waited = time.monotonic() + 10
    while " 200 " not in (line := ask(port, f"GET /api/kinds HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                            "Connection: close\r\n\r\n")) and time.monotonic() < waited:
        time.sleep(0.2)
    assert " 200 " in line
