#!/usr/bin/env bash
# Launch to picture: the time from starting a viewer with a 12-megapixel side-by-side JPEG named
# on its command line to that picture on the screen, for Tavora and for feh (full screen), run
# alternately under one X server; their medians and the ratio are printed. The same outside eye
# (screen_watch, built with the benchmarks) watches both: a pixel that both programs show from the
# middle of the left view, a block of one colour, reached when the picture is drawn.
# Usage: bench/launch_to_picture.sh BUILD_DIR [RUNS]
# Without a display it runs itself under xvfb-run at 1920x1080.
set -euo pipefail

if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
build=$(cd "$1" && pwd)
runs=${2:-15}
watch=$build/bench/screen_watch
command -v feh >/dev/null || { echo "feh is not installed (scripts/setup installs it)" >&2; exit 1; }
[[ -x $watch ]] || { echo "no $watch: build with the benchmarks" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" HOME="$work"

# 6000x2000, busy content (a fractal with grain, about as costly to decode as a photograph), a block of one colour in the middle of each half. On a 1920x1080
# screen both programs show the left block's middle at (480, 540): feh fits the whole picture to
# 1920x640, Tavora (side by side) the left view to 960x640.
colour=C87828
ffmpeg -loglevel error -f lavfi -i "mandelbrot=size=6000x2000" -frames:v 1 -vf \
  "noise=alls=24:allf=u,drawbox=x=1300:y=800:w=400:h=400:color=0x$colour:t=fill,drawbox=x=4300:y=800:w=400:h=400:color=0x$colour:t=fill" \
  -q:v 3 "$work/picture.jpg"
# The block as a decoder gives it back.
colour=$(ffmpeg -loglevel error -i "$work/picture.jpg" -vf crop=1:1:1500:1000 -f rawvideo \
  -pix_fmt rgb24 - | od -An -tx1 | tr -d ' \n')

# One launch of the command line: milliseconds from starting it to the pixel showing the block.
launch() {
  local out="$work/watch" start drawn pid wpid
  "$watch" 480 540 "$colour" 12 20 >"$out" &
  wpid=$!
  for _ in $(seq 1000); do grep -q watching "$out" && break; sleep 0.005; done
  start=$(date +%s%N)
  "$@" "$work/picture.jpg" >/dev/null 2>&1 &
  pid=$!
  local status=0
  wait "$wpid" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.2  # the window gone from the screen
  ((status == 0)) || { echo "the picture never showed: $*" >&2; exit 1; }
  drawn=$(tail -n 1 "$out")
  echo $(((drawn - start) / 1000000))
}

tavora_times="" feh_times=""
for ((i = 0; i < runs; i++)); do
  tavora_times+="$(launch "$build/tavora") "
  feh_times+="$(launch feh -F) "
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
t=$(echo "$tavora_times" | median)
f=$(echo "$feh_times" | median)
echo "tavora: median $t ms over $runs launches ($tavora_times)"
echo "feh -F: median $f ms over $runs launches ($feh_times)"
awk -v a="$t" -v b="$f" 'BEGIN { printf "tavora / feh %.2f\n", a / b }'
