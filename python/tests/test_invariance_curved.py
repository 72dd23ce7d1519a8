"""Properties of random chains with curved plates that today's plate-strip
system does not keep: the chain walked from its other end and a curved
plate cut in two (the pre-buckling position terms of a curved plate are
measured from its start edge), and a long member with a curved plate, whose
critical stress rises far above Euler's column as the half-wavelength grows
(two plates 10 wide, 1 thick, one an arc of R = 57.3, at 3, 10, 30 and 100 m:
1.13, 1.81, 2.75 and 7.48 times pi^2 E I2 / (A L^2), status 0).  The same
properties hold for flat plates (test_properties_invariance.py)."""

from dataclasses import replace

from hypothesis import assume, given
from hypothesis import strategies as st

import sekcja
from section_strategies import (beam_like, chains, check_long_member, lengths, reversed_chain, same_outcome,
                                split_plate)

SAME_GRID = 1e-5


@st.composite
def chain_at_length(draw, **kw):
    s = draw(chains(**kw))
    return s, draw(lengths(s))


@given(chain_at_length())
def test_the_chain_walked_from_its_other_end(case):
    s, L = case
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(reversed_chain(s), L), SAME_GRID)


@given(chain_at_length(), st.data())
def test_a_plate_cut_in_two_on_the_same_grid(case, data):
    s, L = case
    steps = data.draw(st.sampled_from((8, 12, 20)))
    s = replace(s, plates=tuple(replace(p, steps=steps) for p in s.plates))
    k = data.draw(st.integers(0, len(s.plates) - 1))
    same_outcome(sekcja.buckle(s, L), sekcja.buckle(split_plate(s, k), L), SAME_GRID)


@given(chains(load="compression", laminates=False, edges=("free", "free")))
def test_a_long_member_buckles_as_euler_column(s):
    assume(beam_like(s))
    check_long_member(s)
