#!/usr/bin/env bash
# Checks PATH... in N shares side by side with GNU parallel, here or on other
# machines over SSH, and merges the shares' JSON Lines into one report.
#
#   scripts/check-shards.sh [-n N] [-S LOGINS] [-w WORK] [-o REPORT] [-j JOBS] PATH...
#
#   -n N       the number of shares (default 2); share K runs
#              `auscult-cli check --shard K/N --resume WORK/share-K.jsonl PATH...`
#   -S LOGINS  SSH logins for parallel (`host1,2/host2`, `:` is this machine);
#              every machine must reach PATH and WORK by the same names (a
#              shared file system) and have auscult-cli on its PATH
#   -w WORK    where each share writes its report and its log (default ./auscult-shares)
#   -o REPORT  the merged report (default WORK/report.jsonl)
#   -j JOBS    the worker threads of each share (default: one a core)
#
# Run it again after an interruption: each share resumes its own report and
# checks only what it does not hold. The exit status is the worst share's,
# as `auscult-cli check` gives it (0 all clean, 1 repairable or flawed, 2 broken).
# AUSCULT_CLI names the program when it is not `auscult-cli` on the PATH.
set -euo pipefail

shares=2
logins=""
work="auscult-shares"
report=""
jobs=()
while getopts "n:S:w:o:j:" option; do
  case "$option" in
    n) shares="$OPTARG" ;;
    S) logins="$OPTARG" ;;
    w) work="$OPTARG" ;;
    o) report="$OPTARG" ;;
    j) jobs=(-j "$OPTARG") ;;
    *) sed -n '2,19p' "$0" >&2; exit 64 ;;
  esac
done
shift $((OPTIND - 1))
if (($# == 0)) || ! [[ "$shares" =~ ^[1-9][0-9]*$ ]]; then
  sed -n '2,19p' "$0" >&2
  exit 64
fi
command -v parallel >/dev/null || { echo "GNU parallel is needed (Debian: apt-get install parallel)" >&2; exit 69; }

cli="${AUSCULT_CLI:-auscult-cli}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
report="${report:-$work/report.jsonl}"

# Every argument is quoted for the shell that runs the share, here or remote.
quoted=()
for path in "$@"; do
  quoted+=("$(printf '%q' "$(cd "$(dirname "$path")" && pwd)/$(basename "$path")")")
done
remote=()
[[ -n "$logins" ]] && remote=(--sshlogin "$logins")

set +e
seq "$shares" | parallel --will-cite "${remote[@]}" --joblog "$work/jobs.log" \
  "$(printf '%q' "$cli") check ${jobs[*]} --shard {}/$shares --resume $(printf '%q' "$work")/share-{}.jsonl ${quoted[*]} \
   > $(printf '%q' "$work")/share-{}.log 2>&1"
set -e

# The worst exit status of the shares (parallel's own counts failed jobs).
worst="$(awk -F'\t' 'NR > 1 && $7 > worst { worst = $7 } END { print worst + 0 }' "$work/jobs.log")"

# One report: every share's lines, share after share.
partial="$(mktemp "$(dirname "$report")/.$(basename "$report").XXXXXX")"
for ((share = 1; share <= shares; ++share)); do
  [[ -f "$work/share-$share.jsonl" ]] && cat "$work/share-$share.jsonl"
done > "$partial"
mv "$partial" "$report"
echo "$(wc -l < "$report") files in $report; logs in $work/share-*.log" >&2
exit "$worst"
