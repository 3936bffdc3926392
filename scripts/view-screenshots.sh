#!/usr/bin/env bash
# Writes the pictures of the window's views that the README shows, at
# 1280×800 under Xvfb: a real recording from the shared corpus and the same
# recording cut off by a power loss (its RIFF and data sizes zero), each with
# its chunk map and page, its bytes and its waveform, and the damaged file's
# repaired copy compared with it. Builds nothing: build first.
#
#   scripts/view-screenshots.sh [OUTPUT]     (default: docs)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="${1:-$root/docs}"
build="${AUSCULT_BUILD_DIR:-$root/build/default}"
app="$build/src/app/auscult"
cli="$build/src/auscult-cli"
corpus="${AUSCULT_CORPUS_DIR:-$root/../shared/corpus}/files"
recording="$corpus/AudioKit__AudioKit/drumloop.wav"
[[ -x "$app" && -x "$cli" ]] || { echo "view-screenshots.sh: build first" >&2; exit 1; }
[[ -f "$recording" ]] || { echo "view-screenshots.sh: no $recording" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
damaged="$work/drumloop cut off.wav"
repaired="$work/drumloop cut off repaired.wav"
cp "$recording" "$damaged"
# The sizes a recorder writes last: the RIFF size at 4, the data size at 40
# (fmt takes 12 to 36, data's header 36 to 44).
printf '\0\0\0\0' | dd of="$damaged" bs=1 seek=4 conv=notrunc status=none
printf '\0\0\0\0' | dd of="$damaged" bs=1 seek=40 conv=notrunc status=none
"$cli" repair "$damaged" --output "$repaired" >/dev/null

mkdir -p "$output"
shoot() {  # PICTURE, then the window's arguments
  local picture="$1"
  shift
  xvfb-run -a -s "-screen 0 1280x800x24" "$app" -geometry 1280x800 --screenshot "$output/$picture" "$@" 2>/dev/null
}
# The rows: 2 fmt, 3 data, 4 bext of the recording.
shoot views-map.png --select 4 "$recording"
shoot views-bytes.png --select 4 --view bytes "$recording"
shoot views-waveform.png --view waveform "$recording"
# The damaged file opens on its first finding.
shoot views-finding.png "$damaged"
shoot views-finding-bytes.png --view bytes "$damaged"
shoot views-finding-waveform.png --view waveform "$damaged"
shoot views-compare.png --compare-with "$damaged" "$repaired"
echo "Wrote the views' pictures to $output"
