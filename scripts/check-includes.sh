#!/usr/bin/env bash
# The build lets a file include only the folders its library links (cmake/IncludeRoots.cmake);
# a path that climbs out of the file's own folder, or names src/, would walk around that.
# Lists each such include and fails when there is one.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(\.\./|src/)' \
          --include='*.cpp' --include='*.h' src tests bench assets 2>/dev/null || true)
[ -z "$found" ] && exit 0
sed 's|$|  <- include by its folder ("player/Transport.h"), from a library that links it|' \
  <<<"$found"
exit 1
