#!/usr/bin/env bash
# The window frontend's cost at --speed 1: the processor time of mazewalk (all its threads,
# from the kernel's count in /proc/PID/task/*/schedstat) over SECONDS of the maze growing in
# its 960x720 window on a private Xvfb, and the frames it drew in that time (from --trace).
# Prints figures as bench/run.sh wants them: name, value, unit, target, tab-separated.
#
#   bench/window_cost.sh MAZEWALK [SECONDS]      (default 20; nothing without Xvfb)
set -euo pipefail
bin=${1:?usage: window_cost.sh MAZEWALK [SECONDS]}
seconds=${2:-20}
command -v Xvfb >/dev/null || exit 0
. "$(dirname "$0")/x_server.sh"
start_x_server 1280x1024

"$bin" --display window --trace "$work/trace.jsonl" &
pid=$!
sleep 2  # past the start, with the maze growing
before=$(cpu_ns $pid)
frames_before=$(date +%s%N)
sleep "$seconds"
after=$(cpu_ns $pid)
frames_after=$(date +%s%N)
kill -TERM $pid
wait $pid || true
wall_ns=$((frames_after - frames_before))
frames=$(grep '"event":"frontend"' "$work/trace.jsonl" | sed 's/.*"frames":\([0-9]*\).*/\1/')
run_s=$(grep '"event":"exit"' "$work/trace.jsonl" | sed 's/.*"t":\([0-9.]*\).*/\1/')
awk -v cpu=$((after - before)) -v wall=$wall_ns -v frames="$frames" -v run="$run_s" 'BEGIN {
  printf "window 960×720 at `--speed 1`: processor time\t%.2f\t%% of a core\tunder 2 %%\n", 100 * cpu / wall
  printf "window 960×720 at `--speed 1`: frames\t%.0f\tframes/s\t\n", frames / run
}'
