#!/bin/sh
# Installs from Debian's packages what mazewalk needs: `program` to build and run it, `web`
# to make the WebAssembly build (the page), `tests` to build it and run its tests too,
# `bench` what the benchmarks use beyond that. Works as root or through sudo, on a fresh
# Debian 12 (it updates the package lists first). For `tests` it also installs the page
# test's node packages, pinned by tests/web/package-lock.json, into tests/web/node_modules
# (as the user who runs it): the build itself never goes to the network.
#
#   scripts/install-deps.sh program|web|tests|bench
set -eu
kind=${1:-}
case "$kind" in
  # To build it, run it and make its Debian package (cpack reads the libraries' packages
  # with dpkg-shlibdeps and the binary's type with file).
  program) set -- g++ cmake ninja-build pkg-config libpng-dev zlib1g-dev libgif-dev \
                 libsdl2-dev console-setup-linux dpkg-dev file ;;
  # emscripten brings its clang, binaryen and node; the fonts are built into the page.
  web)     set -- cmake ninja-build emscripten nodejs console-setup-linux ;;
  # The tests also run mazewalk in tmux and GNU screen, in xterm, kitty and mlterm on a private X
  # server, under xscreensaver and over SSH on loopback (a private sshd, and the client),
  # drive the completions of bash, zsh and fish, read the manual page, check the x86 core
  # against Unicorn, run the WebAssembly build in node and the page in Chromium and in WebKit
  # (webkit2gtk-driver's MiniBrowser, through WebDriver), show the window on a headless
  # Wayland compositor (sway, grim for its screen, wtype for keys, and Mesa for the OpenGL
  # SDL draws a Wayland window through); CI builds with clang (14, and 16 for the fuzzers),
  # runs the default build on an emulated older processor, clones the repository afresh,
  # runs the program's command on a fresh Debian 12 (debootstrap) and checks the Debian
  # package, its desktop entry and metainfo.
  tests)   set -- g++ cmake ninja-build pkg-config libpng-dev zlib1g-dev libgif-dev \
                 libsdl2-dev console-setup-linux dpkg-dev file libgtest-dev tmux screen xvfb \
                 xterm kitty mlterm x11-utils xdotool imagemagick libx11-dev xfonts-base \
                 fonts-dejavu-core \
                 libunicorn-dev clang-format clang-14 clang-16 libclang-rt-16-dev qemu-user \
                 emscripten nodejs chromium openssh-server openssh-client git man-db zsh fish \
                 lintian desktop-file-utils appstream xscreensaver debootstrap sway grim \
                 wtype libegl1 libgl1 libgl1-mesa-dri libdecor-0-plugin-1-cairo webkit2gtk-driver
           # npm comes with some builds of nodejs (NodeSource's), else on its own.
           command -v npm >/dev/null 2>&1 || set -- "$@" npm ;;
  # gifsicle, to see how much smaller a recording could be (bench/recording_cost.cpp);
  # cmatrix, whose cost in the terminals the maze's is measured beside (bench/terminal_cpu.sh).
  bench)   set -- gifsicle cmatrix ;;
  *) echo "usage: $0 program|web|tests|bench" >&2; exit 2 ;;
esac
missing=
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing="$missing $pkg"
done
node_packages() {  # npm ci, when the lock file is newer than what is installed
  [ "$kind" = tests ] || return 0
  web=$(cd "$(dirname "$0")/../tests/web" && pwd)
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  npm ci --prefix "$web" --ignore-scripts --no-audit --no-fund
}
if [ -z "$missing" ]; then
  node_packages
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "$0: needs root, or sudo, to install:$missing" >&2
  exit 1
fi
$as_root apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
node_packages
