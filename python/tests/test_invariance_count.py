"""Properties of random sections that lean on the count of buckling loads
and on the steps it is formed on: the reference plate (the unit of the load
parameter, which sets the search's grid), the count against the roots,
`modes=n` against the count, a plate cut in two on the same integration
grid (thick laminates whose count is not formed stop one way whole and
another cut), and the descriptions whose results differ by the default
steps' error: the chain walked from its other end and given by nodes (a
thin plate beside a stocky one gets 4 steps, and its mode, the stiffness
ratio, is several per cent off), a plate cut in two (the halves get a
finer grid: the default steps must be as good as the README says, 2e-4,
for stocky plates too; tolerance 1e-3), and the long member with curved
plates, where the refinement of long half-waves does not converge."""

import math

from dataclasses import replace

from hypothesis import assume, example, given
from hypothesis import strategies as st

import sekcja
from sekcja import Plate, Section
from section_strategies import (E, NU, beam_like, chain_nodes, chains, check_long_member, from_nodes, lengths, node_sections, reversed_chain,
                                same_outcome, split_plate)

SAME_GRID = 1e-5
NEW_GRID = 1e-3
BELOW, ABOVE = 1 - 1e-6, 1 + 1e-6


@st.composite
def chain_at_length(draw, **kw):
    s = draw(chains(**kw))
    return s, draw(lengths(s))


# A lipped channel 200 x 70 x 20 x 2 whose first lip is 3 thick (and the
# unit of the load parameter when it is the reference): at 150 mm its strain
# 0.000508 came out 0.00908 with status 0.
CHANNEL = Section([Plate(20, 3.0), Plate(70, 2.0), Plate(200, 2.0), Plate(70, 2.0), Plate(20, 1.5)],
                  [90.0] * 4, E=E, nu=NU)


@given(chain_at_length(), st.integers(0, 19))
@example((CHANNEL, 150.0), 0)
def test_the_reference_plate_does_not_matter(case, reference):
    s, L = case
    other = replace(s, reference=reference % len(s.plates))
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(other, L), SAME_GRID)


def check_count(s, L, n=3):
    """The n lowest loads of buckle(modes=n) against the count: just below
    each, the loads below it; just above, at least one more.  The lowest of
    them is buckle's critical load."""
    r = sekcja.buckle(s, L, modes=n)
    one = sekcja.buckle(s, L)
    assert (r.status, r.stop) == (one.status, one.stop)
    if r.status != 0:
        return
    # nan: no root there (the window holds fewer than n)
    loads = [x for x in r.load_parameters if not math.isnan(x)]
    assert list(loads) == sorted(loads) and loads[0] == r.load_parameter
    assert math.isclose(loads[0], one.load_parameter, rel_tol=1e-9)
    assert sekcja.count_below(s, L, load_parameter=loads[0] * BELOW, half_waves=r.half_waves) == 0
    for x in loads:
        below = sum(1 for y in loads if y < x * BELOW)
        assert sekcja.count_below(s, L, load_parameter=x * BELOW, half_waves=r.half_waves) == below
        assert sekcja.count_below(s, L, load_parameter=x * ABOVE, half_waves=r.half_waves) >= below + 1


@given(chain_at_length())
def test_the_count_agrees_with_the_roots_of_a_chain(case):
    check_count(*case)


@given(node_sections(), st.data())
def test_the_count_agrees_with_the_roots_between_nodes(case, data):
    nodes, plates, load = case
    s = from_nodes(nodes, plates, load)
    check_count(s, data.draw(lengths(s, 0.5, 20.0)))


@given(chain_at_length(), st.data())
def test_a_plate_cut_in_two_at_the_default_steps(case, data):
    s, L = case
    k = data.draw(st.integers(0, len(s.plates) - 1))
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(split_plate(s, k), L), NEW_GRID)


@given(chain_at_length(), st.data())
def test_a_plate_cut_in_two_on_the_same_grid(case, data):
    # Every plate with the same steps, the cut plate's halves with half of
    # them each: the same points.
    s, L = case
    steps = data.draw(st.sampled_from((12, 16, 20)))
    s = replace(s, plates=tuple(replace(p, steps=steps) for p in s.plates))
    k = data.draw(st.integers(0, len(s.plates) - 1))
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(split_plate(s, k), L), SAME_GRID)


@given(chain_at_length())
def test_the_chain_walked_from_its_other_end_at_the_default_steps(case):
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(reversed_chain(s), L), SAME_GRID)


@given(chain_at_length())
def test_a_chain_given_by_nodes_at_the_default_steps(case):
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(chain_nodes(s), L), SAME_GRID)


@given(chain_at_length(steps=True))
def test_a_chain_given_by_nodes_on_its_own_steps(case):
    # A thick laminate whose count is not formed has a root as a chain and
    # none between nodes.
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(chain_nodes(s), L), SAME_GRID)


@given(chains(load="compression", laminates=False, edges=("free", "free")))
def test_a_long_member_with_curved_plates_buckles_as_euler_column(s):
    assume(beam_like(s))
    check_long_member(s)
