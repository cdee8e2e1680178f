#!/usr/bin/env bash
# The window on a native Wayland compositor (sway on its headless backend, drawn by pixman,
# no XWayland): the time from starting mazewalk to its window on the screen, over ROUNDS
# starts (sway maps a window once it has its first frame; asked for every 5 ms), and the
# processor time of mazewalk (all its threads) over SECONDS of the maze growing at
# --speed 1. As root, sway and mazewalk run as nobody (sway refuses root), from a copy of
# the binary. Prints figures as bench/run.sh wants them: name, value, unit, target,
# tab-separated.
#
#   bench/wayland_window.sh MAZEWALK [ROUNDS] [SECONDS]   (default 15, 20; nothing without sway)
set -euo pipefail
bin=${1:?usage: wayland_window.sh MAZEWALK [ROUNDS] [SECONDS]}
rounds=${2:-15}
seconds=${3:-20}
command -v sway >/dev/null && command -v swaymsg >/dev/null || exit 0
. "$(dirname "$0")/x_server.sh"  # for cpu_ns

work=$(mktemp -d)
chmod 755 "$work"
mkdir -m 700 "$work/runtime"
cp "$bin" "$work/mazewalk"
printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n' >"$work/config"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# exec: a client started with & is then the process that $! names.
client() {
  exec "${as_user[@]}" env -i HOME="$work" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin \
    WAYLAND_DISPLAY="$display" SWAYSOCK="$ipc" "$@"
}
"${as_user[@]}" env -i HOME="$work" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --config "$work/config" >/dev/null 2>&1 &
sway=$!
trap 'kill $sway 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
display='' ipc=''
for _ in $(seq 200); do
  display=$(cd "$work/runtime" && ls wayland-? 2>/dev/null | head -n 1) || true
  ipc=$(ls "$work"/runtime/sway-ipc.* 2>/dev/null | head -n 1) || true
  [ -n "$display" ] && [ -n "$ipc" ] && (client swaymsg -t get_version >/dev/null 2>&1) && break
  sleep 0.05
done
mapped() { (client swaymsg -q '[app_id="^mazewalk$"] nop' 2>/dev/null); }

starts=()
for _ in $(seq "$rounds"); do
  start=$(date +%s%N)
  client "$work/mazewalk" --display window &
  pid=$!
  until mapped; do sleep 0.005; done
  starts+=($((($(date +%s%N) - start) / 1000000)))
  kill -TERM $pid
  wait $pid || true
  while mapped; do sleep 0.01; done
done

client "$work/mazewalk" --display window --trace "$work/runtime/trace.jsonl" &
pid=$!
until mapped; do sleep 0.01; done
sleep 2  # past the start, with the maze growing
before=$(cpu_ns $pid)
time_before=$(date +%s%N)
sleep "$seconds"
after=$(cpu_ns $pid)
time_after=$(date +%s%N)
kill -TERM $pid
wait $pid || true
frames=$(grep '"event":"frontend"' "$work/runtime/trace.jsonl" | sed 's/.*"frames":\([0-9]*\).*/\1/')
run_s=$(grep '"event":"exit"' "$work/runtime/trace.jsonl" | sed 's/.*"t":\([0-9.]*\).*/\1/')

printf '%s\n' "${starts[@]}" | sort -n | awk -v rounds="$rounds" '
  { ms[NR] = $1 }
  END {
    printf "window on Wayland (sway, headless, `bench/wayland_window.sh`): start to the window shown\t%d ms median, %d–%d\t(%d starts)\tunder 1 s\n", ms[int((NR + 1) / 2)], ms[1], ms[NR], rounds
  }'
awk -v cpu=$((after - before)) -v wall=$((time_after - time_before)) -v frames="$frames" \
  -v run="$run_s" 'BEGIN {
  printf "the same window at `--speed 1`: processor time\t%.2f\t%% of a core at %.0f frames/s\tunder 2 %%\n", 100 * cpu / wall, frames / run
}'
