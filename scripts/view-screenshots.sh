#!/usr/bin/env bash
# Writes the pictures of the window's views that the README shows, at
# 1280×800 under Xvfb: a real recording from the shared corpus and the same
# recording cut off by a power loss (its RIFF and data sizes zero), each with
# its chunk map and page, its bytes and its waveform, and the damaged file's
# repaired copy compared with it; a card of takes from the corpus, three of
# them damaged, in the folder view filtered to those that need attention,
# and Repair All's summary; the recording's waveform zoomed in with the
# playhead; and the window at 200 % (QT_SCALE_FACTOR=2). Builds nothing:
# build first.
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
shoot views-waveform-zoomed.png --view waveform --zoom 9 --at 0.005 "$recording"

# A card of takes: corpus files of every container, and three damaged ones
# (cut off by a power loss, a data size one frame short, a file cut short).
card="$work/card"
mkdir -p "$card/day 1" "$card/day 2"
for take in ccrma__chuck/snare.wav ccrma__chuck/kick.wav supercollider__supercollider/a11wlk01.aiff \
            pure-data__pure-data/bell.aiff audacity__audacity/e000055a.au RustAudio__rodio/lmms24bit.wav \
            bbc__audiowaveform/test_file_mono_float32.wav ebu__ear-production-suite/channels_mono_adm.wav; do
  cp "$corpus/$take" "$card/day 1/"
done
cp "$damaged" "$card/day 2/take 7 cut off.wav"
cp "$corpus/ccrma__chuck/hihat.wav" "$card/day 2/take 8 short data.wav"
printf '\x02' | dd of="$card/day 2/take 8 short data.wav" bs=1 seek=40 conv=notrunc status=none
head -c 20000 "$corpus/supercollider__supercollider/a11wlk01.wav" >"$card/day 2/take 9 truncated.wav"
shoot views-folder-attention.png --folder "$card" --show attention "$card/day 2/take 7 cut off.wav"
shoot views-repair-all.png --folder "$card" --repair-all-to "$work/copies"
# 200 %: the same window on a screen twice the size.
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1600x24" "$app" -geometry 1280x800 \
  --screenshot "$output/views-scaled.png" --folder "$card" "$card/day 2/take 7 cut off.wav" 2>/dev/null
echo "Wrote the views' pictures to $output"
