#!/usr/bin/env bash
# Makes the README's pictures with the host's screenshot mode on a fresh demo database:
#   docs/make-pictures.sh [path of fundhost]   (default: build/bin/fundhost)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host=${1:-$top/build/bin/fundhost}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$host" --db "$work/demo.db" --screenshot "$top/docs/list.png"
"$host" --db "$work/demo.db" --screenshot "$top/docs/split.png" --show split
"$host" --db "$work/demo.db" --screenshot "$top/docs/preview.png" --show preview
