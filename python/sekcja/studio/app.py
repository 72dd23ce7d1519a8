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
import queue
import re
import signal
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from types import SimpleNamespace

import numpy as np
from flask import Flask, jsonify, request, send_from_directory
from werkzeug.exceptions import HTTPException
from werkzeug.serving import WSGIRequestHandler, make_server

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
    """What one request may ask for."""
    body_bytes: int = 256 * 1024   # size of a request body
    lengths: int = 400             # lengths of one signature curve
    modes: int = 10                # modes per length
    seconds: float = 20.0          # time of one analysis, waiting for a worker included
    workers: int = 2               # analysis processes (analyses running at once)
    idle_seconds: float = 30.0     # a connection silent this long is closed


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

def ready_made():
    """The ready-made sections: name -> (function, its parameters)."""
    out = {}
    for name in ready.__all__:
        f = getattr(ready, name, None)
        if callable(f):
            out[name] = (f, inspect.signature(f).parameters)
    return out


def _argument(name, default, v):
    """A ready-made section's argument, checked by the kind of its default:
    numbers (or lists of numbers) where there is none or a number, a name
    where it is a name, a list of names where it is a tuple."""
    empty = inspect.Parameter.empty
    if isinstance(default, str):
        if isinstance(v, str):
            return v
        if name == "load" and isinstance(v, dict):
            return {str(k): number(x, f"load.{k}") for k, x in v.items()}
        raise Refused(f"{name} = {_shown(v)} must be a name", name)
    if isinstance(default, tuple):
        if isinstance(v, list) and all(isinstance(x, str) for x in v):
            return tuple(v)
        raise Refused(f"{name} = {_shown(v)} must be a list of names", name)
    if default is None and v is None:
        return None
    if default is empty or default is None or _is_number(default):
        if isinstance(v, list):
            return [number(x, f"{name}[{k}]") for k, x in enumerate(v)]
        return number(v, name)
    raise Refused(f"{name}: this argument is not taken from the page", name)


def _ready_section(given):
    kinds = ready_made()
    kind = given["kind"]
    if not isinstance(kind, str) or kind not in kinds:
        raise Refused(f"kind = {_shown(kind)} must be one of {', '.join(kinds)}", "kind")
    f, params = kinds[kind]
    only(given, ["kind"] + list(params), f"section {kind}")
    args = {}
    for name, p in params.items():
        if name in given:
            args[name] = _argument(name, p.default, given[name])
        elif p.default is inspect.Parameter.empty:
            raise Refused(f"section {kind}: {name} is missing", name)
    return f(**args)


NODE_FIELDS = ("nodes", "plates", "E", "nu", "load", "edges", "reference")


def _node_section(given):
    make = getattr(sekcja.Section, "from_nodes", None)
    if make is None:
        raise Refused("sections of nodes and plates need Section.from_nodes, which this build of "
                      "the sekcja module lacks; choose a ready-made section", "nodes", 501)
    only(given, NODE_FIELDS, "section")
    nodes = need(given, "nodes")
    plates = need(given, "plates")
    if not isinstance(nodes, list) or not nodes:
        raise Refused(f"nodes = {_shown(nodes)} must be a list of [x, y] points", "nodes")
    if not isinstance(plates, list) or not plates:
        raise Refused(f"plates = {_shown(plates)} must be a list of [i, j, t]", "plates")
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
        kw["load"] = _argument("load", "compression", given["load"])
    if "reference" in given and given["reference"] is not None:
        kw["reference"] = whole(given["reference"], "reference", 0, len(ijt) - 1)
    edges = given.get("edges")
    if edges is not None:
        if not isinstance(edges, dict) or not all(isinstance(v, str) for v in edges.values()):
            raise Refused(f"edges = {_shown(edges)} must map node numbers to edge names", "edges")
        try:
            kw["edges"] = {int(k): v for k, v in edges.items()}
        except ValueError:
            raise Refused(f"edges = {_shown(edges)} must map node numbers to edge names", "edges") from None
    return make(xy, ijt, **kw)


def section_of(given):
    """The Section a request describes; a field it names is "section.<name>"."""
    try:
        return _section_of(given)
    except Refused as e:
        if e.field and e.field != "section":
            e.field = f"section.{e.field}"
        raise


def _section_of(given):
    if not isinstance(given, dict):
        raise Refused("section must be an object: {\"kind\": ...} or {\"nodes\": ..., \"plates\": ...}",
                      "section")
    if "kind" in given:
        return _ready_section(given)
    if "nodes" in given or "plates" in given:
        return _node_section(given)
    raise Refused("section needs a kind (a ready-made section) or nodes and plates", "section")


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
    """The local minima of a curve: [{"length", "value", "label"}], and, where
    labels are given, only the lowest minimum of each label."""
    c = np.asarray(curve, dtype=float)
    found = []
    for k in range(len(c)):
        if not np.isfinite(c[k]):
            continue
        left = c[k - 1] if k > 0 else np.inf
        right = c[k + 1] if k + 1 < len(c) else np.inf
        if k > 0 and k + 1 < len(c) and c[k] <= left and c[k] <= right or \
                (k == 0 and c[k] < right) or (k + 1 == len(c) and c[k] < left and len(c) > 1):
            found.append(dict(length=float(lengths[k]), value=float(c[k]),
                              label=labels[k] if labels else None, index=k))
    if labels:
        lowest = {}
        for m in found:
            if m["label"] not in lowest or m["value"] < lowest[m["label"]]["value"]:
                lowest[m["label"]] = m
        found = sorted(lowest.values(), key=lambda m: m["index"])
    return found


# ---------------------------------------------------------------- the application

def create_app(limits=None):
    """The studio's Flask application."""
    limits = limits or Limits()
    app = Flask(__name__, static_folder=str(STATIC), static_url_path="/static")
    app.config["MAX_CONTENT_LENGTH"] = limits.body_bytes
    app.json.sort_keys = False
    workers = Workers(limits)
    app.extensions["sekcja.studio"] = SimpleNamespace(limits=limits, workers=workers)
    run = workers.run

    def body():
        if request.mimetype not in ("application/json", ""):
            raise Refused(f"the request must be JSON (application/json), not {request.mimetype}")
        n = request.content_length
        if n is not None and n > limits.body_bytes:
            raise Refused(f"the request holds {n} bytes, more than {limits.body_bytes} bytes")
        raw = request.stream.read(limits.body_bytes + 1)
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
        return jsonify(run(drawn, section_of(need(data, "section"))))

    @app.post("/api/deck")
    def deck():
        data = body()
        only(data, DECK)
        values = {k: number(need(data, k), k) for k in DECK}
        return jsonify(run(box, values))

    @app.post("/api/signature")
    def signature():
        data = body()
        only(data, ["section", "lengths", "modes"])
        s = section_of(need(data, "section"))
        lengths = need(data, "lengths")
        if not isinstance(lengths, list) or not 1 <= len(lengths) <= limits.lengths:
            raise Refused(f"lengths must be a list of 1 to {limits.lengths} numbers", "lengths")
        lengths = [number(v, f"lengths[{k}]") for k, v in enumerate(lengths)]
        modes = whole(data.get("modes", 1), "modes", 1, limits.modes)
        return jsonify(run(curve, s, lengths, modes))

    @app.post("/api/buckle")
    def buckle():
        data = body()
        only(data, ["section", "length", "modes"])
        s = section_of(need(data, "section"))
        length = length_of(data)
        modes = whole(data.get("modes", 1), "modes", 1, limits.modes)
        return jsonify(run(buckled, s, length, modes))

    @app.post("/api/dsm")
    def dsm():
        data = body()
        only(data, ["section", "length", "fy", "kind"])
        s = section_of(need(data, "section"))
        length = length_of(data)
        fy = number(need(data, "fy"), "fy")
        kind = need(data, "kind")
        if kind not in ("compression", "bending"):
            raise Refused(f"kind = {_shown(kind)} must be one of compression, bending", "kind")
        if not hasattr(sekcja, "dsm"):
            raise Refused("design strengths need sekcja.dsm, which this build of the sekcja module "
                          "lacks", status=501)
        return jsonify(run(strength, kind, s, length, fy))

    return app


def _no_constant(name):
    raise ValueError(f"{name} is not a number JSON knows")


# ---------------------------------------------------------------- the analyses
# Each runs in an analysis process (see Workers) and returns JSON values.

def drawn(s):
    """The section's outline and properties."""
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


def strength(kind, s, length, fy):
    """sekcja.dsm.compression or bending."""
    return plain(getattr(sekcja.dsm, kind)(s, length, fy))


def _takes_modes():
    return "modes" in inspect.signature(sekcja.buckle).parameters


def curve(s, lengths, modes):
    """The signature curve: lengths, critical_stress (one list per mode),
    labels (one list per mode, "" where a mode is not classified; None
    without sekcja.classify) and the minima of the lowest mode (the lowest of
    each label where labelled)."""
    _check_modes(modes)
    classify = hasattr(sekcja, "classify")
    counted = hasattr(sekcja, "count_below")
    lowest = None
    if not counted:
        # buckle's scan may pass over a root where signature's refinement does not
        lowest = stresses_of(sekcja.signature(s, lengths))
        if modes == 1 and not classify:
            return dict(lengths=lengths, critical_stress=plain([lowest]), labels=None,
                        minima=minima(lengths, lowest))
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
    return dict(lengths=lengths, critical_stress=plain(stresses), labels=labels,
                minima=minima(lengths, lowest, labels[0] if labels else None))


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


def buckled(s, length, modes):
    """buckle's result with the mode per plate and its drawing coordinates,
    its label, and with modes > 1 the drawing and label of each mode
    (modes_drawing, labels; None and "" where a mode was not found)."""
    _check_modes(modes)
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
    """Runs the analyses in Limits.workers processes of their own, started
    from a server process that has the module loaded, one analysis at a time
    each.  An analysis still running when its request's time is up (waiting
    for a free process included) is stopped with its process, which is
    replaced, and the request gets 503: the engine cannot be interrupted from
    inside, so the time bound is the process's."""

    def __init__(self, limits):
        self.limits = limits
        self.context = multiprocessing.get_context("forkserver")
        self.context.set_forkserver_preload(["sekcja.studio.app", "sekcja.plot"])
        self.free = queue.Queue()
        for _ in range(limits.workers):
            self.free.put(None)  # a process not started yet
        self._warm(limits.workers)

    def _warm(self, count):
        """Starts processes that are not running, in the background, before
        a request needs them."""
        def start():
            for _ in range(count):
                w = self.free.get()
                try:
                    if w is None or not w[0].is_alive():
                        w = self._start()
                finally:
                    self.free.put(w)
        threading.Thread(target=start, daemon=True).start()

    def _start(self):
        here, there = self.context.Pipe()
        p = self.context.Process(target=_analyses, args=(there,), daemon=True,
                                 name="sekcja-studio-analysis")
        p.start()
        there.close()
        return p, here

    @staticmethod
    def _stop(w):
        p, conn = w
        p.kill()
        p.join()
        conn.close()

    def _over(self):
        return Refused(f"the analysis took longer than {self.limits.seconds:g} s and was stopped: "
                       "ask for fewer lengths or modes", status=503)

    def run(self, f, *args):
        """f(*args) in an analysis process: its answer, or the exception it raised."""
        deadline = time.monotonic() + self.limits.seconds
        try:
            w = self.free.get(timeout=self.limits.seconds)
        except queue.Empty:
            raise self._over() from None
        try:
            if w is None or not w[0].is_alive():
                w = self._start()
            p, conn = w
            conn.send((f, args))
            if not conn.poll(max(0.0, deadline - time.monotonic())):
                self._stop(w)
                w = None
                raise self._over()
            ok, value = conn.recv()
        except (EOFError, OSError):
            code = w[0].exitcode if w else None
            if w:
                self._stop(w)
            w = None
            raise RuntimeError(f"the analysis process ended without an answer (exit code {code})") from None
        finally:
            self.free.put(w)
            if w is None:
                self._warm(1)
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
    # a connection that sends nothing for this long is closed (set by serve)
    timeout = Limits.idle_seconds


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


def serve(host=DEFAULT_HOST, port=DEFAULT_PORT, limits=None, out=sys.stdout, err=sys.stderr):
    """Serves the studio until interrupted; its URL is the first line on `out`."""
    limits = limits or Limits()
    if not is_loopback(host):
        print(f"sekcja studio: warning: listening on {host}, not on a loopback address: anyone who "
              "can reach this machine on the network can use the studio and its processors",
              file=err, flush=True)
    handler = type("Handler", (_Handler,), {"timeout": limits.idle_seconds})
    server = make_server(host, port, create_app(limits), threaded=True, request_handler=handler)
    print(url_of(host, server.server_port), file=out, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
