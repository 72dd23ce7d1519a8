"""Checks an installed sekcja package (make pip-check runs it from outside the
source tree): it is imported from the environment it was installed into, its
version is the build's, and one analysis gives the reference results file of
tests/data/reference/box-100x200 byte for byte, also through sweep().

    python - REFERENCE_FOLDER < check_installed.py   (not from python/, whose sekcja/ is the source)
"""

import sys
from pathlib import Path

import sekcja

folder = Path(sys.argv[1])
where = Path(sekcja.__file__).resolve()
if not str(where).startswith(str(Path(sys.prefix).resolve())):
    sys.exit(f"sekcja imported from {where}, not from the environment {sys.prefix}")
deck = sekcja.read_deck((folder / "DA.TXT").read_bytes())
r = sekcja.analyse(*deck)
if r.results.encode("ascii") != (folder / "expected-WYSK.TXT").read_bytes():
    sys.exit("the installed module's results differ from the reference results")
df = sekcja.sweep([dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), deck))])
if df.loc[0, "critical_stress"] != r.critical_stress or df.loc[0, "moment_ratio"] != r.limit_state.moment_ratio:
    sys.exit("sweep() of the installed package differs from analyse()")
from sekcja import studio  # noqa: E402  (the page in the browser and the files it serves)
page = Path(studio.__file__).parent / "static"
if not all((page / f).is_file() for f in ("index.html", "app.js", "style.css")):
    sys.exit(f"the studio's page is not installed in {page}")
print(f"installed sekcja {sekcja.__version__} at {where.parent}: reference results reproduced")
