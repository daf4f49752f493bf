#!/bin/sh
# Runs the examples written in the library's header: every comment line " * Example:" (or
# " * Examples:") opens one, and the comment lines that follow it beginning " *     " (a star and
# five blanks) are its lines. Each example becomes its own block of one C file; a line
# "EXPR => EXPECTED" is a check (EXPECTED a string literal: the char buffer EXPR holds exactly that
# text; a number with a decimal point or an exponent: EXPR equals it within 1e-6 relative; anything
# else: EXPR == EXPECTED), every other line a statement copied as it is. The file is compiled
# against the header and linked with the library by the flags given after the header, and run: a
# failed check prints the header's line number, and the run ends with status 1.
# It also checks that every routine the header declares is called in an example, but for the ones
# that print or end the process (listed below), which the header shows in prose.
#
#   scripts/header_examples.sh HEADER [compiler and linker flags...]
#
# HEADER is found by the C file as <gridmorph/gridmorph.h>, so the flags name its include folder
# (-I... or pkg-config's --cflags) and the library (-L... -lgridmorph, and a way to find it at run
# time: an rpath, or LD_LIBRARY_PATH). CC names the compiler (cc when unset).
set -eu
header=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Routines shown in prose only: they write to the console or end the process.
prose_only="DMESSAGE DMESSAGEXY DLINE READLINE EXITS"

awk -v header="$header" -v prose_only="$prose_only" -v listfile="$work/missing" '
function cstring(s,    out, i, c) {
    out = ""
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\" || c == "\"") out = out "\\"
        out = out c
    }
    return "\"" out "\""
}
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function close_example() {
    if (open) body = body "    }\n"
    open = 0
}
BEGIN { open = 0; body = ""; n = 0 }
{
    line = $0
    if (line == " * Example:" || line == " * Examples:") {
        close_example()
        body = body "    { /* header line " NR " */\n"
        open = 1
        n++
        next
    }
    if (open && substr(line, 1, 7) == " *     ") {
        code = substr(line, 8)
        k = index(code, " => ")
        if (k == 0) {
            body = body "        " code "\n"
        } else {
            expr = trim(substr(code, 1, k - 1))
            want = trim(substr(code, k + 4))
            where = NR
            if (substr(want, 1, 1) == "\"") {
                body = body "        gm_text(" where ", " cstring(expr) ", " expr ", " want ");\n"
            } else if (want ~ /^[-+]?([0-9]+\.[0-9]*|\.[0-9]+|[0-9]+)([eE][-+]?[0-9]+)?$/ && want ~ /[.eE]/) {
                body = body "        gm_real(" where ", " cstring(expr) ", (double)(" expr "), " want ");\n"
            } else {
                body = body "        gm_same(" where ", " cstring(expr) ", (" expr ") == (" want "));\n"
            }
        }
        # The routines called in the lines of an example, for the check that each has one.
        rest = code
        while (match(rest, /[A-Za-z_][A-Za-z0-9_]*[ ]*\(/)) {
            name = substr(rest, RSTART, RLENGTH)
            sub(/[ ]*\($/, "", name)
            called[name] = 1
            rest = substr(rest, RSTART + RLENGTH)
        }
        next
    }
    close_example()
    # Declarations: "GM_EXPORT <type> NAME(" on one line.
    if (line ~ /^GM_EXPORT / && index(line, "(") > 0) {
        decl = substr(line, 1, index(line, "(") - 1)
        sub(/[ ]+$/, "", decl)
        name = decl
        sub(/.*[^A-Za-z0-9_]/, "", name)
        declared[name] = NR
    }
}
END {
    close_example()
    print "#include <gridmorph/gridmorph.h>"
    print "#include <stdint.h>"
    print "#include <stdio.h>"
    print "#include <string.h>"
    print ""
    print "static int gm_failures = 0;"
    print "void gm_failed(int line, const char* expr) {"
    print "    printf(\"" header ":%d: the example does not hold: %s\\n\", line, expr);"
    print "    gm_failures++;"
    print "}"
    print "void gm_same(int line, const char* expr, int same) {"
    print "    if (!same) gm_failed(line, expr);"
    print "}"
    print "void gm_real(int line, const char* expr, double got, double want) {"
    print "    double d = got - want, m = want < 0 ? -want : want;"
    print "    if (d < 0) d = -d;"
    print "    if (!(d <= 1e-6 * m) && !(got == want)) {"
    print "        gm_failed(line, expr);"
    print "        printf(\"    it is %.10g\\n\", got);"
    print "    }"
    print "}"
    print "void gm_text(int line, const char* expr, const char* got, const char* want) {"
    print "    if (strcmp(got, want) != 0) {"
    print "        gm_failed(line, expr);"
    print "        printf(\"    it is \\\"%s\\\"\\n\", got);"
    print "    }"
    print "}"
    print ""
    print "int main(void) {"
    printf "%s", body
    print "    if (gm_failures > 0) return 1;"
    print "    printf(\"" n " examples of the header held\\n\");"
    print "    return 0;"
    print "}"
    split(prose_only, skip, " ")
    for (i in skip) exempt[skip[i]] = 1
    for (name in declared)
        if (!(name in called) && !(name in exempt)) print header ":" declared[name] ": " name " has no example" >listfile
}' "$header" >"$work/examples.c"

${CC:-cc} -std=c99 -pedantic -Wall -Wextra -Werror "$work/examples.c" "$@" -o "$work/examples"
"$work/examples"
if [ -s "$work/missing" ]; then
    sort "$work/missing" >&2
    exit 1
fi
