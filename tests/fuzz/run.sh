#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, replays every committed crash input of each
# (tests/fuzz/regressions/<target>/) and then fuzzes each for a bounded time, starting from its
# committed seeds (tests/fuzz/corpus/<target>/). The targets fuzz side by side, one process
# each. Fails on a finding; the input that found it is left in <build>/findings/<target>/ —
# copy it to regressions/<target>/ once mended.
#
# Usage: tests/fuzz/run.sh [--build-only | --no-build] <build dir> [seconds per target, 25]
# ./test builds first (beside its other builds) and fuzzes afterwards (beside ctest). Under a
# make that shares its jobs (MAKEFLAGS holds a jobserver) the build takes its jobs from there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
do_build=1 do_run=1
case ${1:-} in
  --build-only) do_run=0; shift ;;
  --no-build) do_build=0; shift ;;
esac
build=${1:?usage: run.sh [--build-only | --no-build] <build dir> [seconds]}
seconds=${2:-25}
cxx=${QUAVERO_FUZZ_CXX:-clang++-14}

if [ "$do_build" = 1 ]; then
  jobs=(-j "$(nproc)")
  [[ ${MAKEFLAGS:-} != *jobserver* ]] || jobs=()
  cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "$build" "${jobs[@]}"
fi
[ "$do_run" = 1 ] || exit 0

export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
targets=(option_items options_file playlist lyrics_file time_text mpeg_frames media_probe list_files)
# One target: replays its committed crash inputs, then fuzzes; its report goes to
# <build>/<target>.report, printed in the targets' order once all have ended.
fuzz_one() {
  local t=$1 bin=$build/fuzz_$1 regressions=$here/regressions/$1
  if compgen -G "$regressions/*" >/dev/null; then
    echo "fuzz: $t: replaying $(ls "$regressions" | wc -l) committed crash inputs"
    "$bin" -runs=1 "$regressions"/* >"$build/$t.replay.log" 2>&1 || {
      echo "fuzz: $t: a committed crash input fails again"; cat "$build/$t.replay.log"
      return 1; }
  fi
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  local work=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$work" "$findings"
  echo "fuzz: $t: fuzzing for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$here/corpus/$t" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t: FOUND A FAULT"; tail -n 60 "$build/$t.log"
    ls -l "$findings"
    return 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$t.log" | sed "s/^/fuzz: $t: /"
}

pids=()
for t in "${targets[@]}"; do
  fuzz_one "$t" >"$build/$t.report" 2>&1 &
  pids+=("$!")
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[i]}" || status=1
  cat "$build/${targets[i]}.report"
done
exit "$status"
