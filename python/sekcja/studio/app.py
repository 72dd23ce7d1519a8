"""The studio's web face: routes that parse and check a request, call the
module's public API and answer JSON.

Routes (every POST takes and answers a JSON object):

    GET  /                 the page (static/index.html)
    GET  /api/kinds        the ready-made sections, their parameters and an example
    POST /api/section      {"section": S} -> the section's outline, to draw it
    POST /api/deck         {"A", "B", "L", "H", "E", "NI", "SIGY"} -> the box analysis
    POST /api/signature    {"section": S, "lengths": [...], "modes": n} -> the curve
    POST /api/buckle       {"section": S, "length": L} -> the critical load and its mode
    POST /api/dsm          {"section": S, "length": L, "fy": fy, "kind": ...} -> strengths

A section S is {"kind": name, ...the keyword arguments of sekcja.sections.name}
or {"nodes": [[x, y], ...], "plates": [[i, j, t], ...], "E", "nu", "load",
"edges"} as Section.from_nodes takes them.

A request the program cannot take gets status 400 and {"error": text,
"field": name or null}; a capability this build of the module lacks gets 501;
an analysis that outlasts the time budget gets 503.  Each request is bounded:
its body (Limits.body_bytes), the lengths of a curve and the number of modes,
and its time (Limits.seconds: the analyses run in Limits.workers processes of
their own, and one still running when its time is up is stopped).
"""

import concurrent.futures as cf
import dataclasses
import inspect
import ipaddress
import json
import math
import multiprocessing
import os
import re
import signal
import socket
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from types import SimpleNamespace

import numpy as np
from flask import Flask, jsonify, request, send_from_directory
from werkzeug.exceptions import HTTPException
from werkzeug.serving import ThreadedWSGIServer, WSGIRequestHandler

import sekcja
from .. import sections as ready

DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 8765
STATIC = Path(__file__).resolve().parent / "static"

#: The box deck's seven values, in the deck's order.
DECK = ("A", "B", "L", "H", "E", "NI", "SIGY")

#: Example dimensions of the ready-made sections, offered by the page.
EXAMPLES = {
    "lipped_channel": dict(web=200, flange=70, lip=20, t=2),
    "hat": dict(top=100, web=80, brim=30, t=1.5),
    "zed": dict(web=200, flange=70, lip=20, t=2),
    "box": dict(A=100, B=200, HA=1, HB=1, load="bending"),
    "plate": dict(b=100, t=1),
    "cylinder_panel": dict(R=500, t=1, angle=30),
    "i_section": dict(depth=190, width=100, tw=5.6, tf=8.5),
    "tee": dict(depth=100, width=100, tw=6, tf=8),
    "angle": dict(width=60, height=60, t=5),
    "cruciform": dict(arm=50, t=2),
    "rhs": dict(width=100, depth=200, t_top=4, t_bottom=4, t_sides=4),
    "multicell": dict(widths=[100, 100], depth=100, t=3),
}
MATERIAL = dict(E=2.1e5, nu=0.3)


@dataclass(frozen=True)
class Limits:
    """What one request may ask for, and what the server holds at once."""
    body_bytes: int = 256 * 1024   # size of a request body
    lengths: int = 400             # lengths of one signature curve
    modes: int = 10                # modes per length
    seconds: float = 20.0          # time of one analysis, waiting for a process included
    workers: int = 2               # analysis processes for any analysis
    quick_workers: int = 1         # analysis processes kept for quick ones
    quick_cost: int = 8            # the most analyses at one length of a quick request
    read_seconds: float = 10.0     # time to receive one request, from its first byte or the last answer
    connections: int = 32          # connections open at once


class Refused(Exception):
    """A request the studio does not take: its text, the field it names, the status."""

    def __init__(self, message, field=None, status=400):
        super().__init__(message)
        self.field, self.status = field, status

    def __reduce__(self):  # it crosses from the analysis process to the server
        return Refused, (str(self), self.field, self.status)


# ---------------------------------------------------------------- checks

def _is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def number(v, name):
    """A finite number (a whole number stays one)."""
    try:
        if _is_number(v) and math.isfinite(float(v)):
            return v
    except OverflowError:
        pass
    raise Refused(f"{name} = {_shown(v)} must be a number", name)


def whole(v, name, low, high):
    if not (isinstance(v, int) and not isinstance(v, bool)) or not low <= v <= high:
        raise Refused(f"{name} = {_shown(v)} must be a whole number from {low} to {high}", name)
    return v


def numbers(v, name, low, high):
    """A list of low to high finite numbers."""
    if not isinstance(v, list) or not low <= len(v) <= high:
        raise Refused(f"{name} must be a list of {low} to {high} numbers", name)
    return [number(x, f"{name}[{k}]") for k, x in enumerate(v)]


def _shown(v):
    text = json.dumps(v) if not isinstance(v, float) else repr(v)
    return text if len(text) <= 40 else text[:37] + "..."


def only(data, allowed, where="the request"):
    extra = sorted(set(data) - set(allowed))
    if extra:
        raise Refused(f"{where}: unknown field {extra[0]!r} (expected {', '.join(allowed)})", extra[0])


def need(data, name):
    if name not in data:
        raise Refused(f"{name} is missing", name)
    return data[name]


# ---------------------------------------------------------------- sections
# A section is checked in the request's thread (kinds, types and sizes: the
# cheap part) and built in an analysis process, under the time budget.

#: Plates of one section (the engine's bound); a list of widths holds no
#: more, and a section between nodes has at most one node more.
PLATES = sekcja.section.MAX_PLATES


def ready_made():
    """The ready-made sections: name -> (function, its parameters)."""
    out = {}
    for name in ready.__all__:
        f = getattr(ready, name, None)
        if callable(f):
            out[name] = (f, inspect.signature(f).parameters)
    return out


def _takes_list(kind, name):
    """Whether a ready-made section's argument is a list of numbers (its
    example is one)."""
    return isinstance(EXAMPLES.get(kind, {}).get(name), list)


def _argument(kind, name, default, v):
    """A ready-made section's argument, checked by the kind of its default:
    a number where there is none or a number (a list of 1 to PLATES numbers
    where the section takes a list), a name where it is a name, a list of
    names where it is a tuple."""
    empty = inspect.Parameter.empty
    if isinstance(default, str):
        if isinstance(v, str):
            return v
        if name == "load" and isinstance(v, dict):
            extra = sorted(set(v) - {"P", "Mx", "My"})
            if extra:
                raise Refused(f"load: unknown field {extra[0]!r} (expected P, Mx, My)", f"load.{extra[0]}")
            return {str(k): number(x, f"load.{k}") for k, x in v.items()}
        raise Refused(f"{name} = {_shown(v)} must be a name", name)
    if isinstance(default, tuple):
        if isinstance(v, list) and len(v) <= len(default) and all(isinstance(x, str) for x in v):
            return tuple(v)
        raise Refused(f"{name} = {_shown(v)} must be a list of names (at most {len(default)})", name)
    if default is None and v is None:
        return None
    if default is empty or default is None or _is_number(default):
        if _takes_list(kind, name):
            return numbers(v, name, 1, PLATES)
        return number(v, name)
    raise Refused(f"{name}: this argument is not taken from the page", name)


def _ready_section(given):
    kinds = ready_made()
    kind = given["kind"]
    if not isinstance(kind, str) or kind not in kinds:
        raise Refused(f"kind = {_shown(kind)} must be one of {', '.join(kinds)}", "kind")
    _, params = kinds[kind]
    only(given, ["kind"] + list(params), f"section {kind}")
    args = {}
    for name, p in params.items():
        if name in given:
            args[name] = _argument(kind, name, p.default, given[name])
        elif p.default is inspect.Parameter.empty:
            raise Refused(f"section {kind}: {name} is missing", name)
    return ("kind", kind, args)


NODE_FIELDS = ("nodes", "plates", "E", "nu", "load", "edges", "reference")


def _node_section(given):
    if getattr(sekcja.Section, "from_nodes", None) is None:
        raise Refused("sections of nodes and plates need Section.from_nodes, which this build of "
                      "the sekcja module lacks; choose a ready-made section", "nodes", 501)
    only(given, NODE_FIELDS, "section")
    nodes = need(given, "nodes")
    plates = need(given, "plates")
    if not isinstance(nodes, list) or not 2 <= len(nodes) <= PLATES + 1:
        raise Refused(f"nodes must be a list of 2 to {PLATES + 1} points [x, y]", "nodes")
    if not isinstance(plates, list) or not 1 <= len(plates) <= PLATES:
        raise Refused(f"plates must be a list of 1 to {PLATES} plates [i, j, t]", "plates")
    xy = []
    for k, p in enumerate(nodes):
        if not isinstance(p, list) or len(p) != 2:
            raise Refused(f"nodes[{k}] = {_shown(p)} must be a point [x, y]", f"nodes[{k}]")
        xy.append((number(p[0], f"nodes[{k}].x"), number(p[1], f"nodes[{k}].y")))
    ijt = []
    for k, p in enumerate(plates):
        if not isinstance(p, list) or len(p) != 3:
            raise Refused(f"plates[{k}] = {_shown(p)} must be [i, j, t]", f"plates[{k}]")
        ijt.append((whole(p[0], f"plates[{k}].i", 0, len(xy) - 1),
                    whole(p[1], f"plates[{k}].j", 0, len(xy) - 1),
                    number(p[2], f"plates[{k}].t")))
    kw = {}
    for name in ("E", "nu"):
        if name in given:
            kw[name] = number(given[name], name)
    if "load" in given:
        kw["load"] = _argument("", "load", "compression", given["load"])
    if "reference" in given and given["reference"] is not None:
        kw["reference"] = whole(given["reference"], "reference", 0, len(ijt) - 1)
    edges = given.get("edges")
    if edges is not None:
        bad = Refused(f"edges = {_shown(edges)} must map node numbers to edge names", "edges")
        if not isinstance(edges, dict) or len(edges) > len(xy) or \
                not all(isinstance(v, str) for v in edges.values()):
            raise bad
        try:
            kw["edges"] = {int(k): v for k, v in edges.items()}
        except ValueError:
            raise bad from None
    return ("nodes", xy, ijt, kw)


def checked_section(given):
    """The section a request describes, checked but not built (a value
    build() takes, in an analysis process); a field it names is
    "section.<name>"."""
    try:
        return _checked(given)
    except Refused as e:
        if e.field and e.field != "section":
            e.field = f"section.{e.field}"
        raise


def _checked(given):
    if not isinstance(given, dict):
        raise Refused("section must be an object: {\"kind\": ...} or {\"nodes\": ..., \"plates\": ...}",
                      "section")
    if "kind" in given:
        return _ready_section(given)
    if "nodes" in given or "plates" in given:
        return _node_section(given)
    raise Refused("section needs a kind (a ready-made section) or nodes and plates", "section")


def build(spec):
    """The Section of a checked description (checked_section), or the
    Section given."""
    if isinstance(spec, sekcja.Section):
        return spec
    if spec[0] == "kind":
        _, kind, args = spec
        f, _ = ready_made()[kind]
        try:
            return f(**args)
        except TypeError as e:  # an argument of a type the function does not take
            raise Refused(f"section {kind}: {e}", "section") from None
    _, xy, ijt, kw = spec
    return sekcja.Section.from_nodes(xy, ijt, **kw)


def section_of(given):
    """The Section a request describes (checked, then built)."""
    return build(checked_section(given))


def bending_of(spec):
    """A checked description with the section's own bending load in place of
    a compression (the module builds the pattern: load="bending"), and
    whether it was replaced; a section given a bending load or a mapping of
    actions keeps it."""
    if spec[0] == "kind":
        _, kind, args = spec
        params = ready_made()[kind][1]
        if "load" not in params or args.get("load", params["load"].default) != "compression":
            return spec, False
        return ("kind", kind, dict(args, load="bending")), True
    _, xy, ijt, kw = spec
    if kw.get("load", "compression") != "compression":
        return spec, False
    return ("nodes", xy, ijt, dict(kw, load="bending")), True


def outline(section):
    """The section's plates, undeformed: [{"x": [...], "y": [...]}] per plate,
    in section units."""
    zero = [SimpleNamespace(eta=np.linspace(p.part[0], p.part[1], 17), states=np.zeros((8, 17)))
            for p in section.plates]
    return [dict(x=x, y=y) for x, y, _, _ in geometry(section, zero)]


def geometry(section, mode):
    """(x, y, ux, uy) per plate, as sekcja.plot draws them: the points of the
    modelled part of each plate and the mode's displacement there (`mode`:
    PlateMode per plate).  A section between nodes is drawn where its nodes
    are."""
    from .. import plot
    return plot.section_geometry(SimpleNamespace(section=section, mode=mode), heading=None)


# ---------------------------------------------------------------- answers

def plain(v, skip=("section",)):
    """v as JSON values: dataclasses and named tuples as objects, arrays as
    lists, nan and infinities as null."""
    if v is None or isinstance(v, (bool, str)):
        return v
    if isinstance(v, (int, np.integer)):
        return int(v)
    if isinstance(v, (float, np.floating)):
        return float(v) if math.isfinite(v) else None
    if dataclasses.is_dataclass(v) and not isinstance(v, type):
        return {f.name: plain(getattr(v, f.name)) for f in dataclasses.fields(v) if f.name not in skip}
    if hasattr(v, "_asdict"):
        return {k: plain(x) for k, x in v._asdict().items()}
    if isinstance(v, dict):
        return {str(k): plain(x) for k, x in v.items() if k not in skip}
    if isinstance(v, (list, tuple, np.ndarray)):
        return [plain(x) for x in v]
    return str(v)


def member_note(r):
    """The console's note on the member, or None where it writes none."""
    if r.member_half_waves is None or r.member_half_waves == r.half_waves:
        return None
    n, m, one = r.member_half_waves, "%.4g" % r.member_critical_stress, "%.4g" % r.critical_stress
    if r.member_capped:
        return (f"sekcja: note: this column buckles at {m} in {n} half-waves over L (one half-wave: "
                f"{one}), and the critical stress was still falling there: the member's value is "
                f"lower still; run with --half-waves 1:{n} to analyse that mode")
    return (f"sekcja: note: in {n} half-waves over L this column buckles at {m} (one half-wave: "
            f"{one}); run with --half-waves 1:{n} to analyse that mode")


def minima(lengths, curve, labels=None):
    """The minima of a curve: [{"length", "value", "label", "index"}] of each
    point below the point before it and not above the point after it (the
    first of a flat bottom), and, where labels are given, only the lowest
    minimum of each label.  The ends of the curve are not minima: the curve
    may fall on beyond them."""
    c = np.asarray(curve, dtype=float)
    found = []
    for k in range(1, len(c) - 1):
        if np.isfinite(c[k]) and c[k] < c[k - 1] and c[k] <= c[k + 1]:
            found.append(dict(length=float(lengths[k]), value=float(c[k]),
                              label=labels[k] if labels else None, index=k))
    if labels:
        lowest = {}
        for m in found:
            if m["label"] not in lowest or m["value"] < lowest[m["label"]]["value"]:
                lowest[m["label"]] = m
        found = sorted(lowest.values(), key=lambda m: m["index"])
    return found


def load_ratios(section, found, fy):
    """Each minimum's load against yield, value / fy: Pcr/Py of a section in
    uniform compression, Mcr/My of one in bending (its load pattern is 1 at
    the most compressed fibre), in place; and the name of the ratio, or None
    where there is none (no fy, or a laminate, whose curve is of strains)."""
    if fy is None or any(p.layers is not None for p in section.plates):
        return None
    uniform = all(tuple(float(v) for v in p.stress) == (1.0, 1.0) for p in section.plates)
    for m in found:
        m["ratio"] = m["value"] / fy
    return "Pcr/Py" if uniform else "Mcr/My"


# ---------------------------------------------------------------- the application

#: The names of this machine that a request may be addressed to.
LOOPBACK_NAMES = ("127.0.0.1", "localhost", "[::1]")


def allowed_hosts(host, port):
    """The Host headers the server answers: the loopback names and the host
    it listens on, with its port (and bare on port 80)."""
    names = set(LOOPBACK_NAMES) | {f"[{host}]" if ":" in host else host.lower()}
    out = {f"{n}:{port}" for n in names}
    if port == 80:
        out |= names
    return frozenset(out)


def _host_allowed(host, hosts):
    """Whether a Host header is one the server answers (hosts None: any
    loopback name, with any port)."""
    host = (host or "").lower()
    if hosts is not None:
        return host in hosts
    name = re.sub(r":\d+$", "", host)
    return name in LOOPBACK_NAMES


#: What the studio's answers let a browser do with them: the page's own
#: files only, no frame around it on another page.
HEADERS = {
    "Content-Security-Policy": "default-src 'self'; img-src 'self' data: blob:; "
                               "style-src 'self' 'unsafe-inline'; frame-ancestors 'none'; "
                               "base-uri 'none'; form-action 'none'",
    "X-Content-Type-Options": "nosniff",
    "X-Frame-Options": "DENY",
    "Referrer-Policy": "no-referrer",
    "Cache-Control": "no-store",
}


def cost(route, lengths=1, modes=1):
    """The work of a request in analyses at one length, estimated before it
    waits for a process: a request of at most Limits.quick_cost is quick."""
    return {"section": 0, "deck": 1, "buckle": modes, "signature": lengths * modes}.get(route, math.inf)


def create_app(limits=None, hosts=None):
    """The studio's Flask application.  `hosts`: the Host headers it answers
    (allowed_hosts; serve() gives them), or None for the loopback names on
    any port."""
    limits = limits or Limits()
    app = Flask(__name__, static_folder=str(STATIC), static_url_path="/static")
    app.config["MAX_CONTENT_LENGTH"] = limits.body_bytes
    app.json.sort_keys = False
    workers = Workers(limits)
    studio = SimpleNamespace(limits=limits, workers=workers, hosts=hosts)
    app.extensions["sekcja.studio"] = studio

    def received():
        # the request is in: from here its deadline is the analysis's (see serve)
        request.environ.get("sekcja.studio.received", lambda: None)()

    def run(task, *args, work, what, hint=""):
        return workers.run(task, *args, quick=work <= limits.quick_cost, what=what, hint=hint)

    @app.before_request
    def guard():
        # Only requests addressed to this server by a name of its own: a
        # page whose name an attacker points at 127.0.0.1 (DNS rebinding)
        # sends its own name as Host, and is refused here.
        if not _host_allowed(request.headers.get("Host"), studio.hosts):
            raise Refused(f"this studio answers requests addressed to "
                          f"{', '.join(sorted(studio.hosts or LOOPBACK_NAMES))}, not to "
                          f"{_shown(request.headers.get('Host'))}", status=403)
        # Only the studio's own page: a browser names the page that sent a
        # request in Origin whenever it is another one (or a POST)
        origin = request.headers.get("Origin")
        if origin is not None and origin.lower() != f"http://{request.headers['Host'].lower()}":
            raise Refused(f"requests from other pages ({_shown(origin)}) are refused", status=403)
        if request.method == "POST" and request.mimetype != "application/json":
            raise Refused(f"a POST must be JSON, sent as Content-Type: application/json (this one "
                          f"is {_shown(request.mimetype or 'without a Content-Type')})", status=415)
        if request.method != "POST":
            received()

    @app.after_request
    def headers(response):
        for k, v in HEADERS.items():
            response.headers.setdefault(k, v)
        return response

    def body():
        n = request.content_length
        if n is not None and n > limits.body_bytes:
            raise Refused(f"the request holds {n} bytes, more than {limits.body_bytes} bytes")
        raw = request.stream.read(limits.body_bytes + 1)
        received()
        if len(raw) > limits.body_bytes:
            raise Refused(f"the request holds more than {limits.body_bytes} bytes")
        try:
            data = json.loads(raw, parse_constant=_no_constant)
        except (ValueError, RecursionError) as e:
            raise Refused(f"the request is not valid JSON: {e}") from None
        if not isinstance(data, dict):
            raise Refused("the request must be a JSON object")
        return data

    def length_of(data, name="length"):
        return number(need(data, name), name)

    def modes_of(data):
        return whole(data.get("modes", 1), "modes", 1, limits.modes)

    @app.errorhandler(Refused)
    def refused(e):
        return jsonify(error=str(e), field=e.field), e.status

    @app.errorhandler(ValueError)
    def invalid(e):
        # the module's own words on a value it does not take
        return jsonify(error=str(e), field=None), 400

    @app.errorhandler(NotImplementedError)
    def not_built(e):
        # a section the engine of this build does not analyse yet
        return jsonify(error=str(e), field=None), 501

    @app.errorhandler(HTTPException)
    def http(e):
        if e.code == 413:
            return jsonify(error=f"the request holds more than {limits.body_bytes} bytes", field=None), 400
        return jsonify(error=f"{e.name}: {e.description}", field=None), e.code

    @app.errorhandler(Exception)
    def failed(e):
        app.logger.exception("request failed")
        return jsonify(error=f"the studio failed on this request: {type(e).__name__}: {e}",
                       field=None), 500

    @app.get("/")
    def page():
        return send_from_directory(STATIC, "index.html")

    @app.get("/api/kinds")
    def kinds():
        out = {}
        for name, (f, params) in ready_made().items():
            example = dict(EXAMPLES.get(name, {}))
            out[name] = dict(
                doc=(inspect.getdoc(f) or "").split("\n\n")[0].replace("\n", " "),
                parameters=[dict(name=p, default=plain(q.default) if q.default is not q.empty else None,
                                 required=q.default is q.empty) for p, q in params.items()],
                example={**{k: v for k, v in MATERIAL.items() if k in params}, **example})
        return jsonify(kinds=out, edges=list(sekcja.section.EDGES), nodes=hasattr(sekcja.Section, "from_nodes"),
                       dsm=hasattr(sekcja, "dsm"), classify=hasattr(sekcja, "classify"),
                       modes=_takes_modes(),
                       limits=dataclasses.asdict(limits), version=sekcja.__version__)

    @app.post("/api/section")
    def section():
        data = body()
        only(data, ["section"])
        spec = checked_section(need(data, "section"))
        return jsonify(run(drawn, spec, work=cost("section"), what="drawing the section"))

    @app.post("/api/deck")
    def deck():
        data = body()
        only(data, DECK)
        values = {k: number(need(data, k), k) for k in DECK}
        return jsonify(run(box, values, work=cost("deck"), what="the box analysis of the deck",
                           hint="the search for its critical stress did not end; check the deck's values"))

    @app.post("/api/signature")
    def signature():
        data = body()
        only(data, ["section", "lengths", "modes", "fy"])
        spec = checked_section(need(data, "section"))
        lengths = numbers(need(data, "lengths"), "lengths", 1, limits.lengths)
        modes = modes_of(data)
        fy = number(data["fy"], "fy") if data.get("fy") is not None else None
        return jsonify(run(curve, spec, lengths, modes, fy, work=cost("signature", len(lengths), modes),
                           what=f"the signature curve ({len(lengths)} lengths, {modes} mode"
                                f"{'s' if modes > 1 else ''} each)",
                           hint="ask for fewer lengths or modes"))

    @app.post("/api/buckle")
    def buckle():
        data = body()
        only(data, ["section", "length", "modes"])
        spec = checked_section(need(data, "section"))
        length = length_of(data)
        modes = modes_of(data)
        return jsonify(run(buckled, spec, length, modes, work=cost("buckle", modes=modes),
                           what=f"the buckling analysis at length {length:g}",
                           hint="ask for fewer modes" if modes > 1 else ""))

    @app.post("/api/dsm")
    def dsm():
        data = body()
        only(data, ["section", "length", "fy", "kind"])
        spec = checked_section(need(data, "section"))
        length = length_of(data)
        fy = number(need(data, "fy"), "fy")
        kind = need(data, "kind")
        if kind not in ("compression", "bending"):
            raise Refused(f"kind = {_shown(kind)} must be one of compression, bending", "kind")
        if not hasattr(sekcja, "dsm"):
            raise Refused("design strengths need sekcja.dsm, which this build of the sekcja module "
                          "lacks", status=501)
        return jsonify(run(strength, kind, spec, length, fy, work=cost("dsm"),
                           what=f"the design strength in {kind} (its signature curve up to the "
                                f"member's length {length:g})",
                           hint="a shorter member has a shorter curve"))

    return app


def _no_constant(name):
    raise ValueError(f"{name} is not a number JSON knows")


# ---------------------------------------------------------------- the analyses
# Each runs in an analysis process (see Workers) and returns JSON values.

def drawn(spec):
    """The section's outline and properties (its centroid and shear centre
    among them, in the outline's coordinates)."""
    s = build(spec)
    props = getattr(sekcja, "properties", None)
    return dict(plates=len(s.plates), outline=plain(outline(s)),
                properties=plain(props(s)) if props else None)


def box(values):
    """The box analysis of the deck's seven values, with the console's note on
    the member.  A value the analysis refuses is named as the field of its
    message ("arguments: A (flange width) = ...")."""
    try:
        r = sekcja.analyse(**values)
    except ValueError as e:
        named = re.match(r"arguments: (\w+) ", str(e))
        raise Refused(str(e), named.group(1) if named and named.group(1) in DECK else None) from None
    out = plain(r)
    out["member"] = dict(half_waves=r.member_half_waves, critical_stress=plain(r.member_critical_stress),
                         capped=r.member_capped, note=member_note(r))
    out["title"] = r.title
    return out


def strength(kind, spec, length, fy):
    """sekcja.dsm.compression or bending, with beam theory's global load
    beside Pcre (Mcre).  Bending of a section given in compression is of its
    own bending pattern, which the module builds (load="bending"); a note
    says so."""
    notes = []
    if kind == "bending":
        spec, replaced = bending_of(spec)
        if replaced:
            notes.append("the section's load was replaced by bending about its horizontal centroidal "
                         "axis, the highest fibre compressed most (load=\"bending\")")
    s = build(spec)
    r = getattr(sekcja.dsm, kind)(s, length, fy)
    out = plain(r)
    out["notes"] = notes + out["notes"]
    out["beam"] = beam_theory(kind, r, s, length)
    y = "Py" if kind == "compression" else "My"
    out["ratios"] = {f"{y[0]}{k}/{y}": out[y[0] + k] / out[y] for k in ("crl", "crd", "cre")
                     if out[y[0] + k] is not None}
    return out


#: Beam theory's global modes of a column, by the fields of dsm.GlobalLoads.
GLOBAL_MODES = {"flexural_minor": "flexural about the minor axis",
                "flexural_major": "flexural about the major axis",
                "torsional": "torsional", "lowest": "flexural-torsional"}


def beam_theory(kind, r, s, length):
    """Which global mode Pcre (Mcre) is, and beam theory's load of that mode:
    {"mode", "value", "ratio" (the strip's over beam theory's)}, or None
    where beam theory has no value (a closed section; a section bent with its
    shear centre off the axis of bending).  The mode is the module's name
    where its result gives one (global_mode), else the classical mode whose
    load lies nearest the strip's (a column) or lateral-torsional (a beam)."""
    if kind == "bending":
        try:
            value = sekcja.dsm.classical_lateral_torsional(s, length)
        except ValueError:
            return None
        mode, strip = "lateral-torsional", r.Mcre
    else:
        g = r.classical
        if g is None:
            return None
        loads = {name: getattr(g, name) for name in GLOBAL_MODES}
        if loads["lowest"] in (loads["flexural_minor"], loads["flexural_major"], loads["torsional"]):
            del loads["lowest"]  # no coupling: the lowest is one of the three
        name = min(loads, key=lambda n: abs(math.log(loads[n] / r.Pcre)))
        mode, value, strip = GLOBAL_MODES[name], loads[name], r.Pcre
    mode = getattr(r, "global_mode", None) or mode
    return dict(mode=mode, value=value, ratio=strip / value)


def _takes_modes():
    return "modes" in inspect.signature(sekcja.buckle).parameters


def curve(spec, lengths, modes, fy=None):
    """The signature curve: lengths, critical_stress (one list per mode),
    labels (one list per mode, "" where a mode is not classified; None
    without sekcja.classify), the minima of the lowest mode (the lowest of
    each label where labelled) and, given fy, each minimum's ratio to yield
    (ratio_name: "Pcr/Py" or "Mcr/My"; see load_ratios)."""
    _check_modes(modes)
    s = build(spec)
    classify = hasattr(sekcja, "classify")
    counted = hasattr(sekcja, "count_below")
    lowest = None
    if not counted:
        # buckle's scan may pass over a root where signature's refinement does not
        lowest = stresses_of(sekcja.signature(s, lengths))
        if modes == 1 and not classify:
            found = minima(lengths, lowest)
            return dict(lengths=lengths, critical_stress=plain([lowest]), labels=None,
                        minima=found, ratio_name=load_ratios(s, found, fy))
    # the modes themselves, length by length: with the count, buckle's
    # search is signature's, and gives the labels and the higher modes too
    with cf.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        found = list(pool.map(lambda L: lowest_modes(s, L, modes), lengths))
    if lowest is None:
        lowest = np.array([_nth(f[0], 0) for f in found])
    stresses = [lowest] + [np.array([_nth(f[0], k) for f in found]) for k in range(1, modes)]
    labels = None
    if classify:
        labels = [[_label(f[k]) if k < len(f) and (k or _nth(f[0], 0) == v) else ""
                   for f, v in zip(found, lowest)] for k in range(modes)]
    found = minima(lengths, lowest, labels[0] if labels else None)
    return dict(lengths=lengths, critical_stress=plain(stresses), labels=labels,
                minima=found, ratio_name=load_ratios(s, found, fy))


def _check_modes(modes):
    if modes > 1 and not _takes_modes():
        raise Refused("several modes need buckle(..., modes=n), which this build of the sekcja "
                      "module lacks; ask for modes = 1", "modes", 501)


def lowest_modes(s, length, n):
    """buckle's results for the n lowest modes of `s` at `length`, lowest
    first, None for one whose mode was not found.  The first is buckle's
    (with modes=n: the n lowest load parameters of its half-wave number);
    each higher one is buckle's again in a window around its load parameter,
    from the midpoint to the mode below to the midpoint to the mode above,
    which gives its mode."""
    r = sekcja.buckle(s, length, **({"modes": n} if n > 1 else {}))
    out = [r]
    xs = [x for x in (getattr(r, "load_parameters", None) or ()) if x is not None and math.isfinite(x)]
    for k in range(1, len(xs) if r.ok else 0):
        lo = 0.5 * (xs[k - 1] + xs[k])
        hi = 0.5 * (xs[k] + xs[k + 1]) if k + 1 < len(xs) else 1.05 * xs[k]
        rk = None
        if lo < xs[k] < hi:  # not a repeated root, whose mode is the one below's
            rk = sekcja.buckle(s, length, half_waves=r.half_waves, window=(lo, hi, (hi - lo) / 8))
            if not (rk.ok and math.isclose(rk.load_parameter, xs[k], rel_tol=1e-6)):
                rk = None
        out.append(rk)
    return out


def stresses_of(curve):
    """The critical stresses of a signature result, as floats (the strains of
    a laminate, which has no single stress)."""
    return np.asarray(curve.values, dtype=float)


def _nth(r, k):
    """The k-th lowest critical stress of buckle's result (nan: none)."""
    if not r.ok:
        return math.nan
    values = getattr(r, "critical_stresses", None) or (r.critical_stress,)
    return values[k] if k < len(values) and values[k] is not None else math.nan


def _label(r):
    if r is None or r.mode is None or not hasattr(sekcja, "classify"):
        return ""
    try:
        return sekcja.classify(r).label
    except ValueError:  # a mode that does not move the section in its plane
        return ""


def buckled(spec, length, modes):
    """buckle's result with the mode per plate and its drawing coordinates,
    its label, and with modes > 1 the drawing and label of each mode
    (modes_drawing, labels; None and "" where a mode was not found)."""
    _check_modes(modes)
    s = build(spec)
    found = lowest_modes(s, length, modes)
    r = found[0]
    out = plain(r, skip=("section", "mode"))
    out["plates"] = out["drawing"] = out["label"] = out["fractions"] = None
    if r.mode is not None:
        out["plates"] = [dict(eta=plain(p.eta), deflection=plain(p.deflection)) for p in r.mode]
        out["drawing"] = _drawing(r)
        if hasattr(sekcja, "classify"):
            c = sekcja.classify(r)
            out["label"], out["fractions"] = c.label, c.fractions
    if modes > 1:
        out["modes_drawing"] = [_drawing(f) if f is not None and f.mode is not None else None for f in found]
        out["labels"] = [_label(f) for f in found]
    return out


def _drawing(r):
    return [dict(x=plain(x), y=plain(y), ux=plain(ux), uy=plain(uy)) for x, y, ux, uy in geometry(r.section, r.mode)]


# ---------------------------------------------------------------- the analysis processes

class Workers:
    """Runs the analyses in processes of their own, started from a server
    process that has the module loaded, one analysis at a time each:
    Limits.workers processes for any analysis and Limits.quick_workers kept
    for quick ones (a request's cost, estimated before it waits: see cost()),
    so that drawing a section or one mode is not stuck behind two curves.  A
    quick analysis takes a kept process first, then any free one.

    An analysis still running when its request's time is up (waiting for a
    process included) is stopped with its process, which is replaced, and
    the request gets 503 in the words of what was asked: the engine cannot be
    interrupted from inside, so the time bound is the process's.  A process
    that ends without an answer (killed, or crashed) gets 503 too, and is
    replaced."""

    def __init__(self, limits):
        self.limits = limits
        self.context = multiprocessing.get_context("forkserver")
        self.context.set_forkserver_preload(["sekcja.studio.app", "sekcja.plot"])
        # one slot per process: [quick only, busy, (process, pipe) or None]
        self.slots = [[False, False, None] for _ in range(limits.workers)] + \
                     [[True, False, None] for _ in range(limits.quick_workers)]
        self.changed = threading.Condition()
        self._warm(list(self.slots))

    def _take(self, quick, deadline):
        """A free slot for the analysis (marked busy), or None at the deadline."""
        with self.changed:
            while True:
                free = [w for w in self.slots if not w[1] and (quick or not w[0])]
                if free:
                    w = max(free, key=lambda w: w[0])  # a kept process first
                    w[1] = True
                    return w
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def _give(self, w):
        with self.changed:
            w[1] = False
            self.changed.notify_all()

    def _warm(self, slots):
        """Starts the processes of these slots, in the background, before a
        request needs them."""
        def start():
            for w in slots:
                with self.changed:
                    if w[1]:
                        continue
                    w[1] = True
                try:
                    if w[2] is None or not w[2][0].is_alive():
                        w[2] = self._start()
                finally:
                    self._give(w)
        threading.Thread(target=start, daemon=True).start()

    def _start(self):
        here, there = self.context.Pipe()
        p = self.context.Process(target=_analyses, args=(there,), daemon=True,
                                 name="sekcja-studio-analysis")
        p.start()
        there.close()
        return p, here

    @staticmethod
    def _stop(proc):
        p, conn = proc
        p.kill()
        p.join()
        conn.close()

    def close(self):
        """Stops the processes (a request still waiting for one gets 503 at
        its deadline)."""
        with self.changed:
            for w in self.slots:
                w[1] = True
                if w[2] is not None:
                    self._stop(w[2])
                    w[2] = None

    def pids(self, busy=None):
        """The process ids of the analysis processes (only the busy or idle
        ones with busy True or False)."""
        with self.changed:
            return [w[2][0].pid for w in self.slots
                    if w[2] is not None and w[2][0].pid is not None and busy in (None, w[1])]

    def run(self, f, *args, quick=False, what="the analysis", hint=""):
        """f(*args) in an analysis process: its answer, or the exception it
        raised; `what` names the analysis in a 503's text, `hint` says what
        to ask instead."""
        seconds = self.limits.seconds
        deadline = time.monotonic() + seconds
        w = self._take(quick, deadline)
        if w is None:
            raise Refused(f"{what} did not start: the studio's analysis processes were busy with "
                          f"other requests for {seconds:g} s; ask again", status=503)
        replace = False
        try:
            if w[2] is None or not w[2][0].is_alive():
                w[2] = self._start()
            p, conn = w[2]
            conn.send((f, args))
            if not conn.poll(max(0.0, deadline - time.monotonic())):
                replace = True
                raise Refused(f"{what} took longer than {seconds:g} s and was stopped"
                              + (f": {hint}" if hint else ""), status=503)
            ok, value = conn.recv()
        except (EOFError, OSError):
            replace = True
            p = w[2][0]
            p.join(5)
            code = p.exitcode
            how = (f"it was killed by signal {signal.Signals(-code).name}" if code is not None and code < 0
                   else f"it exited with code {code}" if code is not None else "it stopped answering")
            raise Refused(f"{what} was lost: its analysis process ended without an answer ({how}); a "
                          "new process has been started, ask again", status=503) from None
        finally:
            if replace:
                self._stop(w[2])
                w[2] = None
            self._give(w)
            if replace:
                self._warm([w])
        if ok:
            return value
        raise value


def _analyses(conn):
    """The body of an analysis process: runs each (f, args) it is sent and
    sends back (True, answer) or (False, the exception raised).  It leaves
    Ctrl-C to the server, and ends with it."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    while True:
        try:
            f, args = conn.recv()
        except EOFError:
            return
        try:
            out = (True, f(*args))
        except Exception as e:  # noqa: BLE001 (the server says what it was)
            out = (False, e)
        try:
            conn.send(out)
        except Exception as e:  # an answer or an exception that does not pickle
            conn.send((False, RuntimeError(f"{type(e).__name__}: {e}")))


# ---------------------------------------------------------------- the server

class _Handler(WSGIRequestHandler):
    """Each request on a connection has a deadline as a whole (see _Server):
    Limits.read_seconds to arrive, from its first byte or the answer before
    it, and then the analysis's time and read_seconds more to be answered."""

    def handle_one_request(self):
        server = self.server
        server.watch(self, server.limits.read_seconds)
        try:
            super().handle_one_request()
        finally:
            server.unwatch(self)

    def make_environ(self):
        environ = super().make_environ()
        limits = self.server.limits
        environ["sekcja.studio.received"] = lambda: self.server.watch(
            self, limits.seconds + limits.read_seconds)
        return environ


#: The answer to a connection over the cap.
_TOO_MANY = (b"HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
             b"Connection: close\r\nContent-Length: %d\r\n\r\n%s")


class _Server(ThreadedWSGIServer):
    """The threaded server of werkzeug with a cap on the connections open at
    once (one thread each; a connection over it is answered 503 and closed)
    and a watch that closes a connection whose request is over its deadline
    (a client that sends a byte now and then holds a thread no longer)."""

    def __init__(self, host, port, app, handler, limits):
        self.limits = limits
        self.open = threading.BoundedSemaphore(limits.connections)
        self.deadlines = {}
        self.deadlines_lock = threading.Lock()
        self.stopping = threading.Event()
        super().__init__(host, port, app, handler)
        threading.Thread(target=self._reap, daemon=True, name="sekcja-studio-deadlines").start()

    def watch(self, handler, seconds):
        with self.deadlines_lock:
            self.deadlines[handler] = time.monotonic() + seconds

    def unwatch(self, handler):
        with self.deadlines_lock:
            self.deadlines.pop(handler, None)

    def _reap(self):
        while not self.stopping.wait(0.25):
            now = time.monotonic()
            with self.deadlines_lock:
                over = [h for h, t in self.deadlines.items() if t < now]
                for h in over:
                    del self.deadlines[h]
            for h in over:
                try:
                    h.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def process_request(self, request, client_address):
        if not self.open.acquire(blocking=False):
            text = json.dumps({"error": f"the studio has {self.limits.connections} connections open, "
                                        "its most; ask again", "field": None}).encode()
            try:
                request.settimeout(1.0)
                request.sendall(_TOO_MANY % (len(text), text))
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.open.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.open.release()

    def server_close(self):
        self.stopping.set()
        super().server_close()


def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def url_of(host, port):
    shown = f"[{host}]" if ":" in host else host
    return f"http://{shown}:{port}/"


def server(host=DEFAULT_HOST, port=DEFAULT_PORT, limits=None):
    """The studio's server, listening (port 0: a free one), not yet serving."""
    limits = limits or Limits()
    handler = type("Handler", (_Handler,), {"timeout": limits.read_seconds})
    app = create_app(limits, hosts=frozenset())
    s = _Server(host, port, app, handler, limits)
    app.extensions["sekcja.studio"].hosts = allowed_hosts(host, s.server_port)
    return s


def serve(host=DEFAULT_HOST, port=DEFAULT_PORT, limits=None, out=sys.stdout, err=sys.stderr):
    """Serves the studio until interrupted; its URL is the first line on `out`."""
    if not is_loopback(host):
        print(f"sekcja studio: warning: listening on {host}, not on a loopback address: anyone who "
              "can reach this machine on the network can use the studio and its processors",
              file=err, flush=True)
    s = server(host, port, limits)
    print(url_of(host, s.server_port), file=out, flush=True)
    try:
        s.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        s.server_close()
