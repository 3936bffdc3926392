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

# Metadata: iXML, cue and adtl, an ID3 tag; chna and a zlib-compressed bxml.
printf '\x52\x49\x46\x46\x60\x01\x00\x00\x57\x41\x56\x45\x66\x6d\x74\x20\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00\x69\x58\x4d\x4c\xb1\x00\x00\x00\x3c\x42\x57\x46\x58\x4d\x4c\x3e\x3c\x53\x43\x45\x4e\x45\x3e\x31\x3c\x2f\x53\x43\x45\x4e\x45\x3e\x3c\x53\x50\x45\x45\x44\x3e\x3c\x46\x49\x4c\x45\x5f\x53\x41\x4d\x50\x4c\x45\x5f\x52\x41\x54\x45\x3e\x38\x30\x30\x30\x3c\x2f\x46\x49\x4c\x45\x5f\x53\x41\x4d\x50\x4c\x45\x5f\x52\x41\x54\x45\x3e\x3c\x54\x49\x4d\x45\x43\x4f\x44\x45\x5f\x52\x41\x54\x45\x3e\x32\x35\x2f\x31\x3c\x2f\x54\x49\x4d\x45\x43\x4f\x44\x45\x5f\x52\x41\x54\x45\x3e\x3c\x2f\x53\x50\x45\x45\x44\x3e\x3c\x54\x52\x41\x43\x4b\x5f\x4c\x49\x53\x54\x3e\x3c\x54\x52\x41\x43\x4b\x5f\x43\x4f\x55\x4e\x54\x3e\x31\x3c\x2f\x54\x52\x41\x43\x4b\x5f\x43\x4f\x55\x4e\x54\x3e\x3c\x2f\x54\x52\x41\x43\x4b\x5f\x4c\x49\x53\x54\x3e\x3c\x2f\x42\x57\x46\x58\x4d\x4c\x3e\x00\x63\x75\x65\x20\x1c\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x64\x61\x74\x61\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x4c\x49\x53\x54\x2e\x00\x00\x00\x61\x64\x74\x6c\x6c\x61\x62\x6c\x06\x00\x00\x00\x01\x00\x00\x00\x61\x00\x6c\x74\x78\x74\x14\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x72\x67\x6e\x20\x00\x00\x00\x00\x00\x00\x00\x00\x64\x61\x74\x61\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x69\x64\x33\x20\x17\x00\x00\x00\x49\x44\x33\x03\x00\x00\x00\x00\x00\x0d\x54\x49\x54\x32\x00\x00\x00\x03\x00\x00\x00\x61\x62\x00' > "$out/WAVE/metadata.wav"
printf '\x52\x49\x46\x46\xa8\x00\x00\x00\x57\x41\x56\x45\x66\x6d\x74\x20\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00\x63\x68\x6e\x61\x2c\x00\x00\x00\x01\x00\x01\x00\x01\x00\x41\x54\x55\x5f\x30\x30\x30\x30\x30\x30\x30\x31\x41\x54\x5f\x30\x30\x30\x31\x30\x30\x30\x31\x5f\x30\x31\x41\x50\x5f\x30\x30\x30\x31\x30\x30\x30\x31\x00\x62\x78\x6d\x6c\x40\x00\x00\x00\x01\x00\x78\x9c\xb3\x49\x4d\x2a\x75\xce\x2f\x4a\xf5\x4d\xcc\xcc\xb3\xb3\x49\x2c\x4d\xc9\xcc\xf7\x4f\xca\x4a\x4d\x2e\xd1\x87\xf2\x42\x8a\x12\x93\xb3\x43\x3d\x5d\x14\x80\xd8\x56\xc9\x31\x24\x34\xde\x00\x02\x0c\x95\x80\x4a\xf4\x91\xb5\x03\x00\xe6\x18\x18\xa9\x64\x61\x74\x61\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > "$out/WAVE/adm.wav"
quiet ffmpeg -loglevel error -y -i "$tmp/tone.wav" -write_bext 1 -metadata description=sSCENE=1 \
  -metadata coding_history=A=PCM,F=8000,W=16,M=mono -metadata title=Take "$out/WAVE/bext.wav"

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

# The metadata decoders take a chunk's data: hand-made bodies of iXML, an
# ID3 tag, a LIST of adtl records, a coding history, an ADM document, and
# the WAVE seeds whole, whose metadata chunks the fuzzer cuts out.
mkdir -p "$out/Metadata"
printf '<BWFXML><SCENE>1</SCENE><SPEED><FILE_SAMPLE_RATE>8000</FILE_SAMPLE_RATE><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>8000</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED><TRACK_LIST><TRACK_COUNT>1</TRACK_COUNT><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>a</NAME></TRACK></TRACK_LIST></BWFXML>' > "$out/Metadata/ixml"
printf 'ID3\x03\x00\x00\x00\x00\x00\x0dTIT2\x00\x00\x00\x03\x00\x00\x00ab\x00' > "$out/Metadata/id3"
printf 'adtllabl\x06\x00\x00\x00\x01\x00\x00\x00a\x00ltxt\x14\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00rgn \x00\x00\x00\x00\x00\x00\x00\x00' > "$out/Metadata/adtl"
printf 'A=PCM,F=48000,W=24,M=stereo,T=take\r\nA=PCM,F=48000,W=16,M=mono\r\n' > "$out/Metadata/history"
printf '<ebuCoreMain><audioObject/><audioTrackUID UID="ATU_00000001"/></ebuCoreMain>' > "$out/Metadata/adm"
for file in "$out/WAVE"/*; do cp "$file" "$out/Metadata/WAVE-$(basename "$file")"; done
