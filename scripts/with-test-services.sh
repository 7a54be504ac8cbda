#!/usr/bin/env bash
# Runs one command with private services around it (an X server with a window manager, a bare
# X server, a session bus, a sound server with a null sink, a print queue, a stand-in browser),
# then stops them; its exit status is the command's. ctest runs every end-to-end journey so,
# each with services of its own, which is what lets the journeys run side by side.
#   scripts/with-test-services.sh [--label NAME] COMMAND [ARG...]
#   scripts/with-test-services.sh ctest --test-dir build-test -R e2e.test_playlist
# --label NAME: the services' logs go to $QUAVERO_TEST_ARTIFACTS/services/NAME/.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../test
source "$here/../test"
set -euo pipefail
if [ "${1:-}" = --label ]; then
  svc_label=${2:?--label needs a name}
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--label NAME] COMMAND [ARG...]" >&2; exit 2; }
trap stop_services EXIT
# Stopped from outside (ctest's timeout): the command gets the signal too, and the services
# still stop.
trap 'exit 130' INT
trap 'exit 143' TERM
start_services
status=0
"$@" || status=$?
exit "$status"
