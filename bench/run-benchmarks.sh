#!/usr/bin/env bash
# Runs every benchmark of the player side by side with its reference programs and prints one
# table: figure, reference, Quavero, ratio, target, met or not.
#
# Usage: bench/run-benchmarks.sh [--quick] [--no-build] [--build-dir DIR] [--json FILE]
#                                [--binary FILE]
#   --quick      a smoke run of every measurement with few samples (under a minute)
#   --no-build   use the programs already built in the build folder
#   --build-dir  the build folder (default: build-bench/ in the repository, a Release build)
#   --json       also write every sample to FILE
#   --binary     measure this program (its playback module beside it) in place of the build
#                folder's; the in-process benchmarks stay the build folder's
# It installs what it lacks from Debian's packages (scripts/install-deps.sh bench), builds a
# Release, then starts its own Xvfb and PulseAudio (null sink) and stops them at the end.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=$repo/build-bench
do_build=1
harness_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) harness_args+=(--quick) ;;
    --no-build) do_build=0 ;;
    --build-dir) build=$2; shift ;;
    --json) harness_args+=(--json "$2"); shift ;;
    --binary) harness_args+=(--binary "$(realpath "$2")"); shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "run-benchmarks: unknown option $1" >&2; exit 64 ;;
  esac
  shift
done

if [ "$do_build" = 1 ]; then
  "$repo/scripts/install-deps.sh" bench
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAVERO_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target quavero BareWindow mapwatch quavero_bench \
    engine_bench bustool wmping >/dev/null
fi
exec python3 "$here/harness.py" --build-dir "$build" --source-dir "$repo" "${harness_args[@]}"
