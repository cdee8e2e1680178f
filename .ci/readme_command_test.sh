#!/usr/bin/env bash
# The check of .ci/readme_command.sh: the README's two commands as CI finds them, and the
# same commands found again in READMEs that move them, rewrap the text around them, fence
# them or continue them over lines; a missing, doubled or empty mark fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
extract=$here/readme_command.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "readme_command_test: $*" >&2; failures=$((failures + 1)); }

program=$("$extract" "$here/../README.md" "the program's command")
tests=$("$extract" "$here/../README.md" "the tests' command")
case $program in scripts/install-deps.sh\ program*mazewalk) ;; *) fail "program: $program" ;; esac
case $tests in scripts/install-deps.sh\ tests*ctest*) ;; *) fail "tests: $tests" ;; esac

# Each case: a README's text; both commands must come out as in the real README.
write() { printf '%s\n' "$@" > "$scratch/README.md"; }
expect_same() {
  local what=$1 got
  got=$("$extract" "$scratch/README.md" "the program's command") || { fail "$what: program"; return; }
  [ "$got" = "$program" ] || fail "$what: program gave '$got'"
  got=$("$extract" "$scratch/README.md" "the tests' command") || { fail "$what: tests"; return; }
  [ "$got" = "$tests" ] || fail "$what: tests gave '$got'"
}
write "# x" "" "Run the tests, rewrapped" "over three" "lines:" "" "<!-- ci: the tests' command -->" \
      "" "    $tests" "" "Moved after it: build and" "start the maze" "" \
      "<!-- ci: the program's command -->" "" "    $program" "" "More text."
expect_same "moved and rewrapped"
write "<!-- ci: the program's command -->" '```sh' "$program" '```' \
      "<!-- ci: the tests' command -->" "" '```' "$tests" '```'
expect_same "fenced"
# Continued lines: split the command before its second && and indent the rest.
write "<!-- ci: the program's command -->" "" "    ${program%% && cmake --build*} \\" \
      "      && cmake --build${program#* && cmake --build}" "" \
      "<!-- ci: the tests' command -->" "    $tests"
expect_same "continued"

for broken in "no mark" "twice" "empty" "text, not code"; do
  case $broken in
    "no mark") write "Build and start the maze:" "" "    $program" ;;
    twice) write "<!-- ci: the program's command -->" "    $program" \
                 "<!-- ci: the program's command -->" "    $program" ;;
    empty) write "<!-- ci: the program's command -->" "" "" ;;
    "text, not code") write "<!-- ci: the program's command -->" "" "Build it:" "" "    $program" ;;
  esac
  if "$extract" "$scratch/README.md" "the program's command" >/dev/null 2>&1; then
    fail "$broken: found a command"
  fi
done
[ $failures = 0 ] || exit 1
echo "readme_command_test: the README's two commands, and 7 variants"
