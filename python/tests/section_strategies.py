"""Random sections for the property tests, and the descriptions of one
section that must analyse alike.

Two Hypothesis profiles: "fixed" (the default; derandomised, a few examples
per property, run by `make test`) and "long" (`make properties`: many random
examples).  SEKCJA_PROPERTIES=long selects the second."""

import math
import os
from dataclasses import replace

from hypothesis import HealthCheck, Phase, settings
from hypothesis import strategies as st

import sekcja
from sekcja import Layer, Plate, Section

E, NU = 2.1e5, 0.3

_common = dict(deadline=None, database=None, print_blob=True,
               suppress_health_check=[HealthCheck.too_slow, HealthCheck.filter_too_much,
                                      HealthCheck.data_too_large])
# The fixed profile does not shrink a failing example (make test names it as
# found, in seconds); the long one does.
settings.register_profile("fixed", derandomize=True, max_examples=25,
                          phases=[Phase.explicit, Phase.reuse, Phase.generate], **_common)
settings.register_profile("long", max_examples=int(os.environ.get("SEKCJA_PROPERTIES_EXAMPLES", "150")),
                          **_common)
settings.load_profile(os.environ.get("SEKCJA_PROPERTIES", "fixed"))

EDGES = sekcja.section.EDGES
TURNS = (0.0, 30.0, 45.0, 60.0, 90.0, 120.0, 135.0, -30.0, -45.0, -60.0, -90.0, -120.0, -135.0)
PLY_ANGLES = (0.0, 90.0, 45.0, -45.0, 30.0, -60.0)


def ply(t, angle):
    return Layer(t, E1=140e3, E2=10e3, nu12=0.3, G12=5e3, angle=angle)


@st.composite
def layers(draw, t):
    n = draw(st.integers(2, 4))
    return tuple(ply(t / n, draw(st.sampled_from(PLY_ANGLES))) for _ in range(n))


@st.composite
def chains(draw, max_plates=4, curved=True, laminates=True, load=None, edges=None, steps=False):
    """An open chain of 1..max_plates plates: widths 10 to 200, slenderness
    b/t from 4 (stocky) to 150, flat or curved (10 to 60 degrees of arc),
    isotropic or laminated, the stress linear along the chain's nodes
    (compression somewhere, tension allowed), any edges.  steps=True gives
    every plate 12, 16 or 20 steps of its own (on 8 the mode of a stocky
    plate, and its stiffness ratio, differ by 1e-3 between the marches from
    either end); otherwise the default steps."""
    n = draw(st.integers(1, max_plates))
    laminated = laminates and draw(st.booleans())
    if load is None:
        load = draw(st.sampled_from(("compression", "gradient")))
    if load == "compression":
        node_stress = [1.0] * (n + 1)
    else:
        node_stress = [draw(st.sampled_from((-1.0, -0.5, 0.0, 0.25, 0.5, 1.0))) for _ in range(n + 1)]
        node_stress[draw(st.integers(0, n))] = 1.0
    plates = []
    for k in range(n):
        b = float(draw(st.integers(2, 40)) * 5)
        t = round(b / draw(st.sampled_from((4.0, 10.0, 25.0, 60.0, 150.0))), 4)
        radius = 0.0
        if curved and draw(st.booleans()):
            arc = math.radians(draw(st.integers(10, 60)))
            radius = round(b / arc, 3) * draw(st.sampled_from((1.0, -1.0)))
        kw = dict(layers=draw(layers(t))) if laminated else {}
        if steps:
            kw["steps"] = draw(st.sampled_from((12, 16, 20)))
        plates.append(Plate(b, t, stress=(node_stress[k], node_stress[k + 1]), radius=radius, **kw))
    angles = [draw(st.sampled_from(TURNS)) for _ in range(n - 1)]
    start, end = edges if edges is not None else (draw(st.sampled_from(EDGES)), draw(st.sampled_from(EDGES)))
    iso = {} if laminated else dict(E=E, nu=NU)
    return Section(plates, angles, start=start, end=end, **iso)


@st.composite
def lengths(draw, section, low=0.5, high=30.0):
    """A length from `low` to `high` times the widest plate (log-uniform)."""
    widest = max(p.width for p in section.plates)
    f = math.exp(draw(st.floats(math.log(low), math.log(high))))
    return round(widest * f, 3)


# ---- sections between nodes -------------------------------------------------------


@st.composite
def node_sections(draw):
    """(nodes, plates (i, j, thickness), load) of a closed polygon of 3 to 6
    walls, a two-cell box or a branched I, random dimensions and walls."""
    kind = draw(st.sampled_from(("polygon", "cells", "i")))
    thick = lambda: float(draw(st.sampled_from((1.0, 1.5, 2.0, 3.0))))
    load = draw(st.sampled_from(("compression", "bending", "bending-y")))
    if kind == "polygon":
        n = draw(st.integers(3, 6))
        a, b = float(draw(st.integers(40, 150))), float(draw(st.integers(40, 150)))
        nodes = [(round(a * math.cos(2 * math.pi * k / n), 3), round(b * math.sin(2 * math.pi * k / n), 3))
                 for k in range(n)]
        plates = [(k, (k + 1) % n, thick()) for k in range(n)]
    elif kind == "cells":
        w1, w2, h = (float(draw(st.integers(40, 150))) for _ in range(3))
        nodes = [(0.0, 0.0), (w1, 0.0), (w1 + w2, 0.0), (0.0, h), (w1, h), (w1 + w2, h)]
        plates = [(0, 1, thick()), (1, 2, thick()), (3, 4, thick()), (4, 5, thick()),
                  (0, 3, thick()), (1, 4, thick()), (2, 5, thick())]
    else:
        d, w = float(draw(st.integers(80, 300))), float(draw(st.integers(40, 150)))
        nodes = [(0.0, 0.0), (0.0, d), (-w / 2, 0.0), (w / 2, 0.0), (-w / 2, d), (w / 2, d)]
        tf, tw = thick(), thick()
        plates = [(0, 1, tw), (0, 2, tf), (0, 3, tf), (1, 4, tf), (1, 5, tf)]
    return nodes, plates, load


@st.composite
def renumberings(draw, nodes, plates):
    """The same section with its nodes renumbered, its plates listed in
    another order and some of them walked from their other node."""
    order = draw(st.permutations(range(len(nodes))))
    where = {old: new for new, old in enumerate(order)}
    new_nodes = [nodes[old] for old in order]
    new_plates = []
    for i, j, t in draw(st.permutations(plates)):
        i, j = where[i], where[j]
        new_plates.append((j, i, t) if draw(st.booleans()) else (i, j, t))
    return new_nodes, new_plates


def from_nodes(nodes, plates, load, **kw):
    return Section.from_nodes(nodes, plates, E=E, nu=NU, load=load, **kw)


# ---- other descriptions of one chain ---------------------------------------------------


def reversed_chain(s: Section) -> Section:
    """The chain walked from its other end: each plate turned end for end
    (stresses, part, radius, layer stack reversed and fibre angles negated),
    the junction angles reversed and negated."""
    plates = []
    for p in reversed(s.plates):
        lay = None if p.layers is None else tuple(replace(l, angle=-l.angle) for l in reversed(p.layers))
        plates.append(replace(p, stress=p.stress[::-1], part=(1.0 - p.part[1], 1.0 - p.part[0]),
                              radius=-p.radius, layers=lay))
    ref = None if s.reference is None else len(s.plates) - 1 - s.reference
    return Section(plates, [-a for a in reversed(s.angles)], start=s.end, end=s.start, E=s.E, nu=s.nu,
                   reference=ref)


def split_plate(s: Section, k: int) -> Section:
    """Plate k cut at its middle into two plates joined at 0 degrees (a
    curved plate into two arcs of half the angle), each with half its steps
    when it has steps (the same integration grid)."""
    p = s.plates[k]
    mid = 0.5 * (p.stress[0] + p.stress[1])
    half = dict(width=p.width / 2, steps=None if p.steps is None else p.steps // 2)
    a = replace(p, stress=(p.stress[0], mid), **half)
    b = replace(p, stress=(mid, p.stress[1]), **half)
    plates = list(s.plates[:k]) + [a, b] + list(s.plates[k + 1:])
    angles = list(s.angles[:k]) + [0.0] + list(s.angles[k:])
    ref = s.reference + (1 if s.reference > k else 0)
    return Section(plates, angles, start=s.start, end=s.end, E=s.E, nu=s.nu, reference=ref)


def in_metres(s: Section) -> Section:
    """The same section in m and Pa (from mm and MPa)."""
    def plate(p):
        lay = None if p.layers is None else tuple(
            replace(l, thickness=l.thickness * 1e-3, E1=l.E1 * 1e6, E2=l.E2 * 1e6, G12=l.G12 * 1e6)
            for l in p.layers)
        return replace(p, width=p.width * 1e-3, thickness=p.thickness * 1e-3, radius=p.radius * 1e-3,
                       layers=lay, E=None if p.E is None else p.E * 1e6)
    return replace(s, plates=tuple(plate(p) for p in s.plates), E=None if s.E is None else s.E * 1e6,
                   nodes=None if s.nodes is None else tuple((x * 1e-3, y * 1e-3) for x, y in s.nodes))


def chain_nodes(s: Section) -> Section:
    """A chain as a section between nodes that is not turned into a chain
    (angles None): the general engine.  A curved plate of width b and
    radius R turns the chain by b/R along its arc, its nodes a chord
    2 R sin(b/2R) apart."""
    x, y, h = 0.0, 0.0, 0.0
    nodes = [(0.0, 0.0)]
    for k, p in enumerate(s.plates):
        if k:
            h += math.radians(s.angles[k - 1])
        turn = p.width / p.radius if p.radius else 0.0
        chord = 2 * p.radius * math.sin(turn / 2) if p.radius else p.width
        x, y = x + chord * math.cos(h + turn / 2), y + chord * math.sin(h + turn / 2)
        h += turn
        nodes.append((x, y))
    n = len(s.plates)
    return Section(s.plates, None, None, None, E=s.E, nu=s.nu, reference=s.reference, nodes=tuple(nodes),
                   connectivity=tuple((k, k + 1) for k in range(n)), node_edges={0: s.start, n: s.end})


# ---- comparing outcomes --------------------------------------------------------------


def outcome(r):
    """What must not depend on the description: the status and stop, and
    with status 0 the strain and the half-wave number."""
    return (r.status, r.stop, r.half_waves if r.status == 0 else None)


def same_outcome(a, b, rel, coefficients=True):
    """Every description gives the same outcome: the same status and stop,
    and with status 0 the same strain (within rel) and, when both have
    them, the same stiffness ratio within 1e-3: the ratio takes the mode,
    whose error differs between the marches from either end."""
    assert outcome(a) == outcome(b), (outcome(a), outcome(b), a.strain, b.strain)
    if a.status == 0:
        assert math.isclose(a.strain, b.strain, rel_tol=rel), (a.strain, b.strain)
        if coefficients and a.coefficients is not None and b.coefficients is not None:
            assert math.isclose(a.coefficients.stiffness_ratio, b.coefficients.stiffness_ratio,
                                rel_tol=1e-3, abs_tol=1e-3), (a.coefficients, b.coefficients)


# ---- beam theory ------------------------------------------------------------------------


#: The longest member, in widest plates, whose Euler load the engine resolves.
LONGEST = 500


def check_long_member(s):
    """A long member in compression buckles as Euler's column about the
    minor principal axis of its centre line, pi^2 E I2 / (A L^2), within 1 %:
    at a length where that lies below a hundredth of the torsional stress
    G J / Ip (so the flexural-torsional coupling moves it by well under
    1 %) and at least 30 times the widest plate.  Sections whose plates'
    own bending (left out by thin-walled theory) is more than a thousandth
    of I2 are not such members: the caller assumes them away.  Neither are
    those that need a length beyond LONGEST widest plates for it: there the
    bending energy of the member is a part in 1e12 of its plates' membrane
    stiffness, below what double precision resolves (the accuracy pages
    say so)."""
    import sekcja
    from hypothesis import assume
    p = sekcja.properties(s)
    G = E / (2 * (1 + NU))
    Ip = p.Ix + p.Iy
    if p.shear_centre is not None:
        Ip += p.area * ((p.shear_centre[0] - p.centroid[0]) ** 2 + (p.shear_centre[1] - p.centroid[1]) ** 2)
    torsion = G * p.J / Ip
    widest = max(q.width for q in s.plates)
    L = max(30 * widest, math.pi * math.sqrt(E * p.I2 / (p.area * 0.01 * torsion)))
    assume(L <= LONGEST * widest)
    r = sekcja.buckle(s, L)
    assert r.status == 0, r.stop
    euler = math.pi ** 2 * E * p.I2 / (p.area * L ** 2)
    assert math.isclose(r.critical_stress, euler, rel_tol=0.01), (L, r.critical_stress, euler)


def beam_like(s):
    """True when the plates' own bending is a thousandth of I2 or less."""
    import sekcja
    own = sum(q.width * q.thickness ** 3 / 12 for q in s.plates)
    return sekcja.properties(s).I2 > 1e3 * own
