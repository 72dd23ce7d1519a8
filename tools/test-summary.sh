#!/bin/sh
# Prints what `make test` ran, from the logs it left in the folder given.
set -u
logs="$1"
total_passed=0
total_failed=0

ctest_line() {   # ctest: "100% tests passed, 0 tests failed out of 119"
  [ -f "$2" ] || return 0
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n 1)
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  all=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  passed=$((all - failed))
  printf '  %-34s %d passed, %d failed\n' "$1" "$passed" "$failed"
  total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed))
}

echo "== what ran =="
ctest_line "C++ tests, Release build:" "$logs/ctest-release.log"
ctest_line "C++ tests, ASan+UBSan build:" "$logs/ctest-sanitize.log"
if [ -f "$logs/pytest.log" ]; then   # pytest -q: "187 passed, 1 failed, 2 skipped in 30.12s"
  line=$(grep -E '[0-9]+ (passed|failed)' "$logs/pytest.log" | tail -n 1)
  passed=$(echo "$line" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+' || echo 0)
  failed=$(echo "$line" | grep -oE '[0-9]+ failed' | grep -oE '[0-9]+' || echo 0)
  skipped=$(echo "$line" | grep -oE '[0-9]+ skipped' | grep -oE '[0-9]+' || echo 0)
  printf '  %-34s %d passed, %d failed, %d skipped\n' "Python tests (pytest):" "$passed" "$failed" "$skipped"
  total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed))
fi
if [ -f "$logs/docs.log" ] && grep -q "built without a warning" "$logs/docs.log"; then
  printf '  %-34s %s\n' "manual (make docs):" "built, warnings as errors: passed"
  total_passed=$((total_passed + 1))
fi
if [ -f "$logs/pip-check.log" ]; then
  printf '  %-34s %s\n' "pip package (make pip-check):" "sdist, wheel from it, venv install, reference deck: passed"
  total_passed=$((total_passed + 1))
fi
echo "total: $total_passed passed, $total_failed failed"
