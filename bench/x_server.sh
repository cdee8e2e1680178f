# What the benchmarks on a private X server share; sourced, not run.
#
#   start_x_server WIDTHxHEIGHT   an Xvfb of that size, as DISPLAY, with a scratch folder
#                                 $work; both go when the script exits
#   cpu_ns PID                    the processor time of PID so far, all its threads, in
#                                 nanoseconds (the kernel's count in /proc/PID/task/*/schedstat)

start_x_server() {
  work=$(mktemp -d)
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$work/display")
}

cpu_ns() {
  # %.0f, not %d: awk's %d stops at 2^31 ns.
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'
}
