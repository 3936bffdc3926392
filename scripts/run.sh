#!/usr/bin/env bash
# Sets everything up, builds, and opens Auscult's window, admitting FILE when
# one is given. Without a display it runs the command line on FILE instead.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" default >&2

app="$root/build/default/src/app/auscult"
cli="$root/build/default/src/auscult-cli"

if [[ -x "$app" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  exec "$app" "$@"
fi
if [[ -x "$app" ]]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): running auscult-cli instead." >&2
fi
if (($# == 0)); then
  echo "usage: scripts/run.sh FILE..." >&2
  exit 64
fi
exec "$cli" "$@"
