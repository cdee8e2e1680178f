#!/usr/bin/env bash
# The WebAssembly build's budgets (bench/web_budgets.mjs) against a native binary: makes the
# WebAssembly build in build-web-release and drives Chromium with the tests' puppeteer-core
# (tests/web/node_modules, from `scripts/install-deps.sh tests`).
#
#   bench/web_budgets.sh NATIVE_BINARY
#
# Nothing when emscripten, node, chromium or puppeteer-core is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in emcmake node chromium; do command -v $tool >/dev/null || exit 0; done
modules=$root/tests/web/node_modules
[ -d "$modules/puppeteer-core" ] || exit 0
web=$root/build-web-release
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript optimiser finds Debian's acorn there
emcmake cmake -S "$root" -B "$web" -G Ninja >/dev/null
cmake --build "$web" >/dev/null
MAZEWALK_BIN=$1 MAZEWALK_WEB_SITE=$web/site MAZEWALK_NODE_MODULES=$modules \
  MAZEWALK_CHROMIUM=$(command -v chromium) node "$root/bench/web_budgets.mjs"
