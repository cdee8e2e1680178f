#!/usr/bin/env bash
# Runs every fuzz target of a MAZEWALK_FUZZ build for SECONDS (default 30) from its seed
# corpus in fuzz/corpus/NAME/, with a dictionary fuzz/NAME.dict where there is one. A crash,
# a hang, a leak, a sanitizer report or a failed check fails the run; the log and the input
# that did it are printed and kept in BUILD_DIR/fuzz-run/NAME/.
#   usage: fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
runs="$build/fuzz-run"
rm -rf "$runs"

failed=0
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  target="$build/fuzz/mazewalk_fuzz_$name"
  if [ ! -x "$target" ]; then
    echo "fuzz $name: no target $target"
    failed=1
    continue
  fi
  work="$runs/$name"
  mkdir -p "$work/found" "$work/faults"
  dict=()
  [ -f "$here/$name.dict" ] && dict=(-dict="$here/$name.dict")
  # New inputs go to found/, never into the seed corpus. The outer timeout catches a hang
  # that libFuzzer's own -timeout (one input) cannot.
  if timeout --kill-after=10 $((seconds + 120)) "$target" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$work/faults/" "$work/found" "$corpus" >"$work/log" 2>&1; then
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "fuzz $name: ok, ${executed:-?} inputs in ${seconds} s"
  else
    echo "fuzz $name: FAILED (log: $work/log)"
    tail -n 40 "$work/log"
    for fault in "$work"/faults/*; do
      [ -f "$fault" ] || continue
      echo "input $(basename "$fault"):"
      od -An -tx1 -v "$fault" | head -n 40
    done
    failed=1
  fi
done
exit "$failed"
