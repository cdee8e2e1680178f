#!/usr/bin/env bash
# Prints the command that the README marks with an HTML comment (which renders to nothing):
#
#   <!-- ci: the program's command -->
#
#       scripts/install-deps.sh program && ...
#
#   .ci/readme_command.sh README.md "the program's command"
#
# The command is the first code block after the mark, indented by four spaces or fenced with
# ```, its lines joined where one ends in a backslash. Exits 1, saying why, when the mark is
# missing or appears twice, or the block after it is missing or empty.
set -euo pipefail
readme=$1 name=$2
mark="<!-- ci: $name -->"
count=$(grep -c -F -x -- "$mark" "$readme" || true)
if [ "$count" != 1 ]; then
  echo "$readme: the mark '$mark' appears $count times, not once" >&2
  exit 1
fi
command=$(awk -v mark="$mark" '
  !found { if ($0 == mark) found = 1; next }
  fence { if ($0 ~ /^ *```/) exit; print; next }
  /^ *```/ { fence = 1; next }
  /^    / { sub(/^    /, ""); print; code = 1; next }
  code { exit }
  /^[ \t]*$/ { next }
  { exit }' "$readme" | sed -e ':a' -e '/\\$/{N;s/[ \t]*\\\n[ \t]*/ /;ba' -e '}')
if [ -z "${command//[[:space:]]/}" ]; then
  echo "$readme: no command in a code block after '$mark'" >&2
  exit 1
fi
printf '%s\n' "$command"
