# Quick start: `make run` and `make test`.
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/box-100x200
RUNDIR     ?= $(BUILD)/run

.PHONY: all build run test check sanitize bench python clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Runs the bundled example deck in a scratch folder and shows its results file.
run: build
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)
	cp $(EXAMPLE)/DA.TXT $(RUNDIR)/DA.TXT
	cd $(RUNDIR) && ../sekcja; status=$$?; echo "--- WYSK.TXT (exit status $$status)"; cat WYSK.TXT
	
test: build sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEKCJA_SANITIZE=ON -DSEKCJA_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/sekcja_bench

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
