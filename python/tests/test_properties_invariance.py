"""Properties of random sections: every description of one section gives the
same outcome (units, order and direction of the plates, mirror image,
renumbered nodes), and a long member buckles as beam theory has it.  (The
reference plate, a plate cut in two, chain or nodes and the count against
the roots: test_invariance_count.py.)

Tolerances: descriptions on the same integration grid agree to 1e-5 of the
strain (rounding and the refinement's tolerance); a plate cut in two changes
the grid, and the default steps are good to 2e-4 (see Plate.steps), so 1e-3.
A stop is an outcome like any other: every description must give it."""

import math

from hypothesis import assume, given
from hypothesis import strategies as st

import sekcja
from section_strategies import (beam_like, chains, check_long_member, from_nodes, in_metres,
                                lengths, node_sections, renumberings, reversed_chain, same_outcome, split_plate)

SAME_GRID = 1e-5


@st.composite
def chain_at_length(draw, **kw):
    s = draw(chains(**kw))
    return s, draw(lengths(s))


@given(chain_at_length())
def test_units_do_not_matter(case):
    s, L = case
    a, b = sekcja.buckle(s, L), sekcja.buckle(in_metres(s), L * 1e-3)
    same_outcome(a, b, SAME_GRID)
    if a.status == 0 and a.coefficients is not None and b.coefficients is not None:
        for key in ("A1A0", "A1A1111"):
            assert math.isclose(getattr(a.coefficients, key), getattr(b.coefficients, key), rel_tol=1e-3), key


# On the default steps, with a plate cut in two and the chain given by
# nodes: test_invariance_count.py.
@given(chain_at_length(steps=True))
def test_the_chain_walked_from_its_other_end(case):
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(reversed_chain(s), L), SAME_GRID)


@given(chain_at_length())
def test_the_mirror_image(case):
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(s.mirrored(), L), SAME_GRID)


@st.composite
def nodes_at_length(draw):
    nodes, plates, load = draw(node_sections())
    s = from_nodes(nodes, plates, load)
    L = draw(lengths(s, 0.5, 20.0))
    return nodes, plates, load, L


@given(nodes_at_length(), st.data())
def test_renumbered_nodes(case, data):
    nodes, plates, load, L = case
    other = from_nodes(*data.draw(renumberings(nodes, plates)), load)
    same_outcome(sekcja.buckle(from_nodes(nodes, plates, load), L), sekcja.buckle(other, L), SAME_GRID)


@given(nodes_at_length())
def test_mirror_image_between_nodes(case):
    nodes, plates, load, L = case
    s = from_nodes(nodes, plates, load)
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(s.mirrored(), L), SAME_GRID)


# With curved plates too: test_invariance_count.py.
@given(chains(load="compression", laminates=False, edges=("free", "free"), curved=False))
def test_a_long_member_buckles_as_euler_column(s):
    assume(beam_like(s))
    check_long_member(s)
