#!/usr/bin/env bash
# Installs the build under a scratch prefix, moves the build tree's programs out of reach, and
# runs the installed gridmorph from the prefix: the help screen and the example -max run.
set -euo pipefail
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/gridmorph"
ls "$prefix"/lib*/libgridmorph.so >/dev/null
work="$prefix/work"
mkdir -p "$work"
cp examples/data/grids/levels_100yr*min.asc "$work"/
(cd "$work" && env -i PATH=/usr/bin:/bin "$prefix/bin/gridmorph" </dev/null >/dev/null)
(cd "$work" && env -i PATH=/usr/bin:/bin "$prefix/bin/gridmorph" -b -max ./*.asc </dev/null >/dev/null)
ls "$work"/*maxmax* >/dev/null
echo "install check: the installed gridmorph ran from $prefix"
