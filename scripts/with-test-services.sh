#!/usr/bin/env bash
# Runs one command with the private services of ./test around it (X with a window manager, a
# bare X, a sound server with a null sink, a print queue, a stand-in browser), then stops them.
#   scripts/with-test-services.sh ctest --test-dir build-test -R e2e.test_playlist
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../test
source "$here/../test"
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
trap stop_services EXIT
start_services
status=0
"$@" || status=$?
exit "$status"
