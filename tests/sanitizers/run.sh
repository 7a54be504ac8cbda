#!/usr/bin/env bash
# Builds the unit and engine tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them; any finding, a leak included, fails. The only leaks let through are those listed
# in lsan.supp. The UI and end-to-end tests are left out: Qt under ASan is several times
# slower and its tests check the binding, not memory handling that the logic does.
# The soak tests are left out too: ASan keeps freed memory in quarantine, so resident memory
# says nothing there.
#
# Usage: tests/sanitizers/run.sh [--build-only | --no-build] <build dir>
# ./test builds first (beside its other builds) and runs afterwards (beside ctest). Under a
# make that shares its jobs (MAKEFLAGS holds a jobserver) the build takes its jobs from there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
do_build=1 do_run=1
case ${1:-} in
  --build-only) do_run=0; shift ;;
  --no-build) do_build=0; shift ;;
esac
build=${1:?usage: run.sh [--build-only | --no-build] <build dir>}

# GLib and GStreamer are built without frame pointers, so only the slow unwinder sees past
# g_malloc, far enough for the suppressions to recognise a library's start-up allocation;
# eight frames keep it fast enough for the engine's load limits.
export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=8
export LSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$here/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

if [ "$do_build" = 1 ]; then
  jobs=(-j "$(nproc)")
  [[ ${MAKEFLAGS:-} != *jobserver* ]] || jobs=()
  # The test discovery runs the test programs while building, so the options apply from here.
  # -g1: the reports' stacks need the line tables only, and the fuller debugging information
  # costs a third of the build's time under the sanitizers; the code is the same either way.
  # CMAKE_OPTIMIZE_DEPENDENCIES: a static library compiles without waiting for the libraries
  # below it (it links none of them), so the layers build side by side, not one after another.
  cmake -S "$repo" -B "$build" -DQUAVERO_TESTS=ON -DQUAVERO_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_OPTIMIZE_DEPENDENCIES=ON \
    >/dev/null
  cmake --build "$build" "${jobs[@]}" --target sanitizer_tests
fi
[ "$do_run" = 1 ] || exit 0

# Each program runs in shards side by side, each shard a process of its own with its own leak
# check at the end: the tests, listed, are dealt out in turn and each shard runs its share by
# name (--gtest_filter). Every test runs once, in one of them. Not googletest's own sharding:
# its variables would reach a test that runs the program again for a test of its own.
unit_shards=${QUAVERO_SANITIZER_UNIT_SHARDS:-8}
engine_shards=${QUAVERO_SANITIZER_ENGINE_SHARDS:-4}
run_shards() {
  local name=$1 shards=$2 filter=$3 program=$4 i
  local -a tests share
  mapfile -t tests < <("$program" --gtest_list_tests --gtest_filter="$filter" |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  [ ${#tests[@]} -gt 0 ] || { echo "sanitizers: $name: no tests listed"; return 1; }
  for ((i = 0; i < shards; i++)); do
    share=()
    for ((t = i; t < ${#tests[@]}; t += shards)); do share+=("${tests[t]}"); done
    [ ${#share[@]} -gt 0 ] || continue
    local IFS=:
    "$program" --gtest_brief=1 --gtest_filter="${share[*]}" >"$build/$name-$i.log" 2>&1 &
    echo "$!" >"$build/$name-$i.pid"
    unset IFS
  done
}
report_shards() {
  local name=$1 shards=$2 i ok=0
  echo "sanitizers: $name tests ($shards shards)"
  for ((i = 0; i < shards; i++)); do
    [ -e "$build/$name-$i.pid" ] || continue
    wait "$(cat "$build/$name-$i.pid")" || ok=1
    cat "$build/$name-$i.log"
  done
  return "$ok"
}
rm -f "$build"/unit-*.pid "$build"/engine-*.pid
status=0
run_shards unit "$unit_shards" '*' "$build/tests/unit_tests" || status=1
run_shards engine "$engine_shards" '-Soak*' "$build/tests/engine_tests" || status=1
report_shards unit "$unit_shards" || status=1
report_shards engine "$engine_shards" || status=1
exit "$status"
