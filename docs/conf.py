# The manual of sekcja, built with Sphinx: `make docs` (HTML in build/docs).
#
# The guide pages are Markdown (read by myst-parser, as the README is); the API
# reference is generated from the docstrings of the Python package, which must
# be importable: the Makefile puts the build's python folder on sys.path.
import os
import sys

sys.path.insert(0, os.environ.get("SEKCJA_PYTHONPATH", os.path.abspath("../build/python")))

project = "sekcja"
author = "the sekcja developers"
extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "sphinx.ext.autosummary",
    "sphinx.ext.napoleon",
]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
master_doc = "index"
exclude_patterns = ["_build"]
myst_heading_anchors = 3
# Docstrings are numpydoc-style (Parameters, Returns, Raises, Notes, Examples).
napoleon_google_docstring = False
napoleon_numpy_docstring = True
autodoc_member_order = "bysource"
autodoc_typehints = "description"
autosummary_generate = False
html_theme = "alabaster"
html_static_path = []
