#!/usr/bin/env bash
# The WebAssembly build's budgets (bench/web_budgets.mjs) against a native binary: makes the
# WebAssembly build in build-web-release and installs puppeteer-core from the tests' lock file.
#
#   bench/web_budgets.sh NATIVE_BINARY
#
# Nothing when emscripten, node, npm or chromium is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in emcmake node npm chromium; do command -v $tool >/dev/null || exit 0; done
web=$root/build-web-release
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript optimiser finds Debian's acorn there
emcmake cmake -S "$root" -B "$web" -G Ninja >/dev/null
cmake --build "$web" >/dev/null
modules=$web/bench-modules
mkdir -p "$modules"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$modules/"
npm ci --prefix "$modules" --ignore-scripts --no-audit --no-fund >/dev/null
MAZEWALK_BIN=$1 MAZEWALK_WEB_SITE=$web/site MAZEWALK_NODE_MODULES=$modules/node_modules \
  MAZEWALK_CHROMIUM=$(command -v chromium) node "$root/bench/web_budgets.mjs"
