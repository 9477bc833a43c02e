#!/usr/bin/env bash
# Installs the build into a scratch prefix and asks the desktop's own type detection what it makes
# of list files, plain text and the stereo picture kinds, with only the installed types added.
# Usage: mime_types.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
xml=$share/mime/packages/tavora-mime.xml
desktop=$share/applications/tavora.desktop
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

[[ -f $xml ]] || { echo "FAIL: $xml was not installed" >&2; exit 1; }
xmllint --noout "$xml"
# Only the installed types come in beside the system's; the user's own stay out.
export XDG_DATA_HOME=$share
# The database compiler only warns about what it does not understand; a warning is a fault here.
warnings=$(update-mime-database "$share/mime" 2>&1)
[[ -z $warnings ]] || fail "update-mime-database: $warnings"

files=$scratch/files
mkdir "$files"
# name | bytes (printf format) | the type the desktop must give it
cases=(
  'show.txt|SlideShowList;;\t//Tavora File List\r\nRepeat;1;;\r\n|application/x-tavora-slideshow'
  'notepad.txt|\xef\xbb\xbfslideshowlist;;\r\n|application/x-tavora-slideshow'
  'notes.txt|shopping list\nSlideShowList;;\n|text/plain'
  'empty.txt||text/plain'
  'photo.jps|\xff\xd8\xff\xe0\x00\x10JFIF\x00|image/x-jps'
  'camera.mpo|\xff\xd8\xff\xe1\x00\x10Exif\x00|image/x-mpo'
  'pair.pns|\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR|image/x-pns'
)
for c in "${cases[@]}"; do
  IFS='|' read -r name bytes expected <<<"$c"
  # shellcheck disable=SC2059  # the bytes are a format on purpose
  printf "$bytes" >"$files/$name"
  got=$(gio info -a standard::content-type "$files/$name" |
        sed -n 's/^ *standard::content-type: //p')
  [[ $got == "$expected" ]] || fail "$name is $got, expected $expected"
done

# The desktop entry offers Tavora for each installed type, and no longer for all text.
mime_line=$(grep '^MimeType=' "$desktop")
[[ ";${mime_line#MimeType=}" != *";text/plain;"* ]] || fail "tavora.desktop still claims text/plain"
for type in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$xml"); do
  [[ ";${mime_line#MimeType=}" == *";$type;"* ]] || fail "tavora.desktop does not name $type"
done
exit $status
