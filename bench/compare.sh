#!/usr/bin/env bash
# Times auscult-cli beside the programs people would otherwise reach for, on
# the same files and the same machine, and prints a table of medians.
#
#   bench/compare.sh [AUSCULT_CLI]      default: build/default/src/auscult-cli
#
# Environment: RUNS (timed runs per command, default 5), FFPROBE_RUNS (default
# 1: ffprobe takes one file a call, so 1000 files take minutes a run),
# FFPROBE_FILES (default 1000; fewer on a busy machine, see below),
# FOLDER_RUNS (timed runs of the 10,000-file folder, default 3), ONLY=folder
# (time only the folder of 10,000 files and print its rows), ONLY=repair
# (time only the two repairs and print their rows), ONLY=instructions (the
# instructions per clean file, counted by callgrind, beside AGAINST's), ONLY=deep (only the deep
# check's rows beside md5sum), ONLY=salvage (the guess of a 10 GB sparse
# file and a 1 GB salvage beside cp), AGAINST (another
# auscult-cli, an earlier build say, timed in the repair rows too: the two
# take turns run for run, so that the load of a shared machine weighs on
# both alike), ONLY=archive (only the archive's rows, taken turn about:
# ARCHIVE_RUNS rounds, default 5; MILLION=1 adds the peak memory of
# 1,000,000 paths given through --files-from),
# WORK_DIR (where the test files go, default $TMPDIR or /tmp; it needs about
# 3 GB free). Every time is the wall time of the whole process (or of the
# whole xargs pipeline), taken here with bash's EPOCHREALTIME; peak memory is
# the largest resident set of the process, from /usr/bin/time -f %M.
# Takes about 3 to 6 minutes; removes everything it made. Not run in CI.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="$(realpath "${1:-$root/build/default/src/auscult-cli}")"
runs="${RUNS:-5}"
ffprobe_runs="${FFPROBE_RUNS:-1}"
ffprobe_files="${FFPROBE_FILES:-1000}"
against="${AGAINST:+$(realpath "$AGAINST")}"

for tool in "$cli" ${against:+"$against"} sox ffmpeg ffprobe sndfile-convert sndfile-info mediainfo md5sum perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/auscult-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM  # through the EXIT trap, which removes the files

rows=()  # task|tool|runs|median seconds|peak MB|ratio

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command COUNT times, after one untimed warm-up run when WARM_UP is 1
# (it fills the page cache alike for every contender); BEFORE, when set, runs
# untimed before each run. Sets median_s and peak_mb.
before=""
warm_up=1
measure() {
  local count="$1"; shift
  local times=() peaks=() cpus=() start end peak user system
  if ((warm_up)); then
    [[ -n "$before" ]] && eval "$before"
    "$@" >/dev/null 2>&1 || true
  fi
  for ((i = 0; i < count; i++)); do
    [[ -n "$before" ]] && eval "$before"
    start=${EPOCHREALTIME/./}
    /usr/bin/time -f '%M %U %S' -o "$work/peak" "$@" >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/./}
    times+=("$((end - start))")
    read -r peak user system < <(tail -n 1 "$work/peak")
    peaks+=("$peak")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
  done
  median_s=$(printf '%s\n' "${times[@]}" | median | awk '{ printf "%.3f", $1 / 1e6 }')
  cpu_s=$(printf '%s\n' "${cpus[@]}" | median | awk '{ printf "%.2f", $1 }')
  peak_mb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')
}

# Adds a row; REFERENCE is the seconds of the row to compare with.
row() {
  local task="$1" tool="$2" count="$3" reference="${4:-}" ratio="-"
  [[ -n "$reference" ]] && ratio=$(awk -v a="$median_s" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  rows+=("$task|$tool|$count|$median_s|$cpu_s|$peak_mb|$ratio")
  printf '  %-34s %-40s %8s s\n' "$task" "$tool" "$median_s" >&2
}

# --- The table ----------------------------------------------------------------
print_table() {
  model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  system=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $model, $system"
  echo "Wall time of the whole process, median of the runs; CPU = user + system, median;"
  echo "peak = largest resident set of one process;"
  echo "ratio = the tool's time / auscult-cli's time (above 1: auscult-cli is faster)."
  echo
  printf '| %-34s | %-54s | %4s | %9s | %7s | %8s | %6s |\n' "task" "tool" "runs" "median s" "CPU s" "peak MB" "ratio"
  printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..56})" "------" \
    "-----------" "---------" "----------" "--------"
  for line in "${rows[@]}"; do
    IFS='|' read -r task tool count seconds cpu peak ratio <<< "$line"
    printf '| %-34s | %-54s | %4s | %9s | %7s | %8s | %6s |\n' "$task" "$tool" "$count" "$seconds" "$cpu" "$peak" "$ratio"
  done
}

# Runs each of the commands that follow ROUNDS once a round, one after the
# other, so that the drifting load of a shared machine weighs on all of them
# alike, and adds a row for each (median of the rounds) under TASK. The
# arguments after ROUNDS come in threes: the label, the command (for sh -c),
# and the label of the row whose time is the ratio's reference (empty: this one).
turn_about() {
  local rounds="$1"; shift
  local labels=() commands=() references=()
  while (($# >= 3)); do
    labels+=("$1"); commands+=("$2"); references+=("$3"); shift 3
  done
  local -A times cpus peaks seconds_of
  local i round
  for ((round = 0; round < rounds; round++)); do
    for i in "${!commands[@]}"; do
      warm_up=$((round == 0))
      measure 1 sh -c "${commands[i]}"
      times[$i]+="$median_s "; cpus[$i]+="$cpu_s "; peaks[$i]+="$peak_mb "
    done
  done
  warm_up=1
  for i in "${!commands[@]}"; do
    seconds_of[${labels[i]}]=$(printf '%s\n' ${times[$i]} | median | awk '{ printf "%.3f", $1 }')
  done
  for i in "${!commands[@]}"; do
    median_s=${seconds_of[${labels[i]}]}
    cpu_s=$(printf '%s\n' ${cpus[$i]} | median | awk '{ printf "%.2f", $1 }')
    peak_mb=$(printf '%s\n' ${peaks[$i]} | sort -n | tail -n 1)
    row "$task" "${labels[i]} (turn about)" "$rounds" "${seconds_of[${references[i]:-${labels[i]}}]}"
  done
}
# --- The deep check: reading the audio beside md5sum of the same bytes -------
# A 1 GB WAV of varied bytes (a random block over and over) and a 4 GB sparse
# one: auscult-cli --deep reads the audio once (its MD5, the lost-sector
# search, the levels) where md5sum only hashes the file. Then a folder of
# eight 128 MB takes, checked with --deep on 2 and on 1 worker threads.
deep_rows() {
  local audio=$((1073741824 - 44))
  perl -e '$d = shift; print "RIFF", pack("V", $d + 36), "WAVE",
    "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16), "data", pack("V", $d)' "$audio" > "$work/deep.wav"
  head -c 1048576 /dev/urandom > "$work/block"
  for ((i = 0; i < 1024; i++)); do cat "$work/block"; done >> "$work/deep.wav"
  truncate -s 1073741824 "$work/deep.wav"
  task="read the audio of a 1 GB WAV"
  measure "$runs" "$cli" --json --deep "$work/deep.wav"
  reference=$median_s
  row "$task" "auscult-cli --json --deep" "$runs" "$reference"
  measure "$runs" md5sum "$work/deep.wav"
  row "$task" "md5sum" "$runs" "$reference"
  rm -f "$work/deep.wav"

  local size=4294967296
  perl -e '$s = shift; $d = $s - 44;
    print "RIFF", pack("V", $s - 8), "WAVE",
          "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16),
          "data", pack("V", $d)' "$size" > "$work/deep-sparse.wav"
  truncate -s "$size" "$work/deep-sparse.wav"
  task="read the audio of a 4 GB sparse WAV"
  measure "$runs" "$cli" --json --deep "$work/deep-sparse.wav"
  reference=$median_s
  row "$task" "auscult-cli --json --deep" "$runs" "$reference"
  measure "$runs" md5sum "$work/deep-sparse.wav"
  row "$task" "md5sum" "$runs" "$reference"
  rm -f "$work/deep-sparse.wav"

  mkdir -p "$work/takes"
  local take=$((134217728 - 44))
  for ((t = 0; t < 8; t++)); do
    perl -e '$d = shift; print "RIFF", pack("V", $d + 36), "WAVE",
      "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16), "data", pack("V", $d)' "$take" > "$work/takes/$t.wav"
    for ((i = 0; i < 128; i++)); do cat "$work/block"; done >> "$work/takes/$t.wav"
    truncate -s 134217728 "$work/takes/$t.wav"
  done
  task="check --deep 8 takes of 128 MB"
  measure "$runs" "$cli" check --deep -j 2 --json "$work/takes"
  reference=$median_s
  row "$task" "auscult-cli check --deep -j 2 --json" "$runs" "$reference"
  measure "$runs" "$cli" check --deep -j 1 --json "$work/takes"
  row "$task" "auscult-cli check --deep -j 1 --json" "$runs" "$reference"
  measure "$runs" sh -c "find '$work/takes' -type f -print0 | xargs -0 -n 4 -P 2 md5sum"
  row "$task" "md5sum (find -print0, xargs -0 -n 4 -P 2)" "$runs" "$reference"
  rm -rf "$work/takes"
}
if [[ "${ONLY:-}" == deep ]]; then
  deep_rows
  print_table
  exit 0
fi

# --- Salvage: a recording whose header is gone --------------------------------
# The guess of a 10 GB sparse file (a second of real sound every 256 MiB, the
# rest holes; skipped where the file system fills the holes), and the salvage
# of a 1 GB take whose first 4096 bytes are zeroed, beside a healthy sibling,
# against cp of the same file.
salvage_rows() {
  sox -n -r 48000 -c 2 -b 24 -e signed-integer -t raw "$work/second.raw" synth 1 sine 440 sine 660 gain -6
  local size=$((10 * 1073741824)) position
  truncate -s "$size" "$work/big.raw"
  for ((position = 0; position < size; position += 268435456)); do
    dd if="$work/second.raw" of="$work/big.raw" bs=1M seek="$position" oflag=seek_bytes conv=notrunc status=none
  done
  if (($(du -k "$work/big.raw" | cut -f1) < 1048576)); then
    task="guess a 10 GB sparse raw file"
    measure "$runs" "$cli" salvage "$work/big.raw" --guess --json
    row "$task" "auscult-cli salvage --guess --json" "$runs" ""
  else
    echo "compare.sh: the file system does not keep files sparse; no guess row" >&2
  fi
  rm -f "$work/big.raw"

  mkdir -p "$work/card"
  local audio=$((1073741824 - 44))
  perl -e '$d = shift; print "RIFF", pack("V", $d + 36), "WAVE",
    "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 288000, 6, 24), "data", pack("V", $d)' "$audio" > "$work/card/Take 02.wav"
  for ((i = 0; i < 3; i++)); do cat "$work/second.raw"; done >> "$work/card/Take 02.wav"
  perl -e '$d = shift; print "RIFF", pack("V", $d + 36), "WAVE",
    "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 288000, 6, 24), "data", pack("V", $d)' "$audio" > "$work/card/Take 03.wav"
  while (($(stat -c %s "$work/card/Take 03.wav") < 1073741824)); do cat "$work/second.raw"; done >> "$work/card/Take 03.wav"
  truncate -s 1073741824 "$work/card/Take 03.wav"
  truncate -s $((44 + 3 * 288000)) "$work/card/Take 02.wav"
  dd if=/dev/zero of="$work/card/Take 03.wav" bs=4096 count=1 conv=notrunc status=none
  task="salvage a 1 GB take beside a sibling"
  before="rm -f '$work/out.wav'; sync"
  measure "$runs" "$cli" salvage "$work/card/Take 03.wav" --output "$work/out.wav"
  reference=$median_s
  row "$task" "auscult-cli salvage --output" "$runs" "$reference"
  measure "$runs" sh -c "cp '$work/card/Take 03.wav' '$work/out.wav' && sync '$work/out.wav'"
  row "$task" "cp, then sync FILE" "$runs" "$reference"
  before=""
  rm -rf "$work/card" "$work/out.wav" "$work/second.raw"
}
if [[ "${ONLY:-}" == salvage ]]; then
  salvage_rows
  print_table
  exit 0
fi

echo "Making the test files in $work ..." >&2
write_file() { "$@" >/dev/null 2>&1; }

# --- 100 small files of mixed formats, written by three programs ---------
make_library() {
  mkdir "$work/library"
  for length in 0.05 0.1 0.2 0.3 0.5; do
    for rate in 8000 44100; do
      base="$work/library/tone-$length-$rate"
      write_file sox -n -r "$rate" -c 2 -b 16 "$base.wav" synth "$length" sine 440
      write_file sox "$base.wav" "$base.aiff"
      write_file sox "$base.wav" "$base.au"
      write_file ffmpeg -loglevel error -y -i "$base.wav" "$base-ffmpeg.caf"
      write_file ffmpeg -loglevel error -y -i "$base.wav" "$base-ffmpeg.w64"
      write_file ffmpeg -loglevel error -y -i "$base.wav" -c:a pcm_s24le "$base-ffmpeg-24.wav"
      write_file sndfile-convert -pcm24 "$base.wav" "$base-sndfile.aifc"
      write_file sndfile-convert -float32 "$base.wav" "$base-sndfile.caf"
      write_file sndfile-convert -pcm16 "$base.wav" "$base-sndfile.w64"
      write_file sndfile-convert -ulaw "$base.wav" "$base-sndfile-ulaw.au"
    done
  done
}

# --- Instructions per clean file ----------------------------------------------
# The instructions (callgrind's Ir) a check of the library's 100 clean files
# costs, divided by 100, for auscult-cli and for AGAINST: a count, not a time,
# so a busy machine does not move it. ONLY=instructions prints these rows alone.
instruction_rows() {
  command -v valgrind >/dev/null || { echo "compare.sh: valgrind is missing" >&2; exit 1; }
  make_library
  local count tool reference=""
  count=$(find "$work/library" -type f | wc -l)
  for tool in "$cli" ${against:+"$against"}; do
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tool" check -j 1 --json "$work/library" \
      > /dev/null 2> "$work/callgrind.log" || true
    median_s=$(awk -v n="$count" '/Collected :/ { printf "%.0f", $4 / n }' "$work/callgrind.log")
    cpu_s="-"; peak_mb="-"
    [[ -z "$reference" ]] && reference=$median_s
    row "instructions per clean file" "$(realpath --relative-to="$root/.." "$tool") check -j 1 --json" 1 "$reference"
  done
}
if [[ "${ONLY:-}" == instructions ]]; then
  instruction_rows
  print_table
  exit 0
fi

# --- An archive: 10,000 files of 0.3-0.5 s, and 1000 one-second files ---------
# Skipped by ONLY=folder and ONLY=repair.
if [[ -z "${ONLY:-}" || "${ONLY}" == archive ]]; then
# Ten sources (WAVE of 16 and 24 bits, AIFF, AU, CAF, Wave64, 0.3 to 0.5 s)
# hard-linked into 100 folders of 100. Each round runs every contender once:
# reading each file's first 4096 bytes (the least any checker must do), the
# check with --json and with --csv alone, and sndfile-info, each two
# processes or threads side by side. ARCHIVE_RUNS rounds (default 5).
# MILLION=1 adds the peak memory of a check fed 1,000,000 paths (the 10,000
# a hundred times) through --files-from, beside the 10,000's.
archive_rounds="${ARCHIVE_RUNS:-5}"
mkdir -p "$work/sources" "$work/archive"
n=0
for length in 0.3 0.4 0.5; do
  for kind in wav16 wav24 aiff au caf w64; do
    ((n < 10)) || break
    base="$work/sources/$n-$length"
    case "$kind" in
      wav16) write_file sox -n -r 48000 -c 2 -b 16 "$base.wav" synth "$length" sine 440 ;;
      wav24) write_file sox -n -r 48000 -c 2 -b 24 "$base.wav" synth "$length" sine 440 ;;
      aiff) write_file sox -n -r 44100 -c 2 -b 16 "$base.aiff" synth "$length" sine 440 ;;
      au) write_file sox -n -r 44100 -c 1 -b 16 "$base.au" synth "$length" sine 440 ;;
      caf) write_file sox -n -r 48000 -c 2 -b 16 "$base.tmp.wav" synth "$length" sine 440
           write_file ffmpeg -loglevel error -y -i "$base.tmp.wav" "$base.caf"; rm -f "$base.tmp.wav" ;;
      w64) write_file sox -n -r 48000 -c 2 -b 16 "$base.w64" synth "$length" sine 440 ;;
    esac
    n=$((n + 1))
  done
done
sources=("$work"/sources/*)
for ((d = 0; d < 100; d++)); do
  mkdir "$work/archive/disk$d"
  for ((i = 0; i < 100; i++)); do
    source="${sources[(d * 100 + i) % ${#sources[@]}]}"
    ln "$source" "$work/archive/disk$d/$i-$(basename "$source")"
  done
done
task="check 10,000 files of 0.3-0.5 s"
archive="$work/archive"
turn_about "$archive_rounds" \
  "read 4096 header bytes (find -print0, xargs -0 -P 2 head)" \
    "find '$archive' -type f -print0 | xargs -0 -n 500 -P 2 head -q -c 4096" "auscult-cli check -j 2 --json" \
  "auscult-cli check -j 2 --json" "'$cli' check -j 2 --json '$archive'" "" \
  "auscult-cli check -j 2 --csv (no chart printed)" "'$cli' check -j 2 --csv '$work/report.csv' '$archive'" \
    "auscult-cli check -j 2 --json" \
  "sndfile-info (find -print0, xargs -0 -P 2)" \
    "find '$archive' -type f -print0 | xargs -0 -n 500 -P 2 sndfile-info" "auscult-cli check -j 2 --json"
if [[ "${MILLION:-0}" == 1 ]]; then
  task="check 10,000 and 1,000,000 paths"
  find "$archive" -type f > "$work/10k.list"
  for ((i = 0; i < 100; i++)); do cat "$work/10k.list"; done > "$work/1m.list"
  measure 1 "$cli" check -j 2 --json --files-from "$work/10k.list"
  row "$task" "auscult-cli check -j 2 --json --files-from (10,000)" 1 ""
  measure 1 "$cli" check -j 2 --json --files-from "$work/1m.list"
  row "$task" "auscult-cli check -j 2 --json --files-from (1,000,000)" 1 ""
  rm -f "$work/10k.list" "$work/1m.list"
fi
rm -rf "$work/archive" "$work/report.csv"

# 1000 one-second files, 200 of each format, every tool given all of them at once.
mkdir "$work/seconds"
write_file sox -n -r 48000 -c 2 -b 16 "$work/sources/second.wav" synth 1 sine 440
for kind in aiff au w64; do
  write_file sox "$work/sources/second.wav" "$work/sources/second.$kind"
done
write_file ffmpeg -loglevel error -y -i "$work/sources/second.wav" "$work/sources/second.caf"
for ((i = 0; i < 200; i++)); do
  for kind in wav aiff au caf w64; do
    ln "$work/sources/second.$kind" "$work/seconds/$i.$kind"
  done
done
task="diagnose 1000 one-second files"
turn_about "$archive_rounds" \
  "auscult-cli --json (one process)" "'$cli' --json '$work'/seconds/*" "" \
  "sndfile-info (one process)" "sndfile-info '$work'/seconds/*" "auscult-cli --json (one process)"
rm -rf "$work/seconds" "$work/sources"
fi  # the archive
if [[ "${ONLY:-}" == archive ]]; then
  print_table
  exit 0
fi

# Everything up to the repairs; ONLY=repair skips it.
if [[ "${ONLY:-}" != repair ]]; then

# --- 1000 small files of mixed formats, copies of the library's 100 -------
make_library
originals=("$work"/library/*)
mkdir "$work/files"
for ((i = 0; i < 1000; i++)); do
  original="${originals[i % ${#originals[@]}]}"
  cp "$original" "$work/files/$i-$(basename "$original")"
done
list="$work/files.list"
find "$work/files" -type f -print0 > "$list"

# --- Checking a folder of 10,000 small files ----------------------------------
# A card of 100 folders of 100 takes each, copies of the library's files.
# auscult-cli walks it itself on 2 and on 1 worker threads; the others are
# handed the names by find over xargs, one process or two side by side.
folder_runs="${FOLDER_RUNS:-3}"
mkdir "$work/card"
for ((d = 0; d < 100; d++)); do
  mkdir "$work/card/day$d"
  for ((i = 0; i < 100; i++)); do
    original="${originals[(d * 100 + i) % ${#originals[@]}]}"
    echo "$original $work/card/day$d/$i-$(basename "$original")"
  done
done | xargs -n 2 -P 2 cp
task="check a folder of 10,000 files"
# -j 2 and -j 1 take turns, one run each at a time, so that the load of a
# shared machine, which drifts, weighs on both alike.
pair_runs=$((folder_runs * 2 + 1))
declare -A pair_times pair_cpus pair_peaks
for ((run = 0; run < pair_runs; run++)); do
  for jobs in 2 1; do
    warm_up=$((run == 0))
    measure 1 "$cli" check -j "$jobs" --json "$work/card"
    pair_times[$jobs]+="$median_s "
    pair_cpus[$jobs]+="$cpu_s "
    pair_peaks[$jobs]+="$peak_mb "
  done
done
warm_up=1
for jobs in 2 1; do
  median_s=$(printf '%s\n' ${pair_times[$jobs]} | median | awk '{ printf "%.3f", $1 }')
  cpu_s=$(printf '%s\n' ${pair_cpus[$jobs]} | median | awk '{ printf "%.2f", $1 }')
  peak_mb=$(printf '%s\n' ${pair_peaks[$jobs]} | sort -n | tail -n 1)
  [[ $jobs == 2 ]] && reference=$median_s
  row "$task" "auscult-cli check -j $jobs --json (turn about)" "$pair_runs" "$reference"
done
measure "$folder_runs" sh -c "find '$work/card' -type f -print0 | xargs -0 sndfile-info"
row "$task" "sndfile-info (find -print0, xargs -0)" "$folder_runs" "$reference"
measure "$folder_runs" sh -c "find '$work/card' -type f -print0 | xargs -0 -n 500 -P 2 sndfile-info"
row "$task" "sndfile-info (find -print0, xargs -0 -P 2)" "$folder_runs" "$reference"
measure "$folder_runs" sh -c "find '$work/card' -type f -print0 | xargs -0 mediainfo"
row "$task" "mediainfo (find -print0, xargs -0)" "$folder_runs" "$reference"
measure "$folder_runs" sh -c "find '$work/card' -type f -print0 | xargs -0 -n 500 -P 2 mediainfo"
row "$task" "mediainfo (find -print0, xargs -0 -P 2)" "$folder_runs" "$reference"
rm -rf "$work/card"
if [[ "${ONLY:-}" == folder ]]; then
  print_table
  exit 0
fi

# --- Diagnosing 1000 files --------------------------------------------------
task="diagnose 1000 small files"
measure "$runs" sh -c "xargs -0 '$cli' --json < '$list'"
reference=$median_s
row "$task" "auscult-cli --json (xargs)" "$runs" "$reference"
measure "$runs" sh -c "xargs -0 sndfile-info < '$list'"
row "$task" "sndfile-info (xargs)" "$runs" "$reference"
measure "$runs" sh -c "xargs -0 mediainfo < '$list'"
row "$task" "mediainfo (xargs)" "$runs" "$reference"
# The files are in the page cache already: no warm-up for the slowest. With
# FFPROBE_FILES below 1000 it probes the first ones and its time is scaled
# up to 1000 files (it starts once a file, so the time grows with the count).
warm_up=0
head -z -n "$ffprobe_files" "$list" > "$work/ffprobe.list"
measure "$ffprobe_runs" sh -c "xargs -0 -n 1 ffprobe -v error -show_format -show_streams < '$work/ffprobe.list'"
label="ffprobe -show_format -show_streams (1/call)"
if ((ffprobe_files < 1000)); then
  median_s=$(awk -v t="$median_s" -v n="$ffprobe_files" 'BEGIN { printf "%.3f", t * 1000 / n }')
  cpu_s=$(awk -v t="$cpu_s" -v n="$ffprobe_files" 'BEGIN { printf "%.2f", t * 1000 / n }')
  label="ffprobe -show_format -show_streams, 1/call, ${ffprobe_files} x $((1000 / ffprobe_files))"
fi
row "$task" "$label" "$ffprobe_runs" "$reference"
warm_up=1

# --- Diagnosing 1000 damaged files, with the trials of their treatments -----
# The same files, each damaged in one of four ways that need no knowledge of
# its format: cut to 60 % of its length, five stray bytes appended, bytes 4
# to 7 (the RIFF or FORM size, the AU data offset) set to 0 or to 0xFF.
mkdir "$work/damaged"
i=0
while IFS= read -r -d '' file; do
  perl -e '
    my ($in, $out, $kind) = @ARGV;
    open(my $f, "<:raw", $in) or die; local $/; my $b = <$f>; close $f;
    if ($kind == 0) { $b = substr($b, 0, int(length($b) * 0.6)) }
    elsif ($kind == 1) { $b .= "JUNK!" }
    else { substr($b, 4, 4) = ($kind == 2 ? "\0" x 4 : "\xFF" x 4) }
    open(my $o, ">:raw", $out) or die; print $o $b; close $o;' "$file" "$work/damaged/$(basename "$file")" $((i % 4))
  i=$((i + 1))
done < "$list"
damaged_list="$work/damaged.list"
find "$work/damaged" -type f -print0 > "$damaged_list"
task="diagnose 1000 damaged files"
measure "$runs" sh -c "xargs -0 '$cli' --json < '$damaged_list'"
reference=$median_s
row "$task" "auscult-cli --json (xargs), with trials" "$runs" "$reference"
measure "$runs" sh -c "xargs -0 '$cli' --json --no-trials < '$damaged_list'"
row "$task" "auscult-cli --json --no-trials (xargs)" "$runs" "$reference"
measure "$runs" sh -c "xargs -0 sndfile-info < '$damaged_list'"
row "$task" "sndfile-info (xargs)" "$runs" "$reference"
rm -rf "$work/damaged"

# --- 4 GB sparse files ------------------------------------------------------
four_gb=4294967296
# WAVE: the RIFF and data sizes cover the whole 4 GB, 16-bit stereo.
perl -e '$s = shift; $d = $s - 44;
  print "RIFF", pack("V", $s - 8), "WAVE",
        "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16),
        "data", pack("V", $d)' "$four_gb" > "$work/sparse.wav"
truncate -s "$four_gb" "$work/sparse.wav"
# CAF: desc, then a data chunk whose size is the bytes that follow its header.
perl -e '$s = shift; $d = $s - 8 - 44 - 12;
  print "caff", pack("nn", 1, 0),
        "desc", pack("NN", 0, 32), pack("d>", 48000), "lpcm", pack("NNNNN", 6, 4, 1, 2, 16),
        "data", pack("NN", $d >> 32, $d & 0xFFFFFFFF), pack("N", 0)' "$four_gb" > "$work/sparse.caf"
truncate -s "$four_gb" "$work/sparse.caf"
for kind in wav caf; do
  task="diagnose a 4 GB sparse ${kind^^}"
  measure "$runs" "$cli" --json "$work/sparse.$kind"
  reference=$median_s
  row "$task" "auscult-cli --json" "$runs" "$reference"
  measure "$runs" sndfile-info "$work/sparse.$kind"
  row "$task" "sndfile-info" "$runs" "$reference"
  measure "$runs" mediainfo "$work/sparse.$kind"
  row "$task" "mediainfo" "$runs" "$reference"
  measure "$runs" ffprobe -v error -show_format -show_streams "$work/sparse.$kind"
  row "$task" "ffprobe -show_format -show_streams" "$runs" "$reference"
done
rm -f "$work/sparse.wav" "$work/sparse.caf"

# --- A 5 GB sparse RF64 ---------------------------------------------------------
# Past what a RIFF size can say: a ds64 chunk first with the 64-bit sizes
# (and a table length of 0), the data chunk's 32-bit size 0xFFFFFFFF.
five_gb=5368709120
perl -e '$s = shift; $d = $s - 12 - 36 - 24 - 8;
  print "RF64", pack("V", 0xFFFFFFFF), "WAVE",
        "ds64", pack("V", 28), pack("Q<Q<Q<V", $s - 8, $d, $d / 4, 0),
        "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16),
        "data", pack("V", 0xFFFFFFFF)' "$five_gb" > "$work/sparse.rf64"
truncate -s "$five_gb" "$work/sparse.rf64"
task="diagnose a 5 GB sparse RF64"
measure "$runs" "$cli" --json "$work/sparse.rf64"
reference=$median_s
row "$task" "auscult-cli --json" "$runs" "$reference"
measure "$runs" sndfile-info "$work/sparse.rf64"
row "$task" "sndfile-info" "$runs" "$reference"
measure "$runs" mediainfo "$work/sparse.rf64"
row "$task" "mediainfo" "$runs" "$reference"
measure "$runs" ffprobe -v error -show_format -show_streams "$work/sparse.rf64"
row "$task" "ffprobe -show_format -show_streams" "$runs" "$reference"
rm -f "$work/sparse.rf64"
fi  # ONLY=repair

# The 1-based number of the first treatment in FILE's chart whose JSON object
# matches PATTERN.
treatment_number() {
  # The status says repairable; only the chart matters here.
  { "$cli" --json "$1" || true; } | sed 's/.*"size":[0-9]*,"treatments":\[//' |
    awk -v RS='[{]"description":' -v pattern="$2" 'NR > 1 && $0 ~ pattern { print NR - 1; exit }'
}

# Times auscult-cli running ARGS and adds its row (labelled LABEL) with
# itself as the reference; with AGAINST the other build takes turns with it,
# run for run, and gets a row of its own.
cli_rows() {  # TASK LABEL ARGS...
  local task="$1" label="$2" run which
  shift 2
  if [[ -z "$against" ]]; then
    measure "$runs" "$cli" "$@"
    reference=$median_s
    row "$task" "auscult-cli $label" "$runs" "$reference"
    return
  fi
  local -A times cpus peaks
  for ((run = 0; run < runs; run++)); do
    for which in cli against; do
      warm_up=$((run == 0))
      if [[ $which == cli ]]; then measure 1 "$cli" "$@"; else measure 1 "$against" "$@"; fi
      times[$which]+="$median_s "
      cpus[$which]+="$cpu_s "
      peaks[$which]+="$peak_mb "
    done
  done
  warm_up=1
  for which in cli against; do
    median_s=$(printf '%s\n' ${times[$which]} | median | awk '{ printf "%.3f", $1 }')
    cpu_s=$(printf '%s\n' ${cpus[$which]} | median | awk '{ printf "%.2f", $1 }')
    peak_mb=$(printf '%s\n' ${peaks[$which]} | sort -n | tail -n 1)
    if [[ $which == cli ]]; then
      reference=$median_s
      row "$task" "auscult-cli $label (turn about)" "$runs" "$reference"
    else
      row "$task" "auscult-cli of AGAINST $label (turn about)" "$runs" "$reference"
    fi
  done
}

# Appends COUNT MiB of varied bytes (a random block over and over) to FILE.
append_mib() {
  head -c 1048576 /dev/urandom > "$work/block"
  for ((i = 0; i < $2; i++)); do cat "$work/block"; done >> "$1"
}

# --- A 1 GB repair that copies and patches ----------------------------------
# A WAV whose RIFF size is 100 too small: its "Extend" treatment copies every
# byte and patches the size field.
one_gb_audio=$((1073741824 - 44))
perl -e '$d = shift; print "RIFF", pack("V", $d + 36 - 100), "WAVE",
  "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16), "data", pack("V", $d)' "$one_gb_audio" > "$work/copy.wav"
append_mib "$work/copy.wav" 1024
truncate -s 1073741824 "$work/copy.wav"
number=$(treatment_number "$work/copy.wav" '"fileLength":0,.*"rewrite":false')
[[ -n "$number" ]] || { echo "compare.sh: no copy-and-patch treatment offered" >&2; exit 1; }
task="repair: copy and patch 1 GB"
# Both end with the copy on the disk: auscult-cli fsyncs the copy and its
# folder; cp is followed by "sync FILE", which fsyncs the copy.
before="rm -f '$work/out.wav'; sync"
cli_rows "$task" "repair (treatment $number)" repair "$work/copy.wav" --treatment "$number" --output "$work/out.wav"
measure "$runs" sh -c "cp '$work/copy.wav' '$work/out.wav' && sync '$work/out.wav'"
row "$task" "cp, then sync FILE" "$runs" "$reference"
rm -f "$work/copy.wav" "$work/out.wav"

# --- A 500 MB rebuild ---------------------------------------------------------
# A WAV with an odd-sized LIST chunk without its pad byte before a last
# chunk: its treatment rebuilds the container around the same audio bytes.
audio=$((500 * 1048576))
perl -e '$d = shift; print "RIFF", pack("V", 4 + 24 + 8 + $d + 8 + 13 + 8 + 4), "WAVE",
  "fmt ", pack("VvvVVvv", 16, 1, 2, 48000, 192000, 4, 16), "data", pack("V", $d)' "$audio" > "$work/rebuild.wav"
append_mib "$work/rebuild.wav" 500
perl -e 'print "LIST", pack("V", 13), "abcdefghijklm", "JUNK", pack("V", 4), "abcd"' >> "$work/rebuild.wav"
number=$(treatment_number "$work/rebuild.wav" '"rewrite":true')
[[ -n "$number" ]] || { echo "compare.sh: no rebuild treatment offered" >&2; exit 1; }
task="rebuild 500 MB WAV, same encoding"
before="rm -f '$work/out.wav'; sync"
cli_rows "$task" "repair (treatment $number)" repair "$work/rebuild.wav" --treatment "$number" --output "$work/out.wav"
measure "$runs" sh -c "sndfile-convert -pcm16 '$work/rebuild.wav' '$work/out.wav' && sync '$work/out.wav'"
row "$task" "sndfile-convert -pcm16, then sync FILE" "$runs" "$reference"
before=""

deep_rows

print_table
