# Quick start: `make run` and `make test`.
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/box-100x200
RUNDIR     ?= $(BUILD)/run
# Interpreter of the Python module: Debian's, whose numpy and pybind11 packages it uses.
PYTHON     ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || command -v python3)
# Logs of the test runs, read by the summary at the end of `make test`.
LOGS       ?= $(BUILD)/test-logs
SHELL      := /bin/bash
.SHELLFLAGS := -o pipefail -c

.PHONY: all deps deps-build build run test test-cpp ctest ctest-san sanitize bench python pytest properties pip-check docs fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(PYTHON),-DPython3_EXECUTABLE=$(PYTHON))
	cmake --build $(BUILD) -j $(JOBS)

# What the project needs from Debian's packages (tools/deps.sh holds the list):
# installed when missing and when this user may (root or password-less sudo),
# otherwise a stop with exit status 2 that prints the apt-get command.
deps:
	@tools/deps.sh ensure all
deps-build:
	@tools/deps.sh ensure build

# Runs the bundled example deck in a scratch folder and shows its results file.
# Needs only the C++ tool chain, never the Python packages.
run: deps-build
	$(MAKE) --no-print-directory build
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)
	cp $(EXAMPLE)/DA.TXT $(RUNDIR)/DA.TXT
	cd $(RUNDIR) && ../sekcja; status=$$?; echo "--- WYSK.TXT (exit status $$status)"; cat WYSK.TXT
	
# Every test: the C++ tests in a Release build and in a sanitizer build, the
# Python module's tests (the page in a headless browser among them), the
# manual built with warnings as errors, and the package as pip installs it.
# Missing Debian packages are installed first (see deps).  The last lines say
# what ran, with counts.
test: deps
	@rm -rf $(LOGS) && mkdir -p $(LOGS)
	$(MAKE) --no-print-directory build ctest
	$(MAKE) --no-print-directory ctest-san
	$(MAKE) --no-print-directory pytest
	$(MAKE) --no-print-directory docs
	$(MAKE) --no-print-directory pip-check
	@tools/test-summary.sh $(LOGS)

# The C++ tests alone (both builds): needs no Python package.
test-cpp: deps-build
	@rm -rf $(LOGS) && mkdir -p $(LOGS)
	$(MAKE) --no-print-directory build ctest
	$(MAKE) --no-print-directory ctest-san
	@tools/test-summary.sh $(LOGS)

ctest:
	@mkdir -p $(LOGS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) | tee $(abspath $(LOGS))/ctest-release.log

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
ctest-san: sanitize
	@mkdir -p $(LOGS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) | tee $(abspath $(LOGS))/ctest-sanitize.log

# Tests of the Python module; it must have been built (make deps installs
# pybind11 and the packages the tests use).
pytest:
	@mkdir -p $(LOGS)
	@ls $(BUILD)/python/sekcja/_sekcja*.so >/dev/null 2>&1 || \
	  { echo "Python module not built: run 'make deps' (or tools/deps.sh missing python) first"; exit 1; }
	PYTHONPATH=$(abspath $(BUILD))/python $(PYTHON) -m pytest -q -p no:cacheprovider python/tests | tee $(LOGS)/pytest.log

# The property tests of the Python module with many random examples (make
# test runs them on a fixed, derandomised few): PROPERTY_EXAMPLES per property.
PROPERTY_EXAMPLES ?= 150
PROPERTY_TESTS = python/tests/test_properties_invariance.py python/tests/test_invariance_count.py
properties:
	@ls $(BUILD)/python/sekcja/_sekcja*.so >/dev/null 2>&1 || \
	  { echo "Python module not built: run 'make python' first"; exit 1; }
	SEKCJA_PROPERTIES=long SEKCJA_PROPERTIES_EXAMPLES=$(PROPERTY_EXAMPLES) PYTHONPATH=$(abspath $(BUILD))/python \
	  $(PYTHON) -m pytest -q -p no:cacheprovider --durations=0 $(PROPERTY_TESTS)

# Builds the Python module sekcja into $(BUILD)/python; fails without pybind11.
python: build
	@ls $(BUILD)/python/sekcja/_sekcja*.so >/dev/null 2>&1 || \
	  { echo "Python module not built: install pybind11 and Python's development files (python3-dev pybind11-dev python3-pybind11)"; exit 1; }
	@echo "Python module: PYTHONPATH=$(BUILD)/python $(PYTHON) -c 'import sekcja'"

# The package as users get it: a source distribution (python -m build --sdist,
# built from a copy of the tree, which keeps its egg-info out of the checkout),
# then a wheel built from that source distribution alone (pip wheel
# --no-build-isolation: Debian's setuptools, wheel and pybind11), installed
# into a throw-away virtual environment that sees Debian's packages (numpy),
# imported from outside the tree and checked against a reference deck.
pip-check:
	@set -e; tmp=$$(mktemp -d); trap 'rm -rf "$$tmp"' EXIT; \
	mkdir "$$tmp/src"; \
	tar -cf - --exclude=./.git --exclude='./build*' --exclude=__pycache__ . | tar -C "$$tmp/src" -xf -; \
	(cd "$$tmp/src" && $(PYTHON) -m build --sdist --no-isolation --outdir "$$tmp/dist" . >"$$tmp/sdist.log" 2>&1) || \
	  { cat "$$tmp/sdist.log"; exit 1; }; \
	sdist=$$(ls "$$tmp"/dist/sekcja-*.tar.gz); \
	$(PYTHON) -m venv --system-site-packages "$$tmp/venv"; \
	"$$tmp/venv/bin/python" -m pip wheel --quiet --no-build-isolation --no-index --no-deps \
	  --wheel-dir "$$tmp/wheel" "$$sdist"; \
	"$$tmp/venv/bin/python" -m pip install --quiet --no-index --no-deps "$$tmp"/wheel/sekcja-*.whl; \
	cd "$$tmp" && "$$tmp/venv/bin/python" - "$(abspath .)/tests/data/reference/box-100x200" \
	  < "$(abspath .)/python/check_installed.py"; \
	mkdir -p $(abspath $(LOGS)) && echo "pip-check: passed" > $(abspath $(LOGS))/pip-check.log

# The manual (docs/): the guide pages and the API reference generated from the
# docstrings, as HTML in $(BUILD)/docs; any warning of Sphinx is an error.
docs: python
	@mkdir -p $(LOGS)
	SEKCJA_PYTHONPATH=$(abspath $(BUILD))/python $(PYTHON) -m sphinx -b html -W --keep-going -q \
	  docs $(BUILD)/docs 2>&1 | tee $(LOGS)/docs.log
	@echo "built without a warning: $(BUILD)/docs/index.html" >> $(LOGS)/docs.log
	@echo "The manual: $(BUILD)/docs/index.html"

# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer).
sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEKCJA_SANITIZE=ON -DSEKCJA_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)

bench: build
	$(BUILD)/sekcja_bench

# libFuzzer runs (clang only; skipped without clang++): the deck reader for
# FUZZ_TIME seconds, then valid decks through the whole analysis for as long,
# each run limited to FUZZ_TIMEOUT seconds.  Findings are left in $(BUILD_FUZZ).
BUILD_FUZZ   ?= build-fuzz
FUZZ_TIME    ?= 60
FUZZ_TIMEOUT ?= 30
CLANGXX      ?= $(shell command -v clang++ 2>/dev/null || command -v clang++-14 2>/dev/null)
FUZZ_FLAGS    = -std=c++17 -O1 -g -ffp-contract=off -fno-fast-math -Isrc \
                -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
fuzz:
	@if [ -z "$(CLANGXX)" ]; then echo "clang++ not found: fuzzing skipped"; exit 0; fi; \
	set -e; mkdir -p $(BUILD_FUZZ)/deck-corpus $(BUILD_FUZZ)/analysis-corpus $(BUILD_FUZZ)/seeds; \
	for d in examples/*/DA.TXT; do cp $$d $(BUILD_FUZZ)/seeds/$$(basename $$(dirname $$d)); done; \
	$(CLANGXX) $(FUZZ_FLAGS) fuzz/deck_fuzz.cpp src/driver/deck.cpp -o $(BUILD_FUZZ)/deck_fuzz; \
	$(CLANGXX) $(FUZZ_FLAGS) -DSEKCJA_VERSION='"fuzz"' fuzz/analysis_fuzz.cpp \
	  $$(ls src/*/*.cpp | grep -v src/driver/main.cpp) -o $(BUILD_FUZZ)/analysis_fuzz; \
	cd $(BUILD_FUZZ) && ASAN_OPTIONS=detect_leaks=0 ./deck_fuzz -max_total_time=$(FUZZ_TIME) \
	  -max_len=4096 -print_final_stats=1 deck-corpus seeds; \
	ASAN_OPTIONS=detect_leaks=0 ./analysis_fuzz -max_total_time=$(FUZZ_TIME) -timeout=$(FUZZ_TIMEOUT) \
	  -max_len=14 -print_final_stats=1 analysis-corpus

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
