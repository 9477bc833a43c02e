#!/bin/sh
# ffmpeg's stereo3d filter on a 3840x1080 side-by-side frame, in milliseconds per output frame,
# for the composition benchmark (bench_compose_vs_ffmpeg) to be compared with.
# Usage: ffmpeg_stereo3d.sh [FRAMES]
# Prints one line per filter: its name and the milliseconds per frame.
#
# What is fair: one 24-bit frame of the same busy bytes as the benchmark's (blue, green, red) is
# read once, and the loop filter hands the same frame on FRAMES times, so neither file reading nor
# decoding is counted. Each filter's run is timed as a whole (wall time) and a run with the loop
# alone (stereo3d replaced by null) is subtracted, which leaves start-up, reading and the null
# output out. ffmpeg keeps its default threads (the filter splits its slices over every core), as
# the composition splits its rows over both. bgr24 is one of the filter's own formats, so no
# conversion is put in front of it. "irl" doubles the height (1920x2160 from 3840x1080);
# "irl_half" gives it a 3840x540 frame, so that it reads and writes what the row interlace does
# for a 1920x1080 window (every other source row, 1080 output rows). The column interlace and the
# checkerboard double the width in the same way: "icl_half" and "chl_half" give them a 1920x1080
# frame, for a 1920x1080 result.
set -eu

frames=${1:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# x * 31 + row * 17 + seed over each row's bytes, as the benchmark's Pattern makes them.
write_frame() {
  perl -e 'my ($w, $h) = @ARGV;
    for my $r (0 .. $h - 1) { print pack("C*", map { ($_ * 31 + $r * 17 + 3) & 255 } 0 .. 3 * $w - 1) }' \
    "$1" "$2" >"$3"
}

seconds() {
  size=$1
  filter=$2
  start=$(date +%s.%N)
  ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt bgr24 -s "$size" \
    -i "$work/$size.raw" -vf "loop=loop=$((frames - 1)):size=1:start=0,$filter" -f null -
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.6f\n", end - start }'
}

measure() {
  name=$1
  size=$2
  filter=$3
  base=$(seconds "$size" null)
  with=$(seconds "$size" "$filter")
  awk -v name="$name" -v base="$base" -v with="$with" -v frames="$frames" \
    'BEGIN { printf "%s %.3f\n", name, 1000 * (with - base) / frames }'
}

write_frame 3840 1080 "$work/3840x1080.raw"
write_frame 3840 540 "$work/3840x540.raw"
write_frame 1920 1080 "$work/1920x1080.raw"

for anaglyph in arcd arcg argg arbg aybg arcc arch aybc aybh; do
  measure $anaglyph 3840x1080 stereo3d=sbsl:$anaglyph
done
measure irl 3840x1080 stereo3d=sbsl:irl
measure irl_half 3840x540 stereo3d=sbsl:irl
measure icl_half 1920x1080 stereo3d=sbsl:icl
measure chl_half 1920x1080 stereo3d=sbsl:chl
measure ml 3840x1080 stereo3d=sbsl:ml
