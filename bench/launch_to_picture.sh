#!/usr/bin/env bash
# Launch to picture: the time from starting the program with a picture named on its command line
# to that picture drawn in its window (the program reports the moment when
# TAVORA_REPORT_FIRST_PICTURE is set). Two builds are run alternately under one X server and
# their medians compared, so the machine's noise falls on both alike.
# Usage: bench/launch_to_picture.sh PICTURE TAVORA [OTHER_TAVORA] [RUNS]
# Without a display it runs itself under xvfb-run at 1920x1080.
set -euo pipefail

if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
picture=$1
programs=("$2")
if [[ $# -ge 3 && -x $3 ]]; then programs+=("$3"); fi
runs=${4:-${3:-15}}
[[ $runs =~ ^[0-9]+$ ]] || runs=15
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" TAVORA_REPORT_FIRST_PICTURE=1

# One launch: milliseconds from exec to the first picture drawn.
launch() {
  local log="$work/log" start drawn
  : >"$log"
  start=$(date +%s%N)
  "$1" "$picture" 2>"$log" &
  local pid=$!
  for _ in $(seq 2000); do
    drawn=$(sed -n 's/^tavora: first picture drawn at \([0-9]*\) ns$/\1/p' "$log")
    [[ -n $drawn ]] && break
    sleep 0.005
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n $drawn ]] || { echo "no picture reported by $1" >&2; exit 1; }
  echo $(((drawn - start) / 1000000))
}

declare -A times
for ((i = 0; i < runs; i++)); do
  for p in "${programs[@]}"; do times[$p]+="$(launch "$p") "; done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
first=""
for p in "${programs[@]}"; do
  m=$(echo "${times[$p]}" | median)
  echo "$p: median $m ms over $runs launches (${times[$p]% })"
  if [[ -z $first ]]; then first=$m; else awk -v a="$m" -v b="$first" 'BEGIN { printf "ratio %.2f\n", a / b }'; fi
done
