#!/usr/bin/env bash
# Builds the Debian package of the installed form: BUILD_DIR/quavero_VERSION_ARCH.deb.
#   scripts/make-deb.sh [BUILD_DIR]        (default: build-deb/)
# Install it with `sudo apt-get install ./build-deb/quavero_*.deb`. It builds with Debian's
# own compiler and linker flags for packages (dpkg-buildflags: hardening, -O2, -g; the
# packaged program is stripped).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-deb}
case $build in /*) ;; *) build=$PWD/$build ;; esac

"$repo/scripts/install-deps.sh" package
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS; the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S "$repo" -B "$build" -DQUAVERO_INSTALLED=ON -DQUAVERO_TESTS=OFF -DQUAVERO_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr
# Under a make that shares its jobs (./test's builds) the jobs come from there.
jobs=(-j "$(nproc)")
[[ ${MAKEFLAGS:-} != *jobserver* ]] || jobs=()
cmake --build "$build" --target quavero "${jobs[@]}"
rm -f "$build"/quavero_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/quavero_*.deb
