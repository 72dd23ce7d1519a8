"""Builds the Python module sekcja with setuptools:

    python3 -m pip install --no-build-isolation .

The compiled part, sekcja._sekcja, is the binding python/sekcja_module.cpp and
the whole library src/ (without the console program's main), compiled with
the flags the CMake build uses: the results depend on every rounding, so no
contraction into fused multiply-adds and no value-changing optimisation.
"""

import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(sekcja\s+VERSION\s+([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


def sources():
    lib = sorted(p.relative_to(ROOT).as_posix() for p in (ROOT / "src").rglob("*.cpp"))
    lib = [p for p in lib if p != "src/driver/main.cpp"]
    binding = sorted(p.relative_to(ROOT).as_posix() for p in (ROOT / "python").glob("*.cpp"))
    return binding + lib


# Compile the library's files side by side (NPY_NUM_BUILD_JOBS overrides the
# number of jobs, default one per core).
ParallelCompile("NPY_NUM_BUILD_JOBS", default=0).install()

setup(
    version=VERSION,
    ext_modules=[Pybind11Extension(
        "sekcja._sekcja",
        sources(),
        include_dirs=["src"],
        cxx_std=17,
        define_macros=[("SEKCJA_VERSION", f'"{VERSION}"')],
        # -O3 as in CMake's Release build; the values do not depend on it.
        extra_compile_args=["-O3", "-ffp-contract=off", "-fno-fast-math", "-fno-math-errno"],
    )],
    cmdclass={"build_ext": build_ext},
)
