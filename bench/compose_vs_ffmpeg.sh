#!/bin/sh
# Runs bench_compose_vs_ffmpeg and ffmpeg_stereo3d.sh in turn, ROUNDS times, and prints each
# method's median milliseconds per frame, ffmpeg's, their ratio and the memcpy floor. The machine
# may be busy: only figures from the same run are compared.
# Usage: compose_vs_ffmpeg.sh BENCH_BINARY [ROUNDS] [FFMPEG_FRAMES]
set -eu

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 BENCH_BINARY [ROUNDS] [FFMPEG_FRAMES]" >&2
  exit 2
fi
bench=$1
rounds=${2:-3}
frames=${3:-300}
here=$(dirname "$0")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

round=1
while [ "$round" -le "$rounds" ]; do
  # Lines "ours NAME MS" from the benchmark's CSV (name, iterations, real_time, ...).
  "$bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"/ { gsub(/"/, "", $1); sub(/\/real_time$/, "", $1); print "ours", $1, $3 }' >>"$log"
  "$here/ffmpeg_stereo3d.sh" "$frames" | awk '{ print "ffmpeg", $1, $2 }' >>"$log"
  round=$((round + 1))
done

awk '
function median(key,   n, i, j, t, v) {
  n = count[key]
  for (i = 1; i <= n; ++i) v[i] = value[key, i]
  for (i = 2; i <= n; ++i)
    for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{ key = $1 " " $2; value[key, ++count[key]] = $3 }
END {
  floor = median("ours MemcpyFloor")
  pairs = "Compose/dubois arcd|Compose/gray_red_cyan arcg|Compose/gray_red_green argg"
  pairs = pairs "|Compose/gray_red_blue arbg|Compose/gray_yellow_blue aybg|Compose/color arcc"
  pairs = pairs "|Compose/half_color arch|Compose/color_yellow_blue aybc"
  pairs = pairs "|Compose/half_color_yellow_blue aybh|Compose/row_interlaced irl"
  pairs = pairs "|Compose/row_interlaced irl_half|Compose/column_interlaced icl_half"
  pairs = pairs "|Compose/dlp_checkerboard chl_half|Compose/single_view ml"
  n_rows = split(pairs, rows, "|")
  worst = 0
  printf "%-24s %9s %-9s %9s %7s %9s %8s\n", "method", "ours ms", "ffmpeg", "ms", "ratio", "memcpy", "/memcpy"
  for (i = 1; i <= n_rows; ++i) {
    split(rows[i], p, " ")
    ours = median("ours " p[1]); theirs = median("ffmpeg " p[2])
    # ffmpeg hands a view of the input on for "ml" without touching a pixel, which leaves only
    # the noise of the subtraction (a few hundredths of a millisecond): no ratio then.
    ratio = theirs > 0.1 ? sprintf("%7.2f", ours / theirs) : sprintf("%7s", "n/a")
    if (theirs > 0.1 && p[2] != "irl" && ours / theirs > worst) worst = ours / theirs
    to_floor = floor > 0 ? ours / floor : 0
    printf "%-24s %9.3f %-9s %9.3f %s %9.3f %8.2f\n", p[1], ours, p[2], theirs, ratio, floor, to_floor
  }
  if (count["ours Compose/side_by_side"] > 0) {
    ours = median("ours Compose/side_by_side")
    to_floor = floor > 0 ? ours / floor : 0
    printf "%-24s %9.3f %-9s %9s %7s %9.3f %8.2f\n", "Compose/side_by_side", ours, "-", "-", "-", floor, to_floor
  }
  printf "worst ratio to ffmpeg (irl_half standing for the row interlace): %.2f\n", worst
}' "$log"
