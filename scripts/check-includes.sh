#!/usr/bin/env bash
# The build lets a file include only the folders its library links (cmake/IncludeRoots.cmake);
# a path that climbs out of the file's own folder, or names src/, would walk around that.
# Each folder of src/ is also a layer, and a file includes only its own folder and the layers
# below it: the subsystems never one another, and only the program (main) the GStreamer
# adapter. Lists each include that breaks either rule and fails when there is one.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
status=0
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(\.\./|src/)' \
          --include='*.cpp' --include='*.h' src tests bench assets 2>/dev/null || true)
if [ -n "$found" ]; then
  sed 's|$|  <- include by its folder ("player/Transport.h"), from a library that links it|' \
    <<<"$found"
  status=1
fi

# The layers, lowest first; folders of one rank do not include each other.
upward=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' \
           --include='*.cpp' --include='*.h' src | awk '
  BEGIN {
    split("core:0 media:1 formats:1 engine:2 engine/gst:3 context:3 player:4 playlist:4 " \
          "options:4 lyrics:4 appearance:4 app:5 ui:6 main:7", pairs, " ")
    for (i in pairs) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] }
  }
  function folder(path) {
    if (path ~ /^engine\/gst\//) return "engine/gst"
    sub(/\/.*/, "", path)
    return path
  }
  {
    file = $0; sub(/:.*/, "", file)
    from = file; sub(/^src\//, "", from)
    if (from !~ /\//) next  # src/ itself holds no sources
    sub(/\/[^\/]*$/, "", from)
    line = $0; sub(/^[^"]*"/, "", line); sub(/".*/, "", line)
    to = folder(line)
    if (!(from in rank)) { print $0 "  <- src/" from "/ is in no layer of scripts/check-includes.sh"; next }
    if (!(to in rank)) next  # not one of ours (a library header with a folder)
    if (to != from && rank[to] >= rank[from])
      print $0 "  <- " from " (layer " rank[from] ") may not include " to " (layer " rank[to] ")"
    else if (to == "engine/gst" && from != to && from != "main")
      print $0 "  <- only the program (main) makes the GStreamer adapter"
  }')
if [ -n "$upward" ]; then
  echo "$upward"
  status=1
fi
exit $status
