"""The examples of the manual's API reference run, and give what they show."""

import doctest

import pytest

import sekcja


@pytest.mark.parametrize("function", [sekcja.analyse, sekcja.buckle], ids=lambda f: f.__name__)
def test_the_example_gives_what_it_shows(function):
    finder = doctest.DocTestFinder(recurse=False)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    tests = finder.find(function, globs={"sekcja": sekcja, **vars(sekcja)})
    assert tests and tests[0].examples, "the docstring has no example"
    for t in tests:
        runner.run(t)
    assert runner.summarize(verbose=False).failed == 0
