"""The C++ library's folders depend on one another one way: each includes
only folders of a lower layer (see docs/architecture.md)."""

import re
from pathlib import Path

SRC = Path(__file__).resolve().parents[2] / "src"

#: The layers, lowest first; a folder may include its own layer's headers
#: only from itself, and any folder of a lower layer.
LAYERS = [
    {"model", "output", "eigen"},
    {"plate"},
    {"buckling"},
    {"postbuckling", "capacity"},
    {"driver"},
]
RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}


def includes():
    for path in sorted(SRC.glob("*/*.[ch]pp")):
        for n, line in enumerate(path.read_text().splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([a-z_]+)/', line)
            if m:
                yield path.parent.name, m.group(1), f"{path.relative_to(SRC)}:{n}"


def test_every_folder_is_in_a_layer():
    assert {p.name for p in SRC.iterdir() if p.is_dir()} == set(RANK)


def test_includes_run_down_the_layers():
    upward = [f"{where}: src/{folder} includes src/{included}, which is not below it"
              for folder, included, where in includes()
              if included != folder and RANK[included] >= RANK[folder]]
    assert upward == []
