#!/usr/bin/env bash
# Runs a command on a pseudo-terminal of its own, as a person runs it from a shell (the
# pseudo-terminal is its standard input, output and error and its controlling terminal), and
# fails when the command leaves that terminal's settings other than it found them: `stty -g`
# is read before and after, and the two must be equal.
#
#   scripts/tty-check.sh COMMAND [ARGUMENT...]
#
# What the command writes (standard output and error alike, on the pseudo-terminal) comes out
# on this script's standard output. Exit code: the command's own when it fails; else 1 when
# the terminal's settings changed (both are shown); 0 when it succeeded and left the terminal
# as it was; 2 for no command.
# Needs script(1), from util-linux (Debian's bsdutils).
set -uo pipefail

if [ "${1-}" = --inside ]; then
  shift
  if [ -n "$TTY_CHECK_SHELL" ]; then export SHELL="$TTY_CHECK_SHELL"; else unset SHELL; fi
  unset TTY_CHECK_SHELL
  before=$(stty -g) || { echo "tty-check: cannot read the terminal's settings" >&2; exit 1; }
  "$@"
  code=$?
  after=$(stty -g) || { echo "tty-check: cannot read the terminal's settings" >&2; exit 1; }
  if [ "$before" != "$after" ]; then
    echo "tty-check: the terminal's settings changed"
    echo "  before: $before"
    echo "  after:  $after"
    [ "$code" -ne 0 ] || code=1
  fi
  exit "$code"
fi

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
# script runs its command through $SHELL -c, here bash's, which reads the words as quoted
# (the command gets the caller's SHELL back).
export TTY_CHECK_SHELL="${SHELL-}"
SHELL=$(command -v bash) exec script --quiet --return --flush \
  --command "$(printf '%q ' bash "$0" --inside "$@")" /dev/null
