#!/usr/bin/env bash
# Writes the --json chart of every file Auscult is measured on to a folder,
# one .json file per input, so that a change meant to keep behaviour can be
# checked with `diff -r BEFORE AFTER`. The inputs are the real files of the
# shared corpus and the files the command-line and efficacy tests build (with
# SoX, FFmpeg, sndfile-convert and in code), collected by running those tests
# once. Beside the charts it writes the `check --csv` report of each folder
# (report-corpus.csv, report-tests.csv) and, in copies.txt, the SHA-256 of the
# copy that each offered treatment and the repair plan write (sources over
# 64 MiB are left out of copies.txt: their copies would fill the disk).
# Builds nothing: build first (cmake --build --preset default).
#
#   scripts/json-snapshot.sh OUTPUT [INPUTS]
#
# INPUTS: a folder of collected test files to reuse (for example the
# OUTPUT/inputs of an earlier run), so that before and after see the same
# bytes; without it the tests are run to collect them into OUTPUT/inputs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="${1:?usage: json-snapshot.sh OUTPUT [INPUTS]}"
inputs="${2:-}"
build="${AUSCULT_BUILD_DIR:-$root/build/default}"
cli="$build/src/auscult-cli"
corpus="${AUSCULT_CORPUS_DIR:-$root/../shared/corpus}/files"
[[ -x "$cli" ]] || { echo "json-snapshot.sh: no auscult-cli at $cli; build first" >&2; exit 1; }

mkdir -p "$output/corpus" "$output/tests"
output="$(cd "$output" && pwd)"
if [[ -z "$inputs" ]]; then
  inputs="$output/inputs"
  rm -rf "$inputs" && mkdir -p "$inputs"
  AUSCULT_KEEP_INPUTS="$inputs" "$build/tests/auscult-cli-tests" --gtest_brief=1 >/dev/null 2>&1 || true
  AUSCULT_KEEP_INPUTS="$inputs" "$build/tests/efficacy/auscult-efficacy-tests" --gtest_brief=1 >/dev/null 2>&1 || true
fi
inputs="$(cd "$inputs" && pwd)"

# One chart per file, named after the file; the absolute path in "file" is
# made relative so that the folders may move.
snapshot() {  # FOLDER TARGET
  local folder="$1" target="$2" file name
  while IFS= read -r -d '' file; do
    name="${file#"$folder"/}"
    mkdir -p "$target/$(dirname "$name")"
    "$cli" --json "$file" 2>&1 | sed "s|\"file\":\"$folder/|\"file\":\"|" > "$target/$name.json" || true
  done < <(find "$folder" -type f -print0 | sort -z)
}

# The check's CSV report of a folder, paths made relative.
report() {  # FOLDER TARGET
  local folder="$1" target="$2"
  "$cli" check -j 2 --all --any-name --csv "$target" "$folder" >/dev/null 2>&1 || true
  sed -i "s|$folder/||g" "$target"
}

# One line per copy: the file, the treatment (1-based, or "plan") and the
# SHA-256 of the copy it writes, or the exit status when none is written.
copies() {  # FOLDER LABEL
  local folder="$1" label="$2" file name n copy status
  copy="$(mktemp -d)/copy"
  while IFS= read -r -d '' file; do
    name="$label/${file#"$folder"/}"
    (( $(stat -c %s "$file") > 64 * 1024 * 1024 )) && continue
    for n in plan $(seq 1 99); do
      rm -f "$copy"
      if [[ $n == plan ]]; then
        "$cli" repair "$file" --output "$copy" >/dev/null 2>&1 && status=0 || status=$?
      else
        "$cli" repair "$file" --treatment "$n" --output "$copy" >/dev/null 2>&1 && status=0 || status=$?
        [[ $status == 64 ]] && break
      fi
      if [[ -f "$copy" ]]; then
        printf '%s\t%s\t%s\n' "$name" "$n" "$(sha256sum < "$copy" | cut -d' ' -f1)"
      else
        printf '%s\t%s\texit %s\n' "$name" "$n" "$status"
      fi
    done
  done < <(find "$folder" -type f -print0 | sort -z)
  rm -rf "$(dirname "$copy")"
}

if [[ -d "$corpus" ]]; then
  snapshot "$(cd "$corpus" && pwd)" "$output/corpus"
  report "$(cd "$corpus" && pwd)" "$output/report-corpus.csv"
fi
snapshot "$inputs" "$output/tests"
report "$inputs" "$output/report-tests.csv"
{
  [[ -d "$corpus" ]] && copies "$(cd "$corpus" && pwd)" corpus
  copies "$inputs" tests
} > "$output/copies.txt"
echo "json-snapshot.sh: $(find "$output/corpus" "$output/tests" -name '*.json' | wc -l) charts in $output" >&2
