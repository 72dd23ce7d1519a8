"""The studio's JSON API: each route against the module's own results, and
every kind of request it must refuse in its own words."""

import json
import math
import os
import shutil
import subprocess
import sys
import urllib.request
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest

import sekcja
from sekcja.studio import Limits, create_app
from sekcja.studio.app import is_loopback, stresses_of, url_of

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "box-100x200"
E, NU = 2.1e5, 0.3
CHANNEL = dict(kind="lipped_channel", web=200, flange=70, lip=20, t=2, E=E, nu=NU)
DECK = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), (100, 200, 300, 1, 2.1e5, 0.3, 235)))


@pytest.fixture(scope="module")
def client():
    return create_app().test_client()


def post(client, route, body):
    r = client.post(route, data=json.dumps(body), content_type="application/json")
    return r.status_code, r.get_json()


def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)


def console_program():
    """The built console program next to the module's build folder, or on PATH."""
    exe = Path(sekcja.__file__).resolve().parents[2] / "sekcja"
    return str(exe) if exe.is_file() and os.access(exe, os.X_OK) else shutil.which("sekcja")


def console(deck_text, folder):
    """WYSK.TXT and stderr of the console program run on a deck: the built
    executable next to the module's build folder or on PATH, else the
    module's deck runner (python3 -m sekcja)."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "DA.TXT").write_bytes(deck_text)
    exe = console_program()
    if exe:
        p = subprocess.run([exe], cwd=folder, capture_output=True, text=True, timeout=120)
    else:
        env = dict(os.environ, PYTHONPATH=str(Path(sekcja.__file__).parents[1]))
        p = subprocess.run([sys.executable, "-m", "sekcja", "--no-plots", str(folder)],
                           capture_output=True, text=True, timeout=120, env=env)
    return (folder / "WYSK.TXT").read_bytes(), p.stderr


# ---------------------------------------------------------------- the page

def test_the_page_and_its_files_are_served(client):
    page = client.get("/")
    assert page.status_code == 200
    html = page.get_data(as_text=True)
    for needed in ('id="analyse"', 'id="signature"', "/static/app.js", "/static/style.css"):
        assert needed in html
    # offline: nothing is fetched from another host
    assert "http://" not in html and "https://" not in html
    for name in ("app.js", "style.css"):
        r = client.get(f"/static/{name}")
        assert r.status_code == 200 and len(r.get_data()) > 1000
        assert "http://" not in r.get_data(as_text=True).replace("http://www.w3.org/2000/svg", "")


def test_kinds_are_the_ready_made_sections(client):
    k = client.get("/api/kinds").get_json()
    assert set(k["kinds"]) == set(sekcja.sections.__all__)
    params = [p["name"] for p in k["kinds"]["lipped_channel"]["parameters"]]
    assert params[:6] == ["web", "flange", "lip", "t", "E", "nu"]
    assert k["edges"] == list(sekcja.section.EDGES)
    # every example builds its section
    for name, kind in k["kinds"].items():
        status, out = post(client, "/api/section", {"section": dict(kind=name, **kind["example"])})
        assert status == 200, (name, out)


# ---------------------------------------------------------------- routes against the module

def test_deck_gives_the_console_results_byte_for_byte(client, tmp_path):
    status, out = post(client, "/api/deck", DECK)
    wysk, stderr = console((EXAMPLE / "DA.TXT").read_bytes(), tmp_path)
    assert status == 200 and out["status"] == 0 and out["stop"] is None
    assert out["results"].encode("ascii") == wysk
    # the note on the member is the console program's (this column buckles
    # lower in 3 half-waves)
    assert out["member"]["note"] is not None
    if console_program():
        assert out["member"]["note"] in stderr
    r = sekcja.analyse(**DECK)
    assert out["critical_stress"] == r.critical_stress
    assert out["member"]["half_waves"] == r.member_half_waves == 3
    assert out["limit_state"]["moment_ratio"] == r.limit_state.moment_ratio
    assert out["elastic_path"]["moment_ratio"] == list(r.elastic_path.moment_ratio)
    assert out["mechanism_path"]["shortening_ratio"] == list(r.mechanism_path.shortening_ratio)


def test_a_stopped_deck_is_a_result_with_its_text(client, tmp_path):
    # a very slender aluminium box: the effective width vanishes, the console stops
    text = (ROOT / "tests" / "data" / "reference" / "kapa-80x80" / "DA.TXT").read_bytes()
    deck = dict(zip(DECK, sekcja.read_deck(text)))
    status, out = post(client, "/api/deck", deck)
    wysk, stderr = console(text, tmp_path)
    assert status == 200 and out["status"] == 1 and out["stop"] == "BLAD W KAPA" in stderr
    assert out["results"].encode("ascii") == wysk and out["limit_state"] is None


def test_signature_is_the_module_signature(client):
    lengths = list(np.geomspace(60, 6000, 25))
    status, out = post(client, "/api/signature", {"section": CHANNEL, "lengths": lengths, "modes": 1})
    assert status == 200
    curve = sekcja.signature(channel(), lengths)
    curve = stresses_of(curve)
    assert out["lengths"] == lengths
    assert len(out["critical_stress"]) == 1 and out["critical_stress"][0] == list(curve)
    # each minimum lies below its neighbours; the end of the curve, its
    # lowest value, still falls (the global branch) and is no minimum
    assert curve.min() == curve[-1] and out["minima"]
    for m in out["minima"]:
        k = m["index"]
        assert 0 < k < len(curve) - 1
        assert curve[k] == m["value"] and lengths[k] == m["length"]
        assert curve[k - 1] > curve[k] <= curve[k + 1]
    if not hasattr(sekcja, "classify"):
        assert out["labels"] is None
        return
    # each point labelled as classify labels the mode buckle finds there, and
    # the minima are the lowest of each label: local and distortional
    expected = []
    for L, v in zip(lengths, curve):
        r = sekcja.buckle(channel(), L)
        expected.append(sekcja.classify(r).label if r.critical_stress == v else "")
    assert out["labels"] == [expected]
    assert [m["label"] for m in out["minima"]] == ["local", "distortional"]


def test_buckle_of_a_plate_is_k_4(client):
    # simply supported plate at L = b: sigma = 4 pi^2 E / (12 (1 - nu^2)) (t/b)^2
    plate = dict(kind="plate", b=100, t=1, E=E, nu=NU)
    status, out = post(client, "/api/buckle", {"section": plate, "length": 100})
    assert status == 200 and out["status"] == 0 and out["half_waves"] == 1
    exact = 4 * math.pi ** 2 * E / (12 * (1 - NU ** 2)) * (1 / 100) ** 2
    assert out["critical_stress"] == pytest.approx(exact, rel=1e-4)
    # one plate drawn along x from 0 to b, deflecting normal to it, largest at the middle
    (d,) = out["drawing"]
    assert d["x"][0] == 0 and d["x"][-1] == pytest.approx(100) and set(d["y"]) == {0}
    uy = np.abs(d["uy"])
    assert np.argmax(uy) == len(uy) // 2 and uy[0] == pytest.approx(0, abs=1e-6 * uy.max())


def test_a_whole_number_argument_stays_one(client):
    # steps must be a whole number: 8 is taken, 8.5 refused in the module's words
    plate = dict(kind="plate", b=100, t=1, E=E, nu=NU, steps=8)
    status, out = post(client, "/api/buckle", {"section": plate, "length": 100})
    s = sekcja.sections.plate(100, 1, E, NU, steps=8)
    assert status == 200 and out["critical_stress"] == sekcja.buckle(s, 100).critical_stress
    status, out = post(client, "/api/buckle", {"section": dict(plate, steps=8.5), "length": 100})
    assert status == 400 and "steps = 8.5 must be a whole number" in out["error"]


def test_buckle_is_the_module_buckle_with_its_mode(client):
    status, out = post(client, "/api/buckle", {"section": CHANNEL, "length": 600})
    r = sekcja.buckle(channel(), 600)
    assert status == 200
    for key in ("critical_stress", "load_parameter", "half_waves", "strain", "status"):
        assert out[key] == getattr(r, key)
    assert out["coefficients"]["A1111"] == r.coefficients.A1111
    assert len(out["plates"]) == len(out["drawing"]) == 5
    for p, m in zip(out["plates"], r.mode):
        assert p["eta"] == list(m.eta) and p["deflection"] == list(m.deflection)


def test_a_curved_plate_between_nodes_is_its_arc():
    from sekcja.studio.app import outline
    # a quarter circle of radius 100 from (100, 0) to (0, 100), centre at the origin
    plate = sekcja.Plate(None, 1, radius=100)
    s = sekcja.Section.from_nodes([(100, 0), (0, 100)], [(0, 1, plate)], E=E, nu=NU)
    (d,) = outline(s)
    assert np.hypot(d["x"], d["y"]) == pytest.approx(100, rel=1e-12)
    assert (d["x"][0], d["y"][0]) == pytest.approx((100, 0)) and (d["x"][-1], d["y"][-1]) == pytest.approx((0, 100))


def test_section_outline_is_the_channel_to_scale(client):
    status, out = post(client, "/api/section", {"section": CHANNEL})
    assert status == 200 and out["plates"] == 5
    xs = [x for p in out["outline"] for x in p["x"]]
    ys = [y for p in out["outline"] for y in p["y"]]
    assert sorted([max(xs) - min(xs), max(ys) - min(ys)]) == pytest.approx([70, 200])


def test_design_strength_is_the_module_method_or_said_missing(client):
    body = {"section": CHANNEL, "length": 1500, "fy": 350, "kind": "compression"}
    status, out = post(client, "/api/dsm", body)
    if not hasattr(sekcja, "dsm"):
        assert status == 501 and "sekcja.dsm" in out["error"]
        return
    r = sekcja.dsm.compression(channel(), 1500, 350)
    assert status == 200 and out["Pn"] == r.Pn and out["governs"] == r.governs


def test_node_sections_are_from_nodes_or_said_missing(client):
    nodes = [[70, 180], [70, 200], [0, 200], [0, 0], [70, 0], [70, 20]]
    plates = [[k, k + 1, 2] for k in range(5)]
    given = dict(nodes=nodes, plates=plates, E=E, nu=NU, load="compression")
    status, out = post(client, "/api/buckle", {"section": given, "length": 600})
    if not hasattr(sekcja.Section, "from_nodes"):
        assert status == 501 and "from_nodes" in out["error"]
        return
    s = sekcja.Section.from_nodes(nodes, [tuple(p) for p in plates], E=E, nu=NU)
    assert status == 200 and out["critical_stress"] == sekcja.buckle(s, 600).critical_stress


def test_a_section_the_engine_cannot_analyse_yet_is_said_so(client):
    # an I section branches at both flanges
    given = dict(kind="i_section", depth=190, width=100, tw=5.6, tf=8.5, E=E, nu=NU)
    s = sekcja.sections.i_section(190, 100, 5.6, 8.5, E, NU)
    status, out = post(client, "/api/buckle", {"section": given, "length": 3000})
    try:
        r = sekcja.buckle(s, 3000)
    except NotImplementedError as e:
        assert status == 501 and out["error"] == str(e)
        return
    assert status == 200 and out["critical_stress"] == r.critical_stress


def test_several_modes_are_the_module_modes_or_said_missing(client):
    takes_modes = "modes" in __import__("inspect").signature(sekcja.buckle).parameters
    status, out = post(client, "/api/buckle", {"section": CHANNEL, "length": 5000, "modes": 2})
    if not takes_modes:
        assert status == 501 and out["field"] == "modes" and "modes=n" in out["error"]
        return
    # at 5000 mm two modes lie 0.3 % apart (58.27 and 58.45 MPa): both, each with its shape
    r = sekcja.buckle(channel(), 5000, modes=2)
    assert status == 200 and out["critical_stresses"] == list(r.critical_stresses)
    assert len(out["modes_drawing"]) == 2 and all(d is not None and len(d) == 5 for d in out["modes_drawing"])
    second = sekcja.buckle(channel(), 5000, half_waves=r.half_waves,
                           window=(sum(r.load_parameters) / 2, 1.05 * r.load_parameters[1], 0.01))
    assert second.critical_stress == pytest.approx(r.critical_stresses[1], rel=1e-6)
    if hasattr(sekcja, "classify"):
        assert out["labels"] == [sekcja.classify(r).label, sekcja.classify(second).label]
    lengths = [600.0, 5000.0]
    status, out = post(client, "/api/signature", {"section": CHANNEL, "lengths": lengths, "modes": 3})
    assert status == 200 and len(out["critical_stress"]) == 3
    for k, L in enumerate(lengths):
        assert [c[k] for c in out["critical_stress"]] == list(sekcja.buckle(channel(), L, modes=3).critical_stresses)


# ---------------------------------------------------------------- refusals

BAD = [
    # route, body (or raw text), the error's words, the field named
    ("/api/signature", "{", "not valid JSON", None),
    ("/api/signature", "[1, 2]", "must be a JSON object", None),
    ("/api/deck", '{"A": NaN}', "not valid JSON", None),
    ("/api/deck", "[" * 50000 + "]" * 50000, "not valid JSON", None),
    ("/api/deck", dict(DECK, X=1), "unknown field 'X'", "X"),
    ("/api/deck", {k: v for k, v in DECK.items() if k != "SIGY"}, "SIGY is missing", "SIGY"),
    ("/api/deck", dict(DECK, A="abc"), 'A = "abc" must be a number', "A"),
    ("/api/deck", dict(DECK, H=True), "H = true must be a number", "H"),
    ("/api/deck", dict(DECK, A=-100), "arguments: A (flange width) = -100 must be a positive number", "A"),
    ("/api/deck", dict(DECK, NI=0.7), "must satisfy -1 < NI <= 0.5", "NI"),
    ("/api/buckle", {"section": dict(CHANNEL, kind="octagon"), "length": 100},
     'kind = "octagon" must be one of', "section.kind"),
    ("/api/buckle", {"section": dict(CHANNEL, kind=["lipped_channel"]), "length": 100},
     'kind = ["lipped_channel"] must be one of', "section.kind"),
    ("/api/buckle", {"section": 5, "length": 100}, "section must be an object", "section"),
    ("/api/buckle", {"section": {"web": 1}, "length": 100}, "needs a kind", "section"),
    ("/api/buckle", {"section": {k: v for k, v in CHANNEL.items() if k != "web"}, "length": 100},
     "web is missing", "section.web"),
    ("/api/buckle", {"section": dict(CHANNEL, web=""), "length": 100}, 'web = "" must be a number',
     "section.web"),
    ("/api/buckle", json.dumps({"section": dict(CHANNEL, web=7), "length": 100}).replace("7", "1e400"),
     "web = inf must be a number", "section.web"),
    ("/api/buckle", {"section": dict(CHANNEL, web=10 ** 400), "length": 100}, "must be a number",
     "section.web"),
    ("/api/buckle", {"section": dict(CHANNEL, web=-5), "length": 100},
     "plates[2]: width = -5 must be a positive finite number", None),
    ("/api/buckle", {"section": dict(CHANNEL, load="torsion"), "length": 100},
     "load = 'torsion' must be one of compression, bending", None),
    ("/api/buckle", {"section": dict(CHANNEL, colour="red"), "length": 100},
     "unknown field 'colour'", "section.colour"),
    ("/api/buckle", {"section": CHANNEL, "length": -1}, "length = -1 must be a positive finite number",
     None),
    ("/api/buckle", {"section": CHANNEL}, "length is missing", "length"),
    ("/api/signature", {"section": CHANNEL, "lengths": []}, "lengths must be a list of 1 to", "lengths"),
    ("/api/signature", {"section": CHANNEL, "lengths": 100}, "lengths must be a list of 1 to", "lengths"),
    ("/api/signature", {"section": CHANNEL, "lengths": [100] * 401}, "lengths must be a list of 1 to 400",
     "lengths"),
    ("/api/signature", {"section": CHANNEL, "lengths": [100, "x"]}, 'lengths[1] = "x" must be a number',
     "lengths[1]"),
    ("/api/signature", {"section": CHANNEL, "lengths": [100], "modes": 0}, "modes = 0 must be a whole number",
     "modes"),
    ("/api/signature", {"section": CHANNEL, "lengths": [100], "modes": 11}, "from 1 to 10", "modes"),
    ("/api/signature", {"section": CHANNEL, "lengths": [100], "modes": 1.5}, "modes = 1.5 must be", "modes"),
    ("/api/dsm", {"section": CHANNEL, "length": 1500, "fy": 350, "kind": "torsion"},
     'kind = "torsion" must be one of compression, bending', "kind"),
    ("/api/dsm", {"section": CHANNEL, "length": 1500, "kind": "compression"}, "fy is missing", "fy"),
    ("/api/section", {"section": dict(kind="plate", b=100, t=1, E=E, nu=NU, edges="simple")},
     'edges = "simple" must be a list of names', "section.edges"),
    ("/api/section", {"section": dict(kind="plate", b=100, t=1, E=E, nu=NU, edges=["simple", "glued"])},
     "must be one of antisymmetry", None),
]


@pytest.mark.parametrize("route, body, words, field", BAD, ids=[f"{b[0]}:{b[2][:30]}" for b in BAD])
def test_bad_requests_are_refused_in_the_programs_words(client, route, body, words, field):
    data = body if isinstance(body, str) else json.dumps(body)
    r = client.post(route, data=data, content_type="application/json")
    out = r.get_json()
    assert r.status_code == 400, out
    assert words in out["error"] and out["field"] == field


def test_node_sections_are_checked_before_the_module_sees_them(client):
    cases = [
        (dict(nodes=[[0, 0], [1]], plates=[[0, 1, 1]]), "nodes[1] = [1] must be a point", "section.nodes[1]"),
        (dict(nodes=[[0, 0], [0, 1]], plates=[[0, 2, 1]]), "plates[0].j = 2 must be a whole number from 0 to 1",
         "section.plates[0].j"),
        (dict(nodes=[[0, 0], [0, "y"]], plates=[[0, 1, 1]]), 'nodes[1].y = "y" must be a number',
         "section.nodes[1].y"),
    ]
    for given, words, field in cases:
        status, out = post(client, "/api/section", {"section": given})
        if not hasattr(sekcja.Section, "from_nodes"):
            assert status == 501
            continue
        assert status == 400 and words in out["error"] and out["field"] == field


def test_requests_are_bounded_in_size_type_and_method():
    client = create_app(Limits(body_bytes=1000)).test_client()
    big = json.dumps({"section": CHANNEL, "lengths": [100.0] * 300})
    r = client.post("/api/signature", data=big, content_type="application/json")
    assert r.status_code == 400 and "more than 1000 bytes" in r.get_json()["error"]
    r = client.post("/api/deck", data=json.dumps(DECK), content_type="text/plain")
    assert r.status_code == 415 and "must be JSON" in r.get_json()["error"]
    r = client.get("/api/deck")
    assert r.status_code == 405 and "error" in r.get_json()
    r = client.post("/api/nothing", data="{}", content_type="application/json")
    assert r.status_code == 404 and "error" in r.get_json()


def test_an_analysis_over_its_time_is_stopped_and_its_process_replaced():
    from sekcja.studio.app import Refused, Workers, buckled, curve
    client = create_app(Limits(seconds=1e-6)).test_client()
    status, out = post(client, "/api/signature", {"section": CHANNEL, "lengths": list(np.geomspace(30, 3000, 80))})
    assert status == 503 and "longer than 1e-06 s" in out["error"]
    # 800 analyses at very short lengths, far beyond 0.3 s: stopped, then
    # the next analysis runs in a new process
    workers = Workers(Limits(seconds=0.3, workers=1))
    with pytest.raises(Refused) as e:
        workers.run(curve, channel(), list(np.linspace(2.0, 6.0, 400)), 1)
    assert e.value.status == 503
    workers.limits = Limits(seconds=120, workers=1)
    assert workers.run(buckled, channel(), 150.0, 1)["critical_stress"] == sekcja.buckle(channel(), 150.0).critical_stress


def test_an_exception_in_an_analysis_comes_back_as_it_was():
    from sekcja.studio.app import Refused, Workers, buckled, section_of
    workers = Workers(Limits(workers=1))
    with pytest.raises(ValueError, match="length = -1 must be a positive finite number"):
        workers.run(buckled, channel(), -1.0, 1)
    with pytest.raises(Refused) as e:
        workers.run(section_of, {"kind": "lipped_channel"})
    assert (str(e.value), e.value.field, e.value.status) == (
        "section lipped_channel: web is missing", "section.web", 400)


def test_several_requests_at_once_get_their_own_answers(client):
    lengths = [[100.0 * k, 200.0 * k] for k in range(1, 7)]
    with ThreadPoolExecutor(6) as pool:
        answers = list(pool.map(
            lambda L: post(create_app().test_client() if L[0] == 300 else client, "/api/signature",
                           {"section": CHANNEL, "lengths": L}), lengths))
    for L, (status, out) in zip(lengths, answers):
        assert status == 200 and out["critical_stress"][0] == [sekcja.buckle(channel(), v).critical_stress for v in L]


# ---------------------------------------------------------------- the server

@pytest.mark.parametrize("host, loopback", [("127.0.0.1", True), ("127.8.9.10", True), ("::1", True),
                                            ("localhost", True), ("0.0.0.0", False), ("192.0.2.1", False),
                                            ("example.org", False)])
def test_loopback_hosts(host, loopback):
    assert is_loopback(host) is loopback


def test_url_of_an_ipv6_host_has_brackets():
    assert url_of("::1", 8765) == "http://[::1]:8765/"


def test_a_host_off_loopback_is_warned_about(pythonpath_env):
    # 192.0.2.1 (a documentation address) is on no interface: the warning,
    # then the refusal to listen
    p = subprocess.run([sys.executable, "-m", "sekcja.studio", "--host", "192.0.2.1", "--port", "0"],
                       capture_output=True, text=True, timeout=60, env=pythonpath_env)
    assert "warning: listening on 192.0.2.1, not on a loopback address" in p.stderr
    assert p.returncode == 2 and "cannot listen on 192.0.2.1" in p.stderr


def test_the_server_prints_its_url_and_survives_bad_requests(pythonpath_env):
    p = subprocess.Popen([sys.executable, "-m", "sekcja.studio", "--port", "0"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, env=pythonpath_env)
    try:
        url = p.stdout.readline().strip()
        assert url.startswith("http://127.0.0.1:") and url.endswith("/") and not url.endswith(":0/")

        def ask(route, data):
            req = urllib.request.Request(url + route.lstrip("/"), data=data.encode(),
                                         headers={"Content-Type": "application/json"})
            try:
                with urllib.request.urlopen(req, timeout=60) as r:
                    return r.status, json.loads(r.read())
            except urllib.error.HTTPError as e:
                return e.code, json.loads(e.read())

        bad = ["{", json.dumps({"section": "x"}), json.dumps(dict(DECK, A=[1]))] * 2
        good = [json.dumps({"section": CHANNEL, "length": 100.0 * k}) for k in range(1, 5)]
        with ThreadPoolExecutor(5) as pool:
            answers = list(pool.map(lambda d: ask("/api/buckle" if "length" in d else "/api/deck", d), bad + good))
        assert [s for s, _ in answers] == [400] * len(bad) + [200] * len(good)
        assert answers[-1][1]["critical_stress"] == sekcja.buckle(channel(), 400.0).critical_stress
        assert p.poll() is None
    finally:
        p.terminate()
        p.wait(timeout=30)
