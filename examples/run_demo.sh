#!/usr/bin/env bash
# Runs gridmorph on the example grids in a scratch folder, so the repository stays clean:
# the maximum water level over three storm durations, with the grid of the duration that gave it.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cp "$here"/data/*.asc "$work"/
cd "$work"
echo "== gridmorph -max -b levels_100yr*.asc   (in $work)"
"$exe" -max -b 'levels_100yr*.asc' </dev/null
echo
echo "== Outputs in $work:"
ls -l "$work"
echo
echo "== levels_100yr30min(maxmax).asc"
cat "$work/levels_100yr30min(maxmax).asc"
echo
echo "== levels_100yr30min(maxmax)_src_legend.csv"
cat "$work/levels_100yr30min(maxmax)_src_legend.csv"
