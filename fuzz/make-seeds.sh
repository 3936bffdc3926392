#!/usr/bin/env bash
# Writes a small seed corpus for every fuzz target into DIR (default
# build/fuzz/seeds): tiny files from sox, ffmpeg and sndfile-convert, plus a
# few hand-made headers. Nothing is kept in the repository.
set -euo pipefail

out="${1:-build/fuzz/seeds}"
rm -rf "$out"
mkdir -p "$out"/{AU,WAVE,WAV64,AIFF,CAF}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

quiet() { "$@" >/dev/null 2>&1 || echo "make-seeds: skipped: $*" >&2; }

# 20 ms of a tone at 8 kHz keeps every seed under a kilobyte or two.
quiet sox -n -r 8000 -c 1 -b 16 "$tmp/tone.wav" synth 0.02 sine 440
quiet sox -n -r 8000 -c 2 -b 8 "$tmp/stereo8.wav" synth 0.01 sine 440
quiet sox "$tmp/tone.wav" "$out/AU/tone.au"
quiet sox "$tmp/tone.wav" -e u-law "$out/AU/ulaw.au"
quiet sox "$tmp/tone.wav" "$out/AIFF/tone.aiff"
quiet sox "$tmp/tone.wav" "$out/AIFF/tone.aifc"
quiet sox "$tmp/tone.wav" -e floating-point -b 32 "$out/WAVE/float.wav"
cp "$tmp/tone.wav" "$tmp/stereo8.wav" "$out/WAVE/" 2>/dev/null || true
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" "$out/WAV64/tone.w64"
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" "$out/CAF/tone.caf"
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" -c:a pcm_f32be "$out/CAF/float.caf"
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" -c:a pcm_s24le "$out/WAVE/s24.wav"
quiet sndfile-convert "$tmp/tone.wav" "$out/WAV64/sndfile.w64"
quiet sndfile-convert "$tmp/tone.wav" "$out/CAF/sndfile.caf"
quiet sndfile-convert "$tmp/tone.wav" "$out/AU/sndfile.au"

# Hand-made headers: just the magic, and headers whose sizes lie.
printf '.snd\x00\x00\x00\x18\xff\xff\xff\xff\x00\x00\x00\x03\x00\x00\x1f\x40\x00\x00\x00\x01' > "$out/AU/unknown-size.au"
printf 'RIFF\xff\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\xff\xff\xff\xff' > "$out/WAVE/huge.wav"
printf 'RIFF\x04\x00\x00\x00WAVE' > "$out/WAVE/empty.wav"
printf 'FORM\x00\x00\x00\x04AIFF' > "$out/AIFF/empty.aiff"
printf 'caff\x00\x01\x00\x00' > "$out/CAF/empty.caf"

# The admission target sees every format.
mkdir -p "$out/Admission"
for dir in AU WAVE WAV64 AIFF CAF; do
  for file in "$out/$dir"/*; do cp "$file" "$out/Admission/$dir-$(basename "$file")"; done
done

# RF64 and BW64 reach their doctors through the admission target alone.
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" -rf64 always -f wav "$out/Admission/RF64-ffmpeg.wav"
quiet sndfile-convert "$tmp/tone.wav" "$out/Admission/RF64-sndfile.rf64"
if [ -f "$out/Admission/RF64-sndfile.rf64" ]; then
  { printf 'BW64'; tail -c +5 "$out/Admission/RF64-sndfile.rf64"; } > "$out/Admission/BW64-sndfile.wav"
fi

# The rebuild's reader sees every chunk-based format.
mkdir -p "$out/RebuildReader"
for dir in WAVE WAV64 AIFF CAF; do
  for file in "$out/$dir"/*; do cp "$file" "$out/RebuildReader/$dir-$(basename "$file")"; done
done

# RIFX (RIFF WAVE written big-endian, -B) reaches its doctor through the
# admission target and the rebuild's reader: a plain format and an extensible one.
quiet sox "$tmp/tone.wav" -B "$out/Admission/RIFX-sox.wav"
quiet sox "$tmp/tone.wav" -B -b 24 "$out/Admission/RIFX-sox-extensible.wav"
for file in "$out/Admission"/RIFX-*; do cp "$file" "$out/RebuildReader/$(basename "$file")"; done
