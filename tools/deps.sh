#!/bin/sh
# The one list of what the project needs from Debian's packages, and the one
# place that installs it.  Used by the Makefile (make deps, make test, make run)
# and by CI.
#
#   tools/deps.sh missing GROUP...   print the missing packages, one a line
#   tools/deps.sh ensure GROUP...    install what is missing, or stop with 2
#
# Groups:
#   build   the program, its C++ tests and benchmarks
#   python  the Python module, its tests, the sweeps, pip packaging, the manual and the
#           page in the browser with its browser tests
#   all     both
#
# Nothing is installed, and apt-get is not run, when nothing is missing.  As
# root the packages are installed with apt-get; otherwise through sudo when it
# needs no password; otherwise the script stops with exit status 2 and prints
# the one command that would install them.
set -eu

build_packages="g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev"
python_packages="python3-dev pybind11-dev python3-pybind11 python3-numpy python3-matplotlib
  python3-pytest python3-pandas python3-tqdm python3-distributed
  python3-venv python3-pip python3-setuptools python3-wheel python3-build
  python3-flask python3-selenium chromium chromium-driver python3-hypothesis
  python3-sphinx python3-myst-parser"

packages_of() {
  for group in "$@"; do
    case "$group" in
      build) echo $build_packages ;;
      python) echo $python_packages ;;
      all) echo $build_packages $python_packages ;;
      *) echo "tools/deps.sh: unknown group '$group' (build, python or all)" >&2; exit 64 ;;
    esac
  done
}

missing() {
  for pkg in $(packages_of "$@"); do
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

command="${1:-}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- all
case "$command" in
  missing)
    missing "$@" ;;
  ensure)
    need=$(missing "$@" | tr '\n' ' ' | sed 's/ *$//')
    [ -n "$need" ] || exit 0
    echo "tools/deps.sh: missing from Debian's packages: $need"
    if [ "$(id -u)" = 0 ]; then
      run=""
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      run="sudo -n"
    else
      cat >&2 <<MSG

These packages are missing, and this user can install nothing (not root, no
password-less sudo):

    sudo apt-get install $need

Run that command (after 'sudo apt-get update'), then 'make test' again.
The C++ tests alone need only g++, cmake, GoogleTest and Google Benchmark:

    make test-cpp
MSG
      exit 2
    fi
    echo "tools/deps.sh: installing them with apt-get${run:+ (through sudo)}"
    $run apt-get update
    DEBIAN_FRONTEND=noninteractive $run apt-get install -y --no-install-recommends $need ;;
  *)
    echo "usage: tools/deps.sh missing|ensure [build|python|all]..." >&2
    exit 64 ;;
esac
