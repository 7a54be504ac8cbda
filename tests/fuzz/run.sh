#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, replays every committed crash input of each
# (tests/fuzz/regressions/<target>/) and then fuzzes each for a bounded time, starting from its
# committed seeds (tests/fuzz/corpus/<target>/). Fails on the first finding; the input that
# found it is left in <build>/findings/<target>/ — copy it to regressions/<target>/ once mended.
#
# Usage: tests/fuzz/run.sh <build dir> [seconds per target, default 25]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: run.sh <build dir> [seconds]}
seconds=${2:-25}
cxx=${QUAVERO_FUZZ_CXX:-clang++-14}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
targets=(option_items options_file playlist lyrics_file time_text mpeg_frames media_probe)
status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz_$t
  regressions=$here/regressions/$t
  if compgen -G "$regressions/*" >/dev/null; then
    echo "fuzz: $t: replaying $(ls "$regressions" | wc -l) committed crash inputs"
    "$bin" -runs=1 "$regressions"/* >"$build/$t.replay.log" 2>&1 || {
      echo "fuzz: $t: a committed crash input fails again"; cat "$build/$t.replay.log"
      status=1; continue; }
  fi
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  work=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$work" "$findings"
  echo "fuzz: $t: fuzzing for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$here/corpus/$t" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t: FOUND A FAULT"; tail -n 60 "$build/$t.log"
    ls -l "$findings"
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$t.log" | sed "s/^/fuzz: $t: /"
done
exit "$status"
