#!/bin/sh
# Makes docs/maze.gif, the README's moving picture, with the program's own --record: maze
# 2024 on the virtual clock at --speed 1, from its first pixel to the key at 30.6 s, when
# the maze is whole and the next would begin. The same binary gives the same file on
# every machine.
#
#   scripts/make-gif.sh BINARY     (writes docs/maze.gif)
set -eu
binary=${1:?usage: $0 BINARY}
cd "$(dirname "$0")/.."
"$binary" --display none --clock virtual --maze 2024 --press 30.6 --record docs/maze.gif \
  </dev/null >/dev/null
