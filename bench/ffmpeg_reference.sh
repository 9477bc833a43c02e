#!/bin/sh
# The reference speed for the movie benchmark: how many frames per second ffmpeg decodes a
# side-by-side movie and turns it into a red/cyan anaglyph, with nothing shown or written.
# Usage: ffmpeg_reference.sh MOVIE
# Prints the rate on standard output; frames and seconds on standard error.
set -eu

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 MOVIE" >&2
  exit 2
fi
movie=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Wall time measured here, not taken from ffmpeg's own report, so start-up counts as it does for
# the program.
start=$(date +%s.%N)
if ! ffmpeg -nostdin -hide_banner -loglevel error -stats -i "$movie" \
    -vf stereo3d=sbsl:arcd -f null - 2>"$log"; then
  cat "$log" >&2
  exit 1
fi
end=$(date +%s.%N)

# The progress lines end in carriage returns; the last "frame=" holds the total.
frames=$(tr '\r' '\n' <"$log" | sed -n 's/^.*frame= *\([0-9][0-9]*\).*$/\1/p' | tail -n 1)
if [ -z "$frames" ]; then
  echo "no frame count in ffmpeg's output:" >&2
  cat "$log" >&2
  exit 1
fi

awk -v frames="$frames" -v start="$start" -v end="$end" 'BEGIN {
  seconds = end - start
  if (seconds <= 0) seconds = 1e-9
  printf "%d frames in %.3f s\n", frames, seconds > "/dev/stderr"
  printf "%.1f\n", frames / seconds
}'
