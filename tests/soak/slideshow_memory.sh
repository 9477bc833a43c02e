#!/usr/bin/env bash
# A slide show of twenty pictures with transitions, played by the real program on a virtual X
# server: it must keep stepping, and its memory must stay flat once every picture has been shown
# (an Image left behind per step or per transition would add megabytes each time).
#   slideshow_memory.sh TAVORA_EXE PICTURE [SECONDS]
set -euo pipefail
exe=$1
picture=$2
seconds=${3:-120}
limit_kb=${TAVORA_SOAK_LIMIT_KB:-16384}

dir=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

{
  printf 'SlideShowList;;\r\nSlideShow;1;;\r\nStereoEffect;1;;\r\nStereoType;10;;\r\nRepeat;1;;\r\n'
  for i in $(seq -w 1 20); do
    cp "$picture" "$dir/p$i.bmp"
    printf '11;10;0;0;0;p%s.bmp;picture %s;;\r\n' "$i" "$i"
  done
} >"$dir/show.txt"

# A display of our own, so nothing else on the machine is disturbed.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&"$fd" || { echo "soak: Xvfb did not start"; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$dir/config"

"$exe" "$dir/show.txt" >"$dir/out.log" 2>&1 &
app_pid=$!

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"; }
shown() {
  xwininfo -root -tree 2>/dev/null | grep -o 'p[0-9][0-9]\.bmp) [0-9]*/20' | head -1 || true
}
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "soak: the program ended"; cat "$dir/out.log"; exit 1; }; }

# Every picture and a full round of transitions first: what is allocated once belongs to the
# baseline. Resident memory swings by the size of a transition's pictures depending on the
# moment it is read, so each window's least reading is compared: a leak raises the least one,
# a transition under way does not.
warm=$((seconds * 3 / 8))
sleep "$warm"
window=$(((seconds - warm) / 3))
first=
last=
declare -A seen=()
for ((t = warm; t < seconds; t++)); do
  alive
  now=$(rss)
  if ((t < warm + window)); then
    [[ -z $first || $now -lt $first ]] && first=$now
  elif ((t >= seconds - window)); then
    [[ -z $last || $now -lt $last ]] && last=$now
  fi
  # Meanwhile the titles show that the show keeps moving.
  if (((t - warm) % 5 == 0)); then
    shown_now=$(shown)
    [[ -n $shown_now ]] && seen[$shown_now]=1
  fi
  sleep 1
done
echo "soak: least resident ${first} kB from ${warm} s, ${last} kB before ${seconds} s; ${#seen[@]} pictures seen meanwhile"
if ((${#seen[@]} < 3)); then
  echo "soak: the slide show did not move on"
  exit 1
fi
if ((last - first > limit_kb)); then
  echo "soak: memory grew by $((last - first)) kB"
  exit 1
fi
