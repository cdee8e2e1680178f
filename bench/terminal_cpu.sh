#!/usr/bin/env bash
# What the maze costs the whole system in real terminals at --speed 1, side by side with
# cmatrix: the processor time of the terminal emulator, of the program in it and of the X
# server (all threads, from the kernel's count in /proc/PID/task/*/schedstat) over SECONDS,
# each in a 100x30 window on a private Xvfb: xterm -ti vt340 with sixel, xterm with cells,
# kitty with its graphics (drawn with software OpenGL, as Xvfb has no GPU), kitty with
# cells, and cmatrix with its defaults in each. The runs go in turn, ROUNDS rounds of every
# one (so that a busy spell of the machine falls on all alike); each figure is the median
# with the range, and the maze's whole-system figure also as a ratio to cmatrix's in the
# same terminal. MAZEWALK_FPS="24 30" measures the maze at each of those --fps too (default:
# the program's own default only). Prints figures as bench/run.sh wants them: name, value,
# unit, target, tab-separated. Nothing without Xvfb; a terminal or cmatrix that is missing
# is left out.
#
#   bench/terminal_cpu.sh MAZEWALK [SECONDS [ROUNDS]]      (default 20 s, 3 rounds)
set -euo pipefail
bin=$(realpath "${1:?usage: terminal_cpu.sh MAZEWALK [SECONDS [ROUNDS]]}")
seconds=${2:-20}
rounds=${3:-3}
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

# measure TERMINAL COMMAND: the terminal runs COMMAND, which writes its own pid to
# $work/pid before it execs the program; prints the terminal's, the program's and the X
# server's processor time, in % of a core, on one line.
measure() {
  local terminal=$1 command=$2 term_pid program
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
  local t0 p0 x0 w0 t1 p1 x1 w1
  # The emulator may run the program from a helper process of its own (kitty does).
  t0=$(terminal_ns $term_pid "$program") p0=$(cpu_ns "$program") x0=$(cpu_ns $xvfb)
  w0=$(date +%s%N)
  sleep "$seconds"
  t1=$(terminal_ns $term_pid "$program") p1=$(cpu_ns "$program") x1=$(cpu_ns $xvfb)
  w1=$(date +%s%N)
  kill -TERM "$program" 2>/dev/null || true
  sleep 0.5
  kill -TERM $term_pid 2>/dev/null || true
  wait $term_pid 2>/dev/null || true
  awk -v term=$((t1 - t0)) -v prog=$((p1 - p0)) -v x=$((x1 - x0)) -v wall=$((w1 - w0)) \
    'BEGIN { printf "%.3f %.3f %.3f\n", 100 * term / wall, 100 * prog / wall, 100 * x / wall }'
}

# The subjects: NAME|TERMINAL|COMMAND, cmatrix last in each terminal.
subjects=()
for terminal in xterm kitty; do
  command -v $terminal >/dev/null || continue
  pixels=sixel
  [ $terminal = kitty ] && pixels=kitty
  for fps in ${MAZEWALK_FPS:-default}; do
    rate=
    label=
    if [ "$fps" != default ]; then rate=" --fps $fps" label=", --fps $fps"; fi
    subjects+=("$terminal 100x30, --pixels $pixels$label|$terminal|'$bin' --pixels $pixels$rate")
    subjects+=("$terminal 100x30, --pixels cells$label|$terminal|'$bin' --pixels cells$rate")
  done
  if command -v cmatrix >/dev/null; then
    subjects+=("$terminal 100x30, cmatrix|$terminal|cmatrix")
  fi
done

results="$work/results"
: >"$results"
for round in $(seq "$rounds"); do
  for subject in "${subjects[@]}"; do
    IFS='|' read -r name terminal command <<<"$subject"
    figures=$(measure "$terminal" "$command")
    [ -n "$figures" ] && echo "$name|$figures" | tee -a "$results" >&2
  done
done

# Medians and ranges; the whole system's median against cmatrix's in the same terminal.
awk -F'|' -v rounds="$rounds" '
  function sorted(list, out,   n, i, j, t) {
    n = split(list, out, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && out[j - 1] + 0 > out[j] + 0; j--) {
      t = out[j]; out[j] = out[j - 1]; out[j - 1] = t
    }
    return n
  }
  function median(list,   n, v) {
    n = sorted(list, v)
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function range(list,   n, v) {
    n = sorted(list, v)
    return sprintf("%.2f–%.2f", v[1], v[n])
  }
  {
    if (!($1 in seen)) { seen[$1] = 1; order[++count] = $1 }
    split($2, f, " ")
    term[$1] = term[$1] " " f[1]; prog[$1] = prog[$1] " " f[2]; x[$1] = x[$1] " " f[3]
    all[$1] = all[$1] " " (f[1] + f[2] + f[3])
  }
  END {
    for (i = 1; i <= count; i++) {
      name = order[i]
      split(name, parts, ",")
      if (name ~ /cmatrix$/) base[parts[1]] = median(all[name])
    }
    for (i = 1; i <= count; i++) {
      name = order[i]
      printf "%s: the terminal\t%.2f\t%% of a core (%s)\t-\n", name, median(term[name]), range(term[name])
      printf "%s: the program\t%.2f\t%% of a core (%s)\t-\n", name, median(prog[name]), range(prog[name])
      printf "%s: the X server\t%.2f\t%% of a core (%s)\t-\n", name, median(x[name]), range(x[name])
      printf "%s: the whole system\t%.2f\t%% of a core (%s, %d rounds)\t-\n", name, median(all[name]), range(all[name]), rounds
      split(name, parts, ",")
      if (name !~ /cmatrix$/ && base[parts[1]] > 0) {
        target = parts[1] ~ /kitty/ ? "<= 1.0" : "<= 0.8"
        printf "%s: the whole system against cmatrix\t%.2f\ttimes\t%s\n", name, median(all[name]) / base[parts[1]], target
      }
    }
  }' "$results"
