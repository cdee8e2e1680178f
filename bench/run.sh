#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark, then prints one Markdown table
# of the figures with their targets, the machine they were measured on and this command.
#
#   bench/run.sh [BUILD_DIR]      (default: build-release at the top of the source tree)
#
# The benchmarks take about five minutes. Figures vary from machine to machine and, on a
# shared machine, from run to run: each benchmark keeps the best of several rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAZEWALK_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
"$build/bench/mazewalk_bench_steps" >>"$figures"
"$build/bench/mazewalk_bench_run" >>"$figures"
"$build/bench/mazewalk_bench_start" >>"$figures"
"$build/bench/mazewalk_bench_record" >>"$figures"
if [ -x "$build/bench/mazewalk_bench_terminal" ]; then
  "$build/bench/mazewalk_bench_terminal" >>"$figures"
  "$build/bench/mazewalk_bench_keys" >>"$figures"
fi
# The window, on a private X server (nothing when Xvfb is missing or the build has no SDL).
if ! DISPLAY= "$build/flow/mazewalk" --display window --dos-version 1.0 2>&1 |
  grep -q "built without windows"; then
  "$root/bench/window_cost.sh" "$build/flow/mazewalk" >>"$figures"
  # And on a headless Wayland compositor (nothing without sway).
  "$root/bench/wayland_window.sh" "$build/flow/mazewalk" >>"$figures"
fi

# The page: its size, first frame and speed in node and Chromium (nothing without emscripten).
"$root/bench/web_budgets.sh" "$build/flow/mazewalk" >>"$figures"

# Real terminals side by side with cmatrix, on a private X server (nothing without Xvfb).
"$root/bench/terminal_cpu.sh" "$build/flow/mazewalk" >>"$figures"

cores=$(nproc)
model=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
echo "Measured on ${model:-an unknown processor}, $cores cores ($(uname -m)), $(date +%Y-%m-%d);"
echo "reproduce with \`bench/run.sh\` (Release build)."
echo
echo "| figure | value | target |"
echo "|---|---|---|"
awk -F'\t' '{
  value = $3 == "" ? $2 : $2 " " $3
  printf "| %s | %s | %s |\n", $1, value, $4 == "-" ? "" : $4
}' "$figures"
