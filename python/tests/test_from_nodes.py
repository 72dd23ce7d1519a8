"""Sections between nodes: the description, the loads and the ready-made
sections built on it."""

import math
from dataclasses import replace

import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section, sections

E, NU = 2.1e5, 0.3

# A lipped channel 200 x 70 x 20: lip, flange, web, flange, lip, turning
# counter-clockwise (centre lines, web on the y axis).
CHANNEL = [(70.0, 180.0), (70.0, 200.0), (0.0, 200.0), (0.0, 0.0), (70.0, 0.0), (70.0, 20.0)]

I_NODES = [(0.0, 0.0), (0.0, 300.0), (-75.0, 0.0), (75.0, 0.0), (-75.0, 300.0), (75.0, 300.0)]
I_PLATES = [(0, 1, 6.0), (0, 2, 10.0), (0, 3, 10.0), (1, 4, 10.0), (1, 5, 10.0)]


def same_results(a, b, rel=1e-9):
    assert a.status == b.status == 0
    assert a.half_waves == b.half_waves
    assert a.load_parameter == pytest.approx(b.load_parameter, rel=rel)
    assert a.strain == pytest.approx(b.strain, rel=rel)
    # the coefficients are single precision: the rounding of the two
    # descriptions' angles moves them by an ulp or two
    for name in ("A0", "A1", "A1111", "B1111", "stiffness_ratio"):
        assert getattr(a.coefficients, name) == pytest.approx(getattr(b.coefficients, name), rel=max(rel, 1e-6))


# ---- a chain between nodes is the chain of widths and angles -------------------


def rounded_hat():
    """A hat whose top corners are quarter arcs of radius 10, turning
    clockwise: brim, web, arc, top, arc, web, brim."""
    r = 10.0
    nodes = [(-80, 0), (-50, 0), (-50, 90), (-40, 100), (40, 100), (50, 90), (50, 0), (80, 0)]
    plates = [(0, 1, 1.5), (1, 2, 1.5), (2, 3, Plate(None, 1.5, radius=-r)), (3, 4, 1.5),
              (4, 5, Plate(None, 1.5, radius=-r)), (5, 6, 1.5), (6, 7, 1.5)]
    arc = r * math.pi / 2
    chain = Section([Plate(30, 1.5), Plate(90, 1.5), Plate(arc, 1.5, radius=-r), Plate(80, 1.5),
                     Plate(arc, 1.5, radius=-r), Plate(90, 1.5), Plate(30, 1.5)],
                    [90, 0, 0, 0, 0, 90], E=E, nu=NU)
    return nodes, plates, chain


@pytest.mark.parametrize("name, load, length", [
    ("channel", "compression", 120.0), ("channel", "compression", 600.0),
    ("channel", "bending", 150.0), ("hat", "compression", 100.0)])
def test_chain_between_nodes_analyses_as_the_chain(name, load, length):
    if name == "channel":
        nodes, plates = CHANNEL, [(k, k + 1, 2.0) for k in range(5)]
        chain = sections.lipped_channel(200, 70, 20, 2.0, E, NU, load=load)
    else:
        nodes, plates, chain = rounded_hat()
    s = Section.from_nodes(nodes, plates, E=E, nu=NU, load=load)
    assert [p.stress for p in s.plates] == pytest.approx([p.stress for p in chain.plates], abs=1e-15)
    assert s.angles == pytest.approx(chain.angles, abs=1e-12)
    assert [p.width for p in s.plates] == pytest.approx([p.width for p in chain.plates], rel=1e-12)
    same_results(sekcja.buckle(s, length), sekcja.buckle(chain, length))
    # listed in any order and direction, the same chain from the same end
    shuffled = []
    for k in (2, 0, 4, 1, 3, 5, 6)[:len(plates)]:
        i, j, p = plates[k]
        if k % 2:  # the same plate described from node j
            p = p if isinstance(p, float) else replace(p, radius=-p.radius)
            i, j = j, i
        shuffled.append((i, j, p))
    t = Section.from_nodes(nodes, shuffled, E=E, nu=NU, load=load)
    assert t.angles == pytest.approx(s.angles, abs=1e-12)
    same_results(sekcja.buckle(t, length), sekcja.buckle(s, length))


@pytest.mark.parametrize("angles", [(0.0, 90.0), (30.0, -60.0), (45.0, -45.0)])
def test_a_laminate_entered_from_its_other_edge_is_turned_over(angles):
    # The same channel of unsymmetric laminates, its chain run from either
    # end: a plate entered from its end edge is described from that edge,
    # the layers in reverse order and their angles negated.
    ply = [Layer(0.5, E1=140e3, E2=10e3, nu12=0.3, G12=5e3, angle=a) for a in angles]
    lam = Plate(None, 1.0, layers=ply)
    nodes = [(60.0, 0.0), (0.0, 0.0), (0.0, 100.0), (60.0, 100.0)]
    forward = Section.from_nodes(nodes, [(0, 1, lam), (1, 2, lam), (2, 3, lam)])
    backward = Section.from_nodes(nodes[::-1], [(1, 0, lam), (2, 1, lam), (3, 2, lam)])
    assert backward.connectivity == ((0, 1), (1, 2), (2, 3))
    assert [l.angle for l in backward.plates[0].layers] == [-a for a in angles[::-1]]
    for L in (80.0, 200.0):
        a = sekcja.buckle(forward, L, half_waves=(1, 5, 1))
        b = sekcja.buckle(backward, L, half_waves=(1, 5, 1))
        assert b.strain == pytest.approx(a.strain, rel=1e-6)


def test_edges_and_reference_follow_the_chain():
    plates = [(k, k + 1, 2.0) for k in range(5)]
    s = Section.from_nodes(CHANNEL, plates[::-1], E=E, nu=NU, edges={5: "simple"}, reference=4)
    # plates[0] of the list is the last lip: the chain starts at its free end
    assert s.connectivity == ((5, 4), (4, 3), (3, 2), (2, 1), (1, 0))
    assert (s.start, s.end, s.node_edges) == ("simple", "free", {0: "free", 5: "simple"})
    assert s.reference == 4 and s.plates[4].width == 20.0
    assert s.angles == (-90.0, -90.0, -90.0, -90.0)  # run backwards, it turns clockwise


# ---- branched and closed sections ------------------------------------------------


def test_branched_and_closed_sections_keep_their_plates():
    s = Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU)
    assert (s.angles, s.start, s.end) == (None, None, None)
    assert s.connectivity == ((0, 1), (0, 2), (0, 3), (1, 4), (1, 5))
    assert s.node_edges == {2: "free", 3: "free", 4: "free", 5: "free"}
    assert [p.width for p in s.plates] == [300.0, 75.0, 75.0, 75.0, 75.0]
    assert s.reference == 0  # the most slender plate, the web
    m = s.mirrored()
    assert m.nodes == tuple((-x, y) for x, y in s.nodes) and m.connectivity == s.connectivity
    box = sections.rhs(100, 60, 2, 2, 2, E, NU)
    assert box.angles is None and box.node_edges == {}


def test_a_section_given_its_topology_directly_is_checked_alike():
    s = Section([Plate(None, t) for _, _, t in I_PLATES], None, None, None, E=E, nu=NU,
                nodes=I_NODES, connectivity=[(i, j) for i, j, _ in I_PLATES])
    assert s == Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU)
    with pytest.raises(ValueError, match=r"^plates\[4\]: joins nodes\[4\] and nodes\[1\], as plates\[3\]") as e:
        Section([Plate(None, 1.0)] * 5, None, None, None, E=E, nu=NU, nodes=I_NODES,
                connectivity=[(0, 1), (0, 2), (0, 3), (1, 4), (4, 1)])
    assert (e.value.plate, e.value.node, e.value.field) == (4, None, "plate_nodes")
    with pytest.raises(ValueError, match=r"^nodes\[2\]: is shared by 2 plates") as e:
        Section([Plate(None, 1.0)] * 5, None, None, None, E=E, nu=NU, nodes=I_NODES,
                connectivity=[(0, 1), (0, 2), (2, 3), (1, 4), (1, 5)], node_edges={2: "simple"})
    assert (e.value.plate, e.value.node, e.value.field) == (None, 2, "node_edges")
    with pytest.raises(ValueError, match="needs nodes and connectivity"):
        Section([Plate(100.0, 1.0)], None, E=E, nu=NU)


# Far from the origin the module's single-precision nodes are a few 1e-4
# apart from the given ones: a 2 mm plate's width taken from them, or given
# as their distance, was refused as disagreeing with them.
@pytest.mark.parametrize("width, refused", [(None, False), (2.0, False), (2.001, True)])
def test_nodes_far_from_the_origin_keep_a_short_plate(width, refused):
    x, y = 3567.8970999325056, 3405.832433309911
    a = math.radians(268.79)
    nodes = [(x - 100.0, y), (x + 100.0, y), (x, y), (x + 2.0 * math.cos(a), y + 2.0 * math.sin(a))]
    plates = [(0, 2, 1.0), (2, 1, 1.0), (2, 3, Plate(width, 1.0))]
    if refused:
        with pytest.raises(ValueError, match=r"^plates\[2\]: width = 2.001 disagrees") as e:
            Section.from_nodes(nodes, plates, E=E, nu=NU)
        assert (e.value.plate, e.value.field) == (2, "width")
        return
    s = Section.from_nodes(nodes, plates, E=E, nu=NU)
    assert s.plates[2].width == pytest.approx(2.0, rel=1e-12)
    direct = Section([Plate(None, 1.0), Plate(None, 1.0), Plate(width, 1.0)], None, None, None, E=E, nu=NU,
                     nodes=nodes, connectivity=[(0, 2), (2, 1), (2, 3)])
    assert sekcja.buckle(direct, 50.0).critical_stress == pytest.approx(
        sekcja.buckle(s, 50.0).critical_stress, rel=1e-6)


def test_mirror_image_properties():
    s = Section.from_nodes([(0, 0), (60, 0), (60, 100), (0, 100), (30, 100)],
                           [(0, 1, 2.0), (1, 2, Plate(None, 2.0, radius=80.0)), (2, 4, 2.0),
                            (4, 3, 2.0), (4, 0, 1.0)], E=E, nu=NU)
    p, m = sekcja.properties(s), sekcja.properties(s.mirrored())
    assert m.centroid == pytest.approx((-p.centroid[0], p.centroid[1]), abs=1e-9)
    assert (m.Ix, m.Iy, m.Ixy, m.J) == pytest.approx((p.Ix, p.Iy, -p.Ixy, p.J), rel=1e-12)
    assert m.extent == pytest.approx((-p.extent[1], -p.extent[0]) + p.extent[2:], abs=1e-9)


# ---- loads -------------------------------------------------------------------------


def stresses(s):
    return [tuple(round(v, 12) for v in p.stress) for p in s.plates]


def test_loads_of_an_i_section():
    s = Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU, load="bending")
    assert stresses(s) == [(-1, 1), (-1, -1), (-1, -1), (1, 1), (1, 1)]
    s = Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU, load="bending-y")
    assert stresses(s) == [(0, 0), (0, -1), (0, 1), (0, -1), (0, 1)]
    mapped = Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU, load={"P": 3.0})
    assert stresses(mapped) == [(1, 1)] * 5
    # P and Mx: P/A + Mx y / Ix, the top at 1
    A, Ix, P, M = 4800.0, 81e6, 4800.0, 81e6 / 150 * 0.5
    s = Section.from_nodes(I_NODES, I_PLATES, E=E, nu=NU, load={"P": P, "Mx": M})
    top, bottom = P / A + M * 150 / Ix, P / A - M * 150 / Ix
    assert stresses(s)[0] == (round(bottom / top, 12), 1.0)


def test_moments_of_an_unsymmetric_section_follow_beam_theory():
    # a zed: Mx alone bends it about the horizontal axis only when its stress
    # has no moment about the vertical one (Ixy coupling)
    s = sections.zed(200, 70, 20, 2, E, NU)
    nodes, pairs = s.nodes, s.connectivity
    t = Section.from_nodes(nodes, [(i, j, 2.0) for i, j in pairs], E=E, nu=NU, load={"Mx": 1.0})
    p = sekcja.properties(t)
    xc, yc = p.centroid
    Mx = My = 0.0
    for (i, j), q in zip(t.connectivity, t.plates):
        (x0, y0), (x1, y1) = nodes[i], nodes[j]
        s0, s1 = q.stress
        # exact integrals of a linear stress times a linear coordinate
        def m(a0, a1):
            return q.width * q.thickness * (2 * s0 * a0 + s0 * a1 + s1 * a0 + 2 * s1 * a1) / 6
        Mx += m(y0 - yc, y1 - yc)
        My += m(x0 - xc, x1 - xc)
    assert abs(My) < 1e-9 * abs(Mx) and Mx > 0
    assert max(v for q in t.plates for v in q.stress) == 1.0


def test_a_plates_own_stress_stands():
    plates = list(I_PLATES)
    plates[0] = (0, 1, Plate(None, 6.0, stress=(0.5, 0.25)))
    s = Section.from_nodes(I_NODES, plates, E=E, nu=NU, load="bending")
    assert stresses(s)[0] == (0.5, 0.25) and stresses(s)[3] == (1, 1)


# ---- ready-made sections between nodes --------------------------------------------


def test_ready_made_sections():
    i = sekcja.properties(sections.i_section(300, 150, 6, 10, E, NU))
    assert (i.area, i.Ix, i.Iy) == pytest.approx((4800.0, 81e6, 5.625e6), rel=1e-12)
    t = sekcja.properties(sections.tee(120, 100, 5, 8, E, NU, load="bending"))
    assert t.shear_centre == pytest.approx((0.0, 120.0), abs=1e-9)
    a = sections.angle(50, 80, 3, E, NU)
    assert a.angles == (-90.0,) and a.start == a.end == "free"
    c = sections.cruciform(50, 2, E, NU)
    assert len(c.plates) == 4 and sekcja.properties(c).Iw == pytest.approx(0.0, abs=1e-6)
    r = sekcja.properties(sections.rhs(100, 60, 3, 1, 2, E, NU))
    assert r.J == pytest.approx(4 * 6000 ** 2 / (100 / 3 + 100 / 1 + 60), rel=1e-12)
    m = sekcja.properties(sections.multicell([100, 100, 100], 60, 2, E, NU))
    assert m.cells == 3
    # the chains keep their nodes: the channel's web vertical, flanges level
    p = sekcja.properties(sections.lipped_channel(200, 70, 20, 2, E, NU))
    assert p.Ix == pytest.approx(4.784e6, rel=1e-12) and p.Ixy == pytest.approx(0.0, abs=1e-6)


def test_bending_of_the_tube_matches_the_half_box():
    box = sections.rhs(100, 200, 1, 1, 1, E, NU, load="bending")
    assert stresses(box) == [(-1, -1), (-1, 1), (1, 1), (1, -1)]


# ---- bad input ------------------------------------------------------------------------


# Each rule of the node graph is the compiled module's, checked before the
# chain is formed; the error names the plate or node counted from 0, in its
# text and as data.
@pytest.mark.parametrize("nodes, plates, kw, plate, node, field, message", [
    (I_NODES, [(0, 6, 2.0)] + I_PLATES[1:], {}, 0, None, "plate_nodes",
     r"^plates\[0\]: second node = 6 must be a node index, 0 to 5$"),
    (I_NODES, [(-1, 1, 2.0)] + I_PLATES[1:], {}, 0, None, "plate_nodes",
     r"^plates\[0\]: first node = -1 must be a node index, 0 to 5$"),
    (I_NODES + [(0.0, 0.0)], I_PLATES + [(0, 6, 2.0)], {}, 5, None, "plate_nodes",
     r"^plates\[5\]: has zero length: nodes\[0\] and nodes\[6\] are at the same point \(0, 0\)$"),
    (I_NODES, I_PLATES + [(1, 0, 2.0)], {}, 5, None, "plate_nodes",
     r"^plates\[5\]: joins nodes\[1\] and nodes\[0\], as plates\[0\] does; two plates cannot join"),
    (I_NODES, I_PLATES[:4], {}, None, 5, "nodes",
     r"^nodes\[5\]: is on no plate: the section would be in more than one piece$"),
    (I_NODES, [(0, 2, 1.0), (0, 3, 1.0), (1, 4, 1.0), (1, 5, 1.0)], {}, 2, None, "plate_nodes",
     r"^plates\[2\]: is not joined to plates\[0\]: the section is in more than one piece$"),
    (I_NODES, I_PLATES, dict(edges={0: "simple"}), None, 0, "node_edges",
     r"^nodes\[0\]: is shared by 3 plates, a rigid junction: only a node that ends one plate takes an edge"),
    (I_NODES, I_PLATES, dict(edges={9: "free"}), None, None, "node_edges",
     r"^node_edges: node = 9 must be a node index, 0 to 5$"),
    (I_NODES, [(0, 1, Plate(299.0, 6.0))] + I_PLATES[1:], {}, 0, None, "width",
     r"^plates\[0\]: width = 299 disagrees with its nodes: they are 300 apart$"),
    (I_NODES, [(0, 1, Plate(None, 6.0, radius=100.0))] + I_PLATES[1:], {}, 0, None, "radius",
     r"^plates\[0\]: radius = 100 cannot bend it between its nodes, 300 apart"),
    (I_NODES, [(0, 1, Plate(None, 6.0, radius=math.inf))] + I_PLATES[1:], {}, 0, None, "radius",
     r"^plates\[0\]: radius = inf must be a finite number$"),
    (I_NODES, [(0, 1, Plate(None, 6.0, part=(0, 0.5)))] + I_PLATES[1:], {}, 0, None, "part",
     r"^plates\[0\]: modelled part \(0, 0.5\) must be \(0, 1\)"),
    (I_NODES, [(0, 1, -6.0)] + I_PLATES[1:], {}, 0, None, "thickness",
     r"^plates\[0\]: thickness = -6 must be a positive finite number$"),
    ([(0.0, 0.0), (1.0, math.nan)], [(0, 1, 1.0)], {}, None, 1, "nodes", r"^nodes\[1\]: y = nan must be a finite"),
], ids=["node beyond", "node negative", "zero length", "same nodes", "node on no plate", "two pieces",
        "edge at a junction", "edge at no node", "width", "radius", "radius infinite", "part", "thickness",
        "node not finite"])
def test_each_graph_rule_names_the_node_or_plate(nodes, plates, kw, plate, node, field, message):
    with pytest.raises(ValueError, match=message) as e:
        Section.from_nodes(nodes, plates, E=E, nu=NU, **kw)
    assert (e.value.plate, e.value.node, e.value.field) == (plate, node, field)


def test_a_width_within_the_modules_tolerance_takes_the_nodes():
    # one tolerance, the module's (1e-4: it keeps the nodes in single precision)
    assert sekcja.topology.WIDTH_TOLERANCE == sekcja._sekcja.WIDTH_TOLERANCE == 1e-4
    s = Section.from_nodes(I_NODES, [(0, 1, Plate(300.0 * (1 + 5e-5), 6.0))] + I_PLATES[1:], E=E, nu=NU)
    assert s.plates[0].width == 300.0
    with pytest.raises(ValueError, match=r"plates\[0\]: width = 300.06 disagrees") as e:
        Section.from_nodes(I_NODES, [(0, 1, Plate(300.06, 6.0))] + I_PLATES[1:], E=E, nu=NU)
    assert (e.value.plate, e.value.field) == (0, "width")


@pytest.mark.parametrize("nodes, plates, kw, message", [
    (I_NODES, I_PLATES, dict(edges={2: "hinged"}), r"edges\[2\] = 'hinged' must be one of"),
    ([(0.0, 0.0), (1.0, "y")], [(0, 1, 1.0)], {}, r"nodes\[1\]: y = 'y' must be a number"),
    (I_NODES, [(0, 1.0, 2.0)] + I_PLATES[1:], {}, r"plates\[0\]: node = 1.0 must be a whole number"),
    (CHANNEL, [(0, 1, Plate(None, 2.0, stress=5))] + [(k, k + 1, 2.0) for k in range(1, 5)], {},
     r"plates\[0\]: stress = 5 must be a pair of numbers"),
    (I_NODES, [(0, 1)] + I_PLATES[1:], {}, r"plates\[0\] = \(0, 1\) must be \(i, j, thickness\)"),
    ([(0.0, 0.0), (1.0, 0.0)], [(0, 1, 1.0)], dict(load="bending"), r"load = 'bending' compresses no"),
    (I_NODES, I_PLATES, dict(load={"N": 1.0}), r"load: 'N' is not one of P, Mx, My"),
    (I_NODES, I_PLATES, dict(load="torsion"), r"load = 'torsion' must be one of"),
    (I_NODES, I_PLATES, dict(load={"P": -1.0}), r"compresses no fibre"),
    (I_NODES, [(0, 1, Plate(None, 6.0, steps=7))] + I_PLATES[1:], {},
     r"plates\[0\]: steps = 7 must be even"),
    (I_NODES, [(0, 1, Plate(None, 6.0, nu=0.7))] + I_PLATES[1:], {}, r"plates\[0\]: nu = 0.7"),
    ([(float(k), 0.0) for k in range(22)], [(k, k + 1, 1.0) for k in range(21)], {},
     r"the section has 21 plates; it must have 1 to 20"),
    # four cells of 13 plates at 40 steps: 533 points
    (sections.multicell([100] * 4, 60, 1, E, NU).nodes,
     [(i, j, Plate(None, 1.0, steps=40)) for i, j in sections.multicell([100] * 4, 60, 1, E, NU).connectivity],
     {}, r"the plates have 533 integration points in all; at most 501"),
])
def test_bad_input_names_the_node_or_plate(nodes, plates, kw, message):
    kw = dict(E=E, nu=NU, **kw)
    with pytest.raises(ValueError, match=message):
        Section.from_nodes(nodes, plates, **kw)


# ---- pictures ------------------------------------------------------------------------


def test_a_chain_is_drawn_at_its_nodes():
    from sekcja import plot
    s = Section.from_nodes(CHANNEL, [(k, k + 1, 2.0) for k in range(5)], E=E, nu=NU)
    r = sekcja.buckle(s, 600.0)
    at_nodes = plot.section_geometry(r, heading=None)
    # the chain drawn from the origin along the first lip's heading (+y)
    chain = plot.section_geometry(r, heading=90.0)
    for (x, y, ux, uy), (cx, cy, cux, cuy) in zip(at_nodes, chain):
        np.testing.assert_allclose(x, cx + 70.0, atol=1e-9)
        np.testing.assert_allclose(y, cy + 180.0, atol=1e-9)
        np.testing.assert_allclose(ux, cux, atol=1e-12)
        np.testing.assert_allclose(uy, cuy, atol=1e-12)
    for (i, j), (x, y, _, _) in zip(s.connectivity, at_nodes):
        assert (x[0], y[0], x[-1], y[-1]) == pytest.approx(s.nodes[i] + s.nodes[j], abs=1e-9)


def rigid_mode(section, dx, dy, points=9):
    """The PlateModes of a rigid translation (dx, dy) of `section`: in-plane
    displacement v along each plate, deflection w to its left."""
    from sekcja import PlateMode
    from sekcja.properties import _Line
    modes = []
    for (i, j), p in zip(section.connectivity, section.plates):
        eta = np.linspace(0.0, 1.0, points)
        tx, ty = _Line.between(section.nodes[i], section.nodes[j], p.radius).tangents(eta)
        states = np.zeros((8, points))
        states[1], states[4] = dx * tx + dy * ty, -dx * ty + dy * tx
        modes.append(PlateMode(name="", width=p.width, thickness=p.thickness, eta1=0.0, eta2=1.0,
                               eta=eta, states=states))
    return modes


@pytest.mark.parametrize("section", [
    sections.i_section(300, 150, 6, 10, E, NU),
    Section.from_nodes([(0, 0), (100, 0), (0, 80)], [(0, 1, 2.0), (1, 2, Plate(None, 2.0, radius=90)),
                                                     (2, 0, 2.0)], E=E, nu=NU),
], ids=["I", "closed with an arc"])
def test_any_section_is_drawn_with_its_mode(section, tmp_path):
    from sekcja import plot
    r = sekcja.BucklingResult(section=section, length=500.0, status=0, stop=None, strain=1e-3,
                              critical_stress=210.0, half_waves=1,
                              mode=rigid_mode(section, 0.6, -0.8))
    for (i, j), (x, y, ux, uy) in zip(section.connectivity, plot.section_geometry(r)):
        assert (x[0], y[0], x[-1], y[-1]) == pytest.approx(section.nodes[i] + section.nodes[j], abs=1e-9)
        np.testing.assert_allclose(ux, 0.6, atol=1e-12)
        np.testing.assert_allclose(uy, -0.8, atol=1e-12)
    fig = plot.buckled_section(r, tmp_path / "mode.png")
    assert (tmp_path / "mode.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "1 half-wave" in fig.axes[0].get_title()
