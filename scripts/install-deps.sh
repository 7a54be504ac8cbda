#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the player or the tests still lack.
# Usage: scripts/install-deps.sh [run|test|bench|package]
set -euo pipefail
mode=${1:-run}

build_pkgs=(cmake g++ make pkg-config qt6-base-dev libqt6printsupport6 libgl-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libxcb1-dev)
run_pkgs=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-alsa
  fluid-soundfont-gm qt6-qpa-plugins libqt6gui6 libqt6dbus6 xdg-utils qt6-wayland)
test_pkgs=(googletest libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils x11-apps imagemagick
  pulseaudio pulseaudio-utils sox libsox-fmt-all lame gstreamer1.0-tools
  cups cups-client cups-bsd printer-driver-cups-pdf cups-filters cups-filters-core-drivers
  poppler-utils ghostscript libglib2.0-bin
  python3 python3-pil python3-numpy desktop-file-utils netpbm clang-14 libclang-rt-14-dev
  libbenchmark-dev libx11-dev libsm-dev
  openbox icewm x11-xserver-utils dbus at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0
  weston qt6-wayland xwayland lintian appstream dpkg-dev fakeroot file clang-format playerctl)
# bench/run-benchmarks.sh: its programs, its private X and sound servers, media it makes,
# and the public measuring tools; the track-change joins read the window over AT-SPI and
# play the same files through gst-play-1.0 for reference.
bench_pkgs=(libbenchmark-dev libx11-dev xvfb xdotool pulseaudio pulseaudio-utils sox lame
  gstreamer1.0-tools python3 time linux-perf dbus python3-gi gir1.2-gstreamer-1.0
  python3-numpy gstreamer1.0-plugins-base-apps at-spi2-core python3-pyatspi x11-utils)

# scripts/make-deb.sh: CPack's Debian generator reads the libraries' dependencies with
# dpkg-shlibdeps and finds the programs with file.
package_pkgs=(dpkg-dev file)

pkgs=("${build_pkgs[@]}" "${run_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")
[ "$mode" = bench ] && pkgs+=("${bench_pkgs[@]}")
[ "$mode" = package ] && pkgs+=("${package_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
