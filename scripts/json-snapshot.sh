#!/usr/bin/env bash
# Writes the --json chart of every file Auscult is measured on to a folder,
# one .json file per input, so that a change meant to keep behaviour can be
# checked with `diff -r BEFORE AFTER`. The inputs are the real files of the
# shared corpus and the files the command-line and efficacy tests build (with
# SoX, FFmpeg, sndfile-convert and in code), collected by running those tests
# once. Builds nothing: build first (cmake --build --preset default).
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

[[ -d "$corpus" ]] && snapshot "$(cd "$corpus" && pwd)" "$output/corpus"
snapshot "$inputs" "$output/tests"
echo "json-snapshot.sh: $(find "$output/corpus" "$output/tests" -name '*.json' | wc -l) charts in $output" >&2
