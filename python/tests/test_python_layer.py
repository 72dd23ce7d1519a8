"""What a newcomer meets first: values without a silent cap, arguments taken
strictly, errors that say where as data, results that compare, names with one
meaning, the command line and the package as pip builds it."""

import math
import subprocess
import sys
import tarfile
from pathlib import Path

import matplotlib
import numpy as np
import pytest

import sekcja
from sekcja import Layer, Plate, Section, plot

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

E, NU = 2.1e5, 0.3
BOX = dict(A=100, B=200, L=300, H=1, E=E, NI=NU, SIGY=235)
ROOT = Path(__file__).resolve().parents[2]


# ---- a curved plate wider than the step limit allows --------------------------------


@pytest.mark.parametrize("R, edges, L", [
    # the panel the step cap of 40 left at 24.09 (96 steps needed: cut into 3 plates);
    # held edges and the lowest half-wavelength, where a wide panel is a cylinder
    # (edges free to move in plane have an edge mode below it: see test_curved.py)
    (3000.0, "simple-held", 94.7),
    # R/t = 1000: 56 steps needed, cut into 2; at the lowest half-wavelength
    (1000.0, "simple-held", 55.0),
], ids=["R/t 3000, 90 degrees", "R/t 1000, held edges"])
def test_wide_curved_panel_gives_the_thin_cylinder_value(R, edges, L):
    t = 1.0
    classical = E * t / (R * math.sqrt(3.0 * (1.0 - NU ** 2)))
    s = sekcja.sections.cylinder_panel(R, t, 90, E, NU, edges=(edges, edges))
    r = sekcja.buckle(s, L)
    assert r.status == 0
    assert r.critical_stress == pytest.approx(classical, rel=5e-3)
    # the mode comes back as the one plate the user gave, its points end to end
    (m,) = r.mode
    assert m.eta[0] == 0.0 and m.eta[-1] == pytest.approx(1.0) and np.all(np.diff(m.eta) > 0)
    assert m.states.shape == (8, len(m.eta)) and np.isfinite(m.states).all()


@pytest.mark.parametrize("rest, says", [
    ([Plate(10, 1)] * 18, "the section then has 21 plates and 189 integration points"),
    ([Plate(10, 1, steps=40)] * 10, "the section then has 13 plates and 509 integration points"),
], ids=["plates", "points"])
def test_a_cut_panel_that_would_exceed_the_plates_says_so(rest, says):
    # the module checks the cut before it is made, naming the plate it cuts
    arc = Plate(3000 * math.pi / 2, 1.0, radius=3000.0)
    with pytest.raises(ValueError, match=r"^plates\[0\]: a curved plate needing 96 steps, more than 40, is cut "
                                         r"into 3 plates of 32 steps; " + says) as e:
        Section([arc] + rest, [0.0] * len(rest), start="simple", end="free", E=E, nu=NU)
    assert (e.value.plate, e.value.field) == (0, "steps")


def test_a_plate_needing_countless_steps_is_refused_at_once():
    # a radius of 1e-30: about 1e17 steps; the module refuses the cut before a piece is formed
    with pytest.raises(ValueError, match=r"plates\[0\]: a curved plate needing 1\.\d+e\+17 steps") as e:
        Section([Plate(100, 1, radius=1e-30)], [], E=E, nu=NU)
    assert (e.value.plate, e.value.field) == (0, "steps")


# ---- half-wave ranges, taken strictly and counted without overflow ------------------


def test_a_step_beyond_the_range_searches_its_first_number_alone():
    # the pass count (last - first + step) / step overflowed: "BRAK OBCIAZENIA KRYTYCZNEGO"
    huge = sekcja.analyse(**BOX, half_waves=(1, 2, 2**31 - 1))
    one = sekcja.analyse(**BOX, half_waves=(1, 1, 1))
    assert huge.status == 0 and huge.results == one.results and huge.searched == ((1,), one.searched[1])
    channel = sekcja.sections.lipped_channel(200, 70, 20, 2, E, NU)
    assert sekcja.buckle(channel, 300.0, half_waves=(1, 2, 2**31 - 1)) == sekcja.buckle(channel, 300.0)


@pytest.mark.parametrize("half_waves", [(1.9, 3.9, 1), "123", (1, 2), (True, 2, 1), 2.0],
                         ids=["floats", "string", "two values", "bool", "float"])
def test_half_waves_that_are_no_whole_numbers_are_refused(half_waves):
    # (1.9, 3.9, 1) became (1, 3, 1) and "123" became (1, 2, 3)
    with pytest.raises(ValueError, match="half_waves"):
        sekcja.analyse(**BOX, half_waves=half_waves)
    with pytest.raises(ValueError, match="half_waves"):
        sekcja.buckle(sekcja.sections.plate(100, 1, E, NU), 100.0, half_waves=half_waves)


@pytest.mark.parametrize("value", ["100", [100.0], None, True, np.array([100.0])],
                         ids=["string", "list", "None", "bool", "array"])
def test_deck_values_that_are_no_numbers_are_refused(value):
    with pytest.raises(ValueError, match=r"arguments: A = .* must be a number"):
        sekcja.analyse(**dict(BOX, A=value))


def test_the_limits_are_the_modules():
    assert (sekcja.MAX_HALF_WAVES, sekcja.section.MAX_STEPS) == (sekcja._sekcja.MAX_HALF_WAVES,
                                                                 sekcja._sekcja.MAX_STEPS)
    s = sekcja.sections.plate(100, 1, E, NU)
    last = sekcja.MAX_HALF_WAVES
    assert sekcja.buckle(s, 100.0 * last, half_waves=(last, last, 1)).half_waves == last
    with pytest.raises(ValueError, match=f"last <= {last}"):
        sekcja.buckle(s, 100.0, half_waves=(1, last + 1, 1))


# ---- errors that say where, as data ---------------------------------------------------


@pytest.mark.parametrize("make, plate, layer, junction, field", [
    (lambda: Section([Plate(100, 1), Plate(-5, 1)], [90], E=E, nu=NU), 1, None, None, "width"),
    (lambda: Section([Plate(100, 1, layers=[Layer(0.5, E, E, NU, 8e4), Layer(0.5, 0, E, NU, 8e4)])], []),
     0, 1, None, "E1"),
    (lambda: Section([Plate(100, 1)] * 3, [90, math.inf], E=E, nu=NU), None, None, 1, "angle"),
    (lambda: sekcja.buckle(sekcja.sections.plate(100, 1, E, NU), 100.0, window=(0, 10, 0)),
     None, None, None, "step"),
    (lambda: sekcja.signature(sekcja.sections.plate(100, 1, E, NU), [100.0, -1.0]), None, None, None, "length"),
    (lambda: sekcja.analyse(**BOX, half_waves=(3, 1, 1)), None, None, None, "half_waves"),
], ids=["plate", "layer", "junction", "window", "length", "box half-waves"])
def test_an_error_carries_its_place_as_data(make, plate, layer, junction, field):
    with pytest.raises(ValueError) as e:
        make()
    assert (e.value.plate, e.value.layer, e.value.junction, e.value.field) == (plate, layer, junction, field)


# The rules the compiled module alone applies, named in Python's terms: an
# isotropic plate's E and nu (not the E1 or NI12 of the layer formed from them),
# a reference counted from 0, the threads of a signature, a count's trial load
# (a stress only where the section has one: an isotropic reference plate beside
# a laminate was taken before).
@pytest.mark.parametrize("make, plate, field, says", [
    (lambda: Section([Plate(100, 1), Plate(50, 1, E=0.0)], [90], E=E, nu=NU), 1, "E",
     r"^plates\[1\]: E = 0 must be a positive finite number$"),
    (lambda: Section([Plate(100, 1), Plate(50, 1)], [90], E=-E, nu=NU), 0, "E", r"^plates\[0\]: E = -210000 must"),
    (lambda: Section([Plate(100, 1)], [], E=math.inf, nu=NU), 0, "E", r"E = inf must be a positive finite"),
    (lambda: Section([Plate(100, 1), Plate(50, 1, nu=0.6)], [90], E=E, nu=NU), 1, "nu",
     r"^plates\[1\]: nu = 0.6 must satisfy -1 < nu <= 0.5$"),
    (lambda: Section([Plate(100, 1)], [], E=E, nu=-1.0), 0, "nu", r"nu = -1 must satisfy"),
    (lambda: Section([Plate(100, 1)], [], E=E, nu=math.nan), 0, "nu", r"nu = nan must satisfy"),
    (lambda: Section([Plate(100, 1)] * 3, [90, 90], E=E, nu=NU, reference=3), None, "reference",
     r"^reference = 3 must be a plate index, 0 to 2$"),
    (lambda: Section([Plate(100, 1)] * 3, [90, 90], E=E, nu=NU, reference=-1), None, "reference",
     r"^reference = -1 must be a plate index, 0 to 2$"),
    (lambda: Section.from_nodes([(0, 0), (100, 0), (100, 50)], [(0, 1, 1.0), (1, 2, 1.0)], E=E, nu=NU,
                                reference=2), None, "reference", r"^reference = 2 must be a plate index, 0 to 1$"),
    (lambda: sekcja.signature(sekcja.sections.plate(100, 1, E, NU), [100.0], threads=0), None, "threads",
     r"^threads = 0 must be a positive whole number$"),
    (lambda: sekcja.count_below(sekcja.sections.plate(100, 1, E, NU), 100.0, load_parameter=-1.0), None,
     "load_parameter", r"trial load parameter = -1 must be a finite number, 0 or more"),
    (lambda: sekcja.count_below(sekcja.sections.plate(100, 1, E, NU), 100.0, stress=math.nan), None,
     "stress", r"trial stress = nan must be a finite number, 0 or more"),
    (lambda: sekcja.count_below(Section([Plate(100, 1), Plate(50, 1, layers=[Layer(1, E, E / 10, NU, E / 20)])],
                                        [90], E=E, nu=NU), 100.0, stress=10.0), None,
     "stress", r"a trial stress needs an isotropic section"),
], ids=["E zero", "section E negative", "E infinite", "nu above 0.5", "nu -1", "nu NaN", "reference beyond",
        "reference negative", "reference of nodes", "threads", "trial load", "trial stress", "stress of a laminate"])
def test_the_modules_rules_name_the_place_in_pythons_terms(make, plate, field, says):
    with pytest.raises(ValueError, match=says) as e:
        make()
    assert (e.value.plate, e.value.layer, e.value.junction, e.value.field) == (plate, None, None, field)


def test_values_at_the_ends_of_the_rules_are_taken():
    # nu = 0.5 and -0.99, the last plate as reference, one thread
    for nu in (0.5, -0.99):
        assert sekcja.buckle(sekcja.sections.plate(100, 1, E, nu), 100.0).status == 0
    s = Section([Plate(100, 1), Plate(60, 1)], [90], E=E, nu=NU, reference=1)
    assert sekcja.buckle(s, 100.0).status == 0
    assert sekcja.signature(s, [100.0], threads=1).strain[0] == pytest.approx(sekcja.buckle(s, 100.0).strain)


# ---- a thread that cannot be started ---------------------------------------------------


def test_a_thread_that_cannot_start_is_a_memory_error(pythonpath_env):
    # with the address space nearly full, the 4th or so of 64 threads cannot
    # get its stack: the interpreter aborted ("terminate called without an
    # active exception")
    code = """if True:
        import resource, sekcja
        s = sekcja.sections.plate(100, 1, 2.1e5, 0.3)
        size = next(int(l.split()[1]) for l in open("/proc/self/status") if l.startswith("VmSize"))
        limit = size * 1024 + 40 * 2**20
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            sekcja.signature(s, [100.0 + k for k in range(64)], threads=64, refine=False)
        except MemoryError as e:
            print("MemoryError:", e)
    """
    p = subprocess.run([sys.executable, "-c", code], env=pythonpath_env, capture_output=True, text=True,
                       timeout=120)
    assert p.returncode == 0, p.stderr
    assert p.stdout.startswith("MemoryError: signature: thread ") and "could not be started" in p.stdout


# ---- results compare, names have one meaning -----------------------------------------


def test_results_compare_by_value():
    # raised "The truth value of an array ... is ambiguous"
    a, b = sekcja.analyse(**BOX), sekcja.analyse(**BOX)
    assert a == b and not a != b
    assert a != sekcja.analyse(**dict(BOX, L=310))
    assert a.elastic_path == b.elastic_path and a.mode[0] == b.mode[0]
    s = sekcja.sections.plate(100, 1, E, NU)
    assert sekcja.buckle(s, 100.0) == sekcja.buckle(s, 100.0) != sekcja.buckle(s, 90.0)
    assert sekcja.signature(s, [90.0, 100.0]) == sekcja.signature(s, [90.0, 100.0])


@pytest.mark.parametrize("old, new", [("MKR", "Mkr"), ("epsx", "strain")])
def test_renamed_fields_keep_a_deprecated_alias(old, new):
    r = sekcja.analyse(**BOX)
    with pytest.warns(DeprecationWarning, match=f"use {new}"):
        assert getattr(r, old) == getattr(r, new)
    with pytest.warns(DeprecationWarning, match="use stiffness_ratio"):
        assert r.coefficients.ETA == r.coefficients.stiffness_ratio


def test_sweep_is_a_module_and_callable(pythonpath_env):
    # `import sekcja.sweep` gave the function, hiding the module
    code = ("import sekcja.sweep, types; m = sekcja.sweep; "
            "print(isinstance(m, types.ModuleType), m.ARGUMENTS == ('A', 'B', 'L', 'H', 'E', 'NI', 'SIGY'), "
            "len(m([dict(A=100, B=200, L=300, H=1, E=2.1e5, NI=0.3, SIGY=235)])))")
    p = subprocess.run([sys.executable, "-c", code], env=pythonpath_env, capture_output=True, text=True,
                       timeout=120)
    assert p.returncode == 0, p.stderr
    assert p.stdout.split() == ["True", "True", "1"]


# ---- pictures and the command line ---------------------------------------------------


def test_a_picture_into_the_callers_axes_leaves_the_figure_open(tmp_path):
    # saving with both ax and path closed the caller's figure
    r = sekcja.analyse(**BOX)
    fig, (left, right) = plt.subplots(1, 2)
    plot.equilibrium_path(r, tmp_path / "path.png", ax=left)
    plot.buckled_section(r, tmp_path / "mode.png", ax=right)
    assert plt.fignum_exists(fig.number) and (tmp_path / "mode.png").stat().st_size > 0
    mine = plot.equilibrium_path(r, tmp_path / "own.png")
    assert not plt.fignum_exists(mine.number)  # a figure made by plot is closed once saved
    plt.close(fig)


def run_cli(folder, env, *args):
    return subprocess.run([sys.executable, "-m", "sekcja", *args, str(folder)], env=env, capture_output=True,
                          text=True, timeout=300)


def test_cli_says_what_the_console_program_says_of_the_member(tmp_path, pythonpath_env):
    (tmp_path / "DA.TXT").write_bytes((ROOT / "examples" / "box-100x200" / "DA.TXT").read_bytes())
    p = run_cli(tmp_path, pythonpath_env, "--no-plots")
    assert p.returncode == 0, p.stderr
    assert ("sekcja: note: in 3 half-waves over L this column buckles at 92.94 (one half-wave: 200.6); "
            "run with --half-waves 1:3 to analyse that mode") in p.stderr
    p = run_cli(tmp_path, pythonpath_env, "--no-plots", "--half-waves", "1:3")
    assert p.returncode == 0 and "sekcja: governing mode: 3 half-waves over L, critical stress 92.94" in p.stderr


def test_cli_keeps_the_analysis_status_when_a_picture_cannot_be_written(tmp_path, pythonpath_env):
    # a traceback and exit status 1 ("stopped") for a complete run
    (tmp_path / "DA.TXT").write_bytes((ROOT / "examples" / "box-100x200" / "DA.TXT").read_bytes())
    (tmp_path / "mode.png").mkdir()  # no file can be written there
    p = run_cli(tmp_path, pythonpath_env)
    assert p.returncode == 0, p.stderr
    assert "sekcja: mode.png could not be written" in p.stderr and "Traceback" not in p.stderr
    assert (tmp_path / "path.png").stat().st_size > 0 and (tmp_path / "WYSK.TXT").stat().st_size > 0


# ---- the package as pip builds it --------------------------------------------------------


def test_the_source_distribution_carries_what_the_build_needs(tmp_path):
    # pip wheel from the sdist stopped: FileNotFoundError .../CMakeLists.txt
    src = tmp_path / "src"
    src.mkdir()
    # a copy, as make pip-check builds it, so the build leaves nothing in the tree
    subprocess.run(f"tar -C {ROOT} -cf - --exclude=./.git --exclude='./build*' --exclude=__pycache__ . "
                   f"| tar -C {src} -xf -", shell=True, check=True, executable="/bin/bash")
    p = subprocess.run([sys.executable, "-m", "build", "--sdist", "--no-isolation", "--outdir", str(tmp_path),
                        str(src)], capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stdout + p.stderr
    (sdist,) = tmp_path.glob("sekcja-*.tar.gz")
    with tarfile.open(sdist) as tar:
        names = {n.split("/", 1)[1] for n in tar.getnames() if "/" in n}
    needed = {"CMakeLists.txt", "setup.py", "pyproject.toml", "README.md"}
    needed |= {p.relative_to(ROOT).as_posix() for p in (ROOT / "src").rglob("*.[ch]pp")}
    needed |= {p.relative_to(ROOT).as_posix() for p in (ROOT / "python").glob("*.[ch]pp")}
    needed |= {p.relative_to(ROOT).as_posix() for p in (ROOT / "python" / "sekcja").rglob("*")
               if p.is_file() and "__pycache__" not in p.parts}
    assert needed - names == set()
