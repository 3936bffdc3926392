#!/usr/bin/env bash
# Writes the repair-efficacy report: runs the efficacy table (every corruption,
# every treatment) and writes its rows as markdown to OUTPUT. Fails when a row
# does not hold. Builds nothing: build first (cmake --build --preset default).
#
#   scripts/repair-efficacy.sh docs/repair-efficacy.md [TEST-BINARY]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="${1:?usage: repair-efficacy.sh OUTPUT [TEST-BINARY]}"
binary="${2:-$root/build/default/tests/efficacy/auscult-efficacy-tests}"
if [[ ! -x "$binary" ]]; then
  echo "repair-efficacy.sh: no test binary at $binary; build first" >&2
  exit 1
fi

# The table is written to a temporary file and moved into place only when
# every row held, so a failed run leaves the previous report as it was.
partial="$(mktemp "${output}.XXXXXX")"
trap 'rm -f "$partial"' EXIT
if ! AUSCULT_EFFICACY_REPORT="$partial" "$binary" --gtest_brief=1 >&2; then
  echo "repair-efficacy.sh: some rows do not hold (see above)" >&2
  exit 1
fi
if grep -q "not found" "$partial"; then
  echo "repair-efficacy.sh: a corruption went unreported" >&2
  exit 1
fi
rows="$(grep -c '^| [A-Z]' "$partial" || true)"
if (( rows < 26 )); then
  echo "repair-efficacy.sh: only $rows rows" >&2
  exit 1
fi
# Copied rather than moved: the report gets the usual permissions, not the
# temporary file's private ones.
cat "$partial" > "$output"
echo "repair-efficacy.sh: $((rows - 1)) rows written to $output" >&2
