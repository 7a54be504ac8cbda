#!/usr/bin/env bash
# Checks that every C++ file of the repository is laid out as .clang-format says; with --fix,
# lays them out so. Lists each file that differs and fails when there is one.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
format=$(command -v clang-format-14 || command -v clang-format) ||
  { echo "check-format: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find src tests bench -name '*.cpp' -o -name '*.h')
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
files=("${existing[@]}")
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
# One run over all files; --Werror turns each difference into an error naming its file.
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) && exit 0
grep -E '^[^ ].*: error:' <<<"$report" | cut -d: -f1 | sort -u |
  sed 's|$| is not laid out as .clang-format says (scripts/check-format.sh --fix)|'
exit 1
