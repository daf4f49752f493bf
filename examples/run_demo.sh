#!/usr/bin/env bash
# Runs gridmorph on the example data in a scratch folder, so the repository stays clean.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cp "$here"/data/* "$work"/ 2>/dev/null || true
cd "$work"
echo "== gridmorph (no arguments: the help screen)"
"$exe" </dev/null || true
echo
echo "Outputs are in $work:"
ls -l "$work"
