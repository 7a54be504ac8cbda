#!/usr/bin/env bash
# Redraws the screenshots in docs/: builds the program, starts the same private services as
# ./test (X server, sound server, print queue, stand-in browser), runs the end-to-end journeys
# with QUAVERO_SCREENSHOT_DIR=docs, and stops the services again. The journeys' own checks
# still run; a failing one is reported and its pictures should not be trusted.
#
#   scripts/make-screenshots.sh            (QUAVERO_BUILD_DIR picks the build folder)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../test
source "$repo/test"

build=${QUAVERO_BUILD_DIR:-$repo/build-test}
case $build in /*) ;; *) build=$repo/$build ;; esac
cmake -S "$repo" -B "$build" -DQUAVERO_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target quavero

export QUAVERO_SCREENSHOT_DIR="$repo/docs"
export QUAVERO_TEST_ARTIFACTS="$build/artifacts"
mkdir -p "$QUAVERO_SCREENSHOT_DIR" "$QUAVERO_TEST_ARTIFACTS"
trap stop_services EXIT
start_services

status=0
for script in "$repo"/tests/e2e/test_*.py; do
  name=$(basename "$script" .py)
  # The interpreter ctest runs them with, whose modules (pyatspi) are Debian's.
  if /usr/bin/python3 "$script" --binary "$build/quavero" --assets "$repo/assets" \
      >"$QUAVERO_TEST_ARTIFACTS/$name.out" 2>&1; then
    echo "screenshots: $name done"
  else
    echo "screenshots: $name FAILED (see $QUAVERO_TEST_ARTIFACTS/$name.out)" >&2
    status=1
  fi
done
exit "$status"
