# Quick start: `make run` and `make test`.
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/box-100x200
RUNDIR     ?= $(BUILD)/run
# Interpreter of the Python module: Debian's, whose numpy and pybind11 packages it uses.
PYTHON     ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || command -v python3)

.PHONY: all build run test check sanitize bench python pytest clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(PYTHON),-DPython3_EXECUTABLE=$(PYTHON))
	cmake --build $(BUILD) -j $(JOBS)

# Runs the bundled example deck in a scratch folder and shows its results file.
run: build
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)
	cp $(EXAMPLE)/DA.TXT $(RUNDIR)/DA.TXT
	cd $(RUNDIR) && ../sekcja; status=$$?; echo "--- WYSK.TXT (exit status $$status)"; cat WYSK.TXT
	
test: build sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory pytest

# Tests of the Python module, when it was built (it needs pybind11 and Python's
# development files); skipped otherwise.
pytest:
	@if ! ls $(BUILD)/python/sekcja/_sekcja*.so >/dev/null 2>&1; then \
	  echo "Python module not built (pybind11 or Python development files missing): Python tests skipped"; \
	elif ! $(PYTHON) -c 'import pytest, numpy, matplotlib' >/dev/null 2>&1; then \
	  echo "pytest, numpy or matplotlib missing for $(PYTHON): Python tests skipped"; \
	else \
	  PYTHONPATH=$(abspath $(BUILD))/python $(PYTHON) -m pytest -q -p no:cacheprovider python/tests; \
	fi

# Builds the Python module sekcja into $(BUILD)/python; fails without pybind11.
python: build
	@ls $(BUILD)/python/sekcja/_sekcja*.so >/dev/null 2>&1 || \
	  { echo "Python module not built: install pybind11 and Python's development files (python3-dev pybind11-dev python3-pybind11)"; exit 1; }
	@echo "Python module: PYTHONPATH=$(BUILD)/python $(PYTHON) -c 'import sekcja'"

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEKCJA_SANITIZE=ON -DSEKCJA_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/sekcja_bench

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
