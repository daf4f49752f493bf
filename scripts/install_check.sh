#!/usr/bin/env bash
# Installs the build under a scratch prefix and uses what it installed from there, the build tree
# out of every path: runs the installed gridmorph (the help screen and the example -max run), checks
# the library's versioned name (SONAME libgridmorph.so.1, libgridmorph.so a link to it), compiles
# the installed header alone as C89, C99, C11 and C++ with -pedantic -Werror, and builds a small C
# host with the flags pkg-config gives for gridmorph.pc and runs it with the library found through
# LD_LIBRARY_PATH, then through an rpath; last, runs the examples written in the installed header
# (scripts/header_examples.sh) with the same flags.
set -euo pipefail
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/gridmorph"
work="$prefix/work"
mkdir -p "$work"
cp examples/data/grids/levels_100yr*min.asc "$work"/
(cd "$work" && env -i PATH=/usr/bin:/bin "$prefix/bin/gridmorph" </dev/null >/dev/null)
(cd "$work" && env -i PATH=/usr/bin:/bin "$prefix/bin/gridmorph" -b -max ./*.asc </dev/null >/dev/null)
ls "$work"/*maxmax* >/dev/null

# pkg-config finds the installed library by its .pc file under the prefix.
pcfile=$(find "$prefix" -name gridmorph.pc -path '*/pkgconfig/*')
test -n "$pcfile"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pcfile")
test "$(pkg-config --variable=prefix gridmorph)" = "$prefix"
libdir=$(pkg-config --variable=libdir gridmorph)
includedir=$(pkg-config --variable=includedir gridmorph)
test -f "$includedir/gridmorph/gridmorph.h"
test -f "$libdir/libgridmorph.so.1" && test ! -L "$libdir/libgridmorph.so.1"
test "$(readlink "$libdir/libgridmorph.so")" = libgridmorph.so.1
objdump -p "$libdir/libgridmorph.so.1" | grep -Eq '^ *SONAME +libgridmorph\.so\.1$'

host="$prefix/host"
mkdir -p "$host"
printf '#include <gridmorph/gridmorph.h>\n' >"$host/header.c"
for std in c89 c99 c11; do
    cc -std=$std -pedantic -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags gridmorph) "$host/header.c"
done
c++ -x c++ -pedantic -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags gridmorph) "$host/header.c"

# The host calls a text, a geometry and a number routine and checks what they give; a null output
# is skipped. It prints one line of its own and ends with status 0 when all agree.
cat >"$host/host.c" <<'EOF'
#include <gridmorph/gridmorph.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const char path[] = "C:\\data\\depth_max.asc", base[] = "C:\\data\\depth_max";
    static const double x[6] = {2, 0, 2, 4, 2, 0}, y[6] = {2, 1, 0, 1, 2, 1};
    static const int32_t ends[1] = {5};
    const double px[1] = {13.0}, py[1] = {24.0};
    char out[64];
    float local[1] = {0.0f};
    int32_t value = 0;
    const int64_t length = FILENAMEPATH(path, (int64_t)strlen(path), out, sizeof out);
    if (length != (int64_t)strlen(base) || strcmp(out, base) != 0) return 2;
    if (INSIDE_POLYGON_8(2, 1, x, y, 6, 0, ends, 1) != 1 || INSIDE_POLYGON_8(5, 1, x, y, 6, 0, ends, 1) != 0)
        return 3;
    GEO_SHIFT(px, py, 1, 10.0, 20.0, 0.0f, NULL, local);
    if (local[0] != 4.0f) return 4;
    if (CHECKINT8(" 42 apples", 10, NULL) != 1 || CHECKINT("12.5", 4, &value) != 0) return 5;
    printf("host ran\n");
    return 0;
}
EOF
cc -std=c99 -pedantic -Wall -Wextra -Werror "$host/host.c" $(pkg-config --cflags --libs gridmorph) -o "$host/host"
test "$(env -i LD_LIBRARY_PATH="$libdir" "$host/host" </dev/null)" = "host ran"
cc -std=c99 "$host/host.c" $(pkg-config --cflags --libs gridmorph) -Wl,-rpath,"$libdir" -o "$host/host-rpath"
test "$(env -i "$host/host-rpath" </dev/null)" = "host ran"

# Every example of the installed header, built from that header and pkg-config's flags alone.
sh scripts/header_examples.sh "$includedir/gridmorph/gridmorph.h" $(pkg-config --cflags --libs gridmorph) \
    -Wl,-rpath,"$libdir"
echo "install check: the installed gridmorph ran from $prefix, and a host built with pkg-config ran on its library, as did the examples of its header"
