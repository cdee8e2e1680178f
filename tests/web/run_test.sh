#!/bin/sh
# Runs one of the web tests (node's test runner) once what it needs is there:
#   run_test.sh TEST.mjs
# A missing tool or build skips it (exit code 77), or fails it where MAZEWALK_NO_SKIPS is set.
test_file=$1
missing=
[ -x "${MAZEWALK_NODE:-}" ] || missing="$missing node (Debian: nodejs)"
[ -f "${MAZEWALK_WEB_SITE:-}/mazewalk.wasm" ] ||
  missing="$missing the WebAssembly build (Debian: emscripten)"
[ -x "${MAZEWALK_BIN:-}" ] || missing="$missing the native binary"
case $test_file in
  *page_test.mjs|*page_start_test.mjs)
    [ -x "${MAZEWALK_CHROMIUM:-}" ] || missing="$missing chromium"
    [ -d "${MAZEWALK_NODE_MODULES:-}/puppeteer-core" ] ||
      missing="$missing puppeteer-core (scripts/install-deps.sh tests)" ;;
  *page_webkit_test.mjs)
    [ -x "${MAZEWALK_WEBKIT_DRIVER:-}" ] && [ -x "${MAZEWALK_MINIBROWSER:-}" ] ||
      missing="$missing WebKitWebDriver and MiniBrowser (Debian: webkit2gtk-driver)"
    [ -x "${MAZEWALK_XVFB:-}" ] || missing="$missing Xvfb (Debian: xvfb)" ;;
esac
if [ -n "$missing" ]; then
  echo "skipped, not found:$missing"
  if [ -n "${MAZEWALK_NO_SKIPS:-}" ]; then
    echo "MAZEWALK_NO_SKIPS is set: a skip is a failure"
    exit 1
  fi
  exit 77
fi
# Standard input is not the terminal the tests were started from.
exec "$MAZEWALK_NODE" --test "$test_file" </dev/null
