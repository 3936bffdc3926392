#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" default

cd "$root"
QT_QPA_PLATFORM=offscreen ctest --preset default "$@"
