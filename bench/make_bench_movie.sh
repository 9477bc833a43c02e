#!/bin/sh
# Makes the movie the movie benchmark plays: 11 seconds of side-by-side H.264 at 25 frames per
# second, 1920x1080 per eye (3840x1080 in all), with moving content in both eyes. The right eye is
# the left one shifted, as a stereo pair with parallax would be.
# Usage: make_bench_movie.sh OUT.mp4
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 OUT.mp4" >&2
  exit 2
fi

seconds=11
rate=25
eye=1920x1080
parallax=24

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=$eye:rate=$rate:duration=$seconds" \
  -filter_complex "[0:v]split[left][source];\
[source]crop=iw-$parallax:ih:$parallax:0,pad=iw+$parallax:ih:0:0:black[right];\
[left][right]hstack,format=yuv420p[out]" \
  -map "[out]" -c:v libx264 -preset veryfast -b:v 12M -maxrate 16M -bufsize 24M -g 50 \
  -pix_fmt yuv420p -movflags +faststart -f mp4 "$1"
