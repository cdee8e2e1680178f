#!/usr/bin/env bash
# What the maze costs in real terminals at --speed 1, side by side with cmatrix: the
# processor time of the terminal emulator and of the program in it (all threads, from the
# kernel's count in /proc/PID/task/*/schedstat) over SECONDS, each in a 100x30 window on a
# private Xvfb: xterm -ti vt340 with sixel, xterm with cells, kitty with its graphics (drawn
# with software OpenGL, as Xvfb has no GPU), kitty with cells, and cmatrix with its defaults
# in each. Prints figures as bench/run.sh wants them: name, value, unit, target,
# tab-separated. Nothing without Xvfb; a terminal or cmatrix that is missing is left out.
#
#   bench/terminal_cpu.sh MAZEWALK [SECONDS]      (default 20)
set -euo pipefail
bin=$(realpath "${1:?usage: terminal_cpu.sh MAZEWALK [SECONDS]}")
seconds=${2:-20}
command -v Xvfb >/dev/null || exit 0
. "$(dirname "$0")/x_server.sh"
start_x_server 1600x1000

# The processes from ROOT down, leaving out SKIP and what is under it.
tree() {
  ps -e -o pid=,ppid= | awk -v root="$1" -v skip="$2" '
    { parent[$1] = $2 }
    END {
      for (pid in parent) {
        for (p = pid; p != "" && p != 0 && p != 1; p = parent[p]) {
          if (p == skip) break
          if (p == root) { print pid; break }
        }
      }
    }'
}

# The processor time of the emulator: every process of its tree but the program's.
terminal_ns() {
  local sum=0 pid
  for pid in $(tree "$1" "$2"); do sum=$((sum + $(cpu_ns "$pid"))); done
  echo $sum
}

# measure NAME TERMINAL COMMAND: the terminal runs COMMAND, which writes its own pid to
# $work/pid before it execs the program; prints the two figures, in % of a core.
measure() {
  local name=$1 terminal=$2 command=$3 term_pid program
  rm -f "$work/pid"
  case $terminal in
    xterm) xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' \
             -xrm 'XTerm*numColorRegisters: 256' -geometry 100x30 \
             -e sh -c "echo \$\$ >'$work/pid'; exec $command" >/dev/null 2>&1 & ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
             -o initial_window_width=100c -o initial_window_height=30c \
             sh -c "echo \$\$ >'$work/pid'; exec $command" >/dev/null 2>&1 & ;;
  esac
  term_pid=$!
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
  program=$(cat "$work/pid" 2>/dev/null || true)
  if [ -z "$program" ]; then
    kill $term_pid 2>/dev/null || true
    wait $term_pid 2>/dev/null || true
    return
  fi

  sleep 3  # past the start: the queries, the first frame, the terminal's own start-up
  local t0 p0 w0 t1 p1 w1
  # The emulator may run the program from a helper process of its own (kitty does).
  t0=$(terminal_ns $term_pid "$program") p0=$(cpu_ns "$program") w0=$(date +%s%N)
  sleep "$seconds"
  t1=$(terminal_ns $term_pid "$program") p1=$(cpu_ns "$program") w1=$(date +%s%N)
  kill -TERM "$program" 2>/dev/null || true
  sleep 0.5
  kill -TERM $term_pid 2>/dev/null || true
  wait $term_pid 2>/dev/null || true
  awk -v name="$name" -v term=$((t1 - t0)) -v prog=$((p1 - p0)) -v wall=$((w1 - w0)) 'BEGIN {
    printf "%s: the terminal\t%.2f\t%% of a core\t-\n", name, 100 * term / wall
    printf "%s: the program\t%.2f\t%% of a core\t-\n", name, 100 * prog / wall
    printf "%s: both\t%.2f\t%% of a core\t-\n", name, 100 * (term + prog) / wall
  }'
}

for terminal in xterm kitty; do
  command -v $terminal >/dev/null || continue
  pixels=sixel
  [ $terminal = kitty ] && pixels=kitty
  measure "$terminal 100x30, --pixels $pixels" $terminal "'$bin' --pixels $pixels"
  measure "$terminal 100x30, --pixels cells" $terminal "'$bin' --pixels cells"
  if command -v cmatrix >/dev/null; then
    measure "$terminal 100x30, cmatrix" $terminal cmatrix
  fi
done
