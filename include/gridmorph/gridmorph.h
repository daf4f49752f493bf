/* gridmorph: routines exported by name from libgridmorph (SONAME libgridmorph.so.1). A host is
 * built with the flags of `pkg-config --cflags --libs gridmorph`.
 *
 * Calling convention (C linkage, for any language that can load a shared library):
 *   - A text argument is passed as a pointer and a length in bytes (const char* s, int64_t n).
 *     The text need not be NUL-terminated; trailing blanks never count. A null text is empty.
 *   - A text result is written into a caller's buffer (char* out, int64_t cap) and the routine
 *     returns the full length of the result; at most cap bytes are written, and a NUL is added
 *     when it fits. A result longer than cap is cut at cap.
 *   - Integers are int32_t, single-precision reals float, double-precision reals double,
 *     logical results int32_t (1 true, 0 false).
 *   - Arguments that the routine changes in place are passed by pointer.
 *   - Out-arguments (values, arrays, result buffers) are pointers; a null one is skipped, and
 *     the routine still computes and writes the others.
 *   - Positions (part ends, indexes) keep the 1-based numbering of the routine's description.
 *
 * Each routine's comment below says what it computes, its arguments, its result and edge values,
 * and ends with example calls in C: a line "CALL => RESULT" means the call (or expression) gives
 * RESULT: a string literal is the exact NUL-ended text the buffer then holds, a number with a
 * decimal point is a float or double result (equal within a millionth), any other value is an
 * exact integer. Every example is compiled and run against the library by its tests. Routines
 * that print or end the process are shown in prose instead.
 *   - An array is read for as many values as its count says; one that holds fewer is read past
 *     its end (C cannot tell), so that is the host's to keep clear of.
 *
 * Ends of the process. Every routine returns to its caller but for the calls below, which end
 * the process through the fatal exit: a message on the console, then EXITS (below: the pause
 * "Press Enter to Close", status 1). A host keeps clear of them by the arguments it passes:
 *   - EXITS, always.
 *   - READLINE, on any unit: file units are opened by the program only (no exported routine
 *     opens one), so a host has none to read ("ERROR 0201 - Reading text line from file unit
 *     number ...").
 *   - DMESSAGE and DMESSAGEXY: a unit above 0 in DMESSAGES (logUnit, csvUnit, msgMifUnit,
 *     msgMidUnit, chkMifUnit, chkMidUnit) that the message goes to; DLINE: a unit above 0. Keep
 *     the units at 0, as the block starts: messages then go to the console alone.
 *   - EXTRACTSTRING, EXTRACTSTRINGREM, EXTRACTINTEGER, EXTRACTREAL: a keyword found in lowerLine
 *     with no "=" after it ("ERROR 0203 - No "=" sign found after keyword ..."); EXTRACTINTEGER
 *     and EXTRACTREAL also a value (after the keyword or at the column) that is no number of
 *     their type (" Could not convert ...").
 *   - INSIDE_POLYGON, INSIDE_POLYGON_8: xs or ys null (n > 0), partEnds null (nParts > 0), or
 *     parts that do not fit the count: the last of the nParts parts ends while 3 or more
 *     entries follow it ("Invalid number of polygons in region ...").
 *   - INTERPOLATE_TRIANGLE, INTERPOLATE_TRIANGLE_8, INTERPOLATE_TRIANGLE_NO_CHECKS: tx, ty or tz
 *     null. INTERPOLATE_ELEMENT_8: nodeX, nodeY or nodeValues null (n 3 or 4).
 *   - GEO_SHIFT: x or y null (n > 0).
 *   - SET_SUB_GRID_AREA: a cellSize that is no positive number (0 or less, NaN, infinite),
 *     whatever n; x or y null (n > 0).
 *   A null input array ends with "Should not be here [routine] - please contact ...". Apart
 *   from these, a routine that cannot have the memory for its working copy of a text (one of
 *   hundreds of megabytes under a memory limit) ends the process by abort().
 *
 * Threads. DMESSAGES and the routines that use it (DMESSAGE, DMESSAGEXY, DMESSAGECLEAR,
 * DMESSAGERESETCOUNTERS), DLINE, READLINE and EXITS serve one thread at a time: a host that
 * calls them from several threads holds a lock of its own from filling the block to DMESSAGE.
 * Every other routine keeps nothing from one call to the next and works on its arguments alone,
 * so a host may call it from several threads at once (on arrays and buffers that no other
 * thread changes meanwhile); the ends above aside.
 *
 * The console. The library's console lines (DMESSAGE, DMESSAGEXY, DLINE, the messages of the
 * ends above and the pause of EXITS) are written at once, by the calling thread, straight to
 * file descriptor 1, past the host's own buffers: a host that prints through stdio calls
 * fflush(stdout) before it calls them, or its earlier lines come out after the library's where
 * standard output is a pipe or a file. The pause of EXITS reads standard input.
 */
#ifndef GRIDMORPH_GRIDMORPH_H
#define GRIDMORPH_GRIDMORPH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GM_EXPORT __attribute__((visibility("default")))

/* Text tests and keywords, text editing, numbers, paths, messages, file units, exit,
 * control-file lines, CSV values, planar geometry: declared below, one block per area. */

/* ---- Messages, control-file lines and CSV values ----------------------------------------
 * DMESSAGES is the run's message block itself (not a copy): fill line[0] (line 1), optionally
 * line[1], line[2] and detail[0..2], then call DMESSAGE. Texts in the block are blank-padded to
 * their capacity; a NUL also ends a text. Booleans are 32-bit, true = -1 (all bits set).
 * The layout is fixed (offsets in bytes in the comments; 70100 bytes in all). At load the block
 * is cleared: texts blank, x and y -99999.0, every other field 0.
 *
 * In a language that cannot pack. Every field lies at an offset that is a multiple of its
 * alignment (8 for a double, 4 for a 32-bit integer), so a struct declared field by field in this
 * order with the natural alignment of the language (a Fortran bind(C) derived type, a cgo or a
 * Rust #[repr(C)] struct) puts each field at the offset stated, reserved included; its size is
 * then 70104 bytes (70100 rounded up to the 8 of its doubles), the 4 last bytes being padding.
 * The library's object DMESSAGES is 8-aligned and occupies 70104 bytes, so a copy of the whole
 * block in that layout (saved = DMESSAGES, then DMESSAGES = saved) stays inside it; only its
 * first 70100 bytes mean anything. In Fortran the texts are arrays of character(kind=c_char),
 * line(10000, 4), detail(10000, 3) and code(4), and a module variable of that type declared
 * bind(C, name="DMESSAGES") is the library's block itself.
 * Example:
 *     static GmDMessages saved;
 *     saved = DMESSAGES;
 *     DMESSAGES.errors = saved.errors + 7;
 *     DMESSAGES = saved;
 *     DMESSAGES.errors                                   => saved.errors
 *     sizeof DMESSAGES                                   => 70100
 *     (int)((char*)&DMESSAGES.csvUnit - (char*)&DMESSAGES) => 70096
 *     DMESSAGECLEAR();
 *     DMESSAGES.x                                        => -99999.0
 *     DMESSAGES.line[0][0]                               => ' '
 */
#pragma pack(push, 4)
typedef struct GmDMessages {
  double x;              /*     0: location x, -99999.0 = none */
  double y;              /*     8: location y, -99999.0 = none */
  int32_t located;       /*    16: print in the one-line (located) form */
  int32_t logUnit;       /*    20: file unit of the text log, <= 0 none */
  int32_t msgMifUnit;    /*    24: MIF unit of the messages layer */
  int32_t msgMidUnit;    /*    28: MID unit of the messages layer */
  int32_t chkMifUnit;    /*    32: MIF unit of the check layer */
  int32_t chkMidUnit;    /*    36: MID unit of the check layer */
  char line[4][10000];   /*    40: lines 1 to 4 (line 4 is built from the details) */
  char code[4];          /* 40040: prefix printed before line 1 when not blank */
  char reserved[4];      /* 40044: alignment */
  double labelWidth;     /* 40048: width of a message-layer text object */
  double labelHeight;    /* 40056: height of one text line of a message-layer text object */
  int32_t errors;        /* 40064 */
  int32_t warnings;      /* 40068 */
  int32_t checks;        /* 40072 */
  int32_t xyErrors;      /* 40076: ERROR messages written to a message layer */
  int32_t xyWarnings;    /* 40080 */
  int32_t xyChecks;      /* 40084 */
  int32_t number;        /* 40088: number of the last message, 0 when none */
  int32_t severity;      /* 40092: 1 ERROR, 2 WARNING, 3 CHECK, 4 UNSTABLE, 0 other */
  char detail[3][10000]; /* 40096: details 1 to 3 */
  int32_t csvUnit;       /* 70096: unit of the CSV message log, <= 0 none */
} GmDMessages;
#pragma pack(pop)

GM_EXPORT extern GmDMessages DMESSAGES;

/* DMESSAGE: classifies, counts, prints and clears the message held in DMESSAGES.
 *   blankLines  0 or more: the number of empty console lines written before the message;
 *               -1: no console output (only the log unit, when logUnit > 0); -2 or less: printed
 *               nowhere, only classified and counted (and a CSV record when csvUnit > 0).
 * Line 1 is classified by its exact upper-case first word: "ERROR" severity 1 (errors + 1),
 * "WARNING" 2 (warnings + 1), "CHECK" 3 (checks + 1), "UNSTABLE" 4 (no counter), anything else 0
 * ("Error" too). number is the integer read from the six columns after that word (0 when there
 * is none, and for severity 0). Line 4 is built from the details joined by "; " (details "a", blank,
 * "c" give "a; c"; blank, "b", blank give "; b"). On the console: the empty lines, then line 1
 * (after code and a blank when code is not blank) and each non-blank line 2 to 4, trimmed, one
 * console line each (with located set: on one line, joined by two blanks). Then the block is
 * cleared as by DMESSAGECLEAR (counters, number and severity stay). The units are the program's
 * own: a host leaves them at 0 (a unit above 0 ends the process, see the top of this header).
 * Example, in prose (it prints): with line[0] holding "WARNING 0317 - Cell size differs",
 * DMESSAGE(1) writes an empty line and "WARNING 0317 - Cell size differs" to the console, and
 * leaves warnings one higher, number 317 and severity 2. Called with -2 it prints nothing:
 * Example:
 *     DMESSAGERESETCOUNTERS();
 *     memcpy(DMESSAGES.line[0], "ERROR 0201 - Reading text line", 30);
 *     DMESSAGE(-2);
 *     DMESSAGES.severity                                  => 1
 *     DMESSAGES.number                                    => 201
 *     DMESSAGES.errors                                    => 1
 *     DMESSAGES.line[0][0]                                => ' '
 */
GM_EXPORT void DMESSAGE(int32_t blankLines);
/* DMESSAGEXY: the message held in DMESSAGES as a located one. code becomes "XY:"; the message is
 * written as a MapInfo text object at (x, y) to the message layer (msgMifUnit, msgMidUnit; for
 * ERROR, WARNING and UNSTABLE) or the check layer (chkMifUnit, chkMidUnit; for CHECK and any
 * other word) when those units are above 0, and xyErrors, xyWarnings or xyChecks grows by one for
 * ERROR, WARNING or CHECK; then x, y are stored in the block and DMESSAGE(blankLines) follows
 * (console line 1 then begins "XY: "). x, y are in the layer's units; labelWidth and labelHeight
 * size the text object. With the units at 0 (as a host keeps them) only the console line is
 * written. Example, in prose (it prints): line[0] "CHECK 0008 - Level above bank",
 * DMESSAGEXY(0, 312000.0, 6250000.0) prints "XY: CHECK 0008 - Level above bank" and adds one to
 * checks and to xyChecks.
 */
GM_EXPORT void DMESSAGEXY(int32_t blankLines, double x, double y);
/* DMESSAGECLEAR: blanks line[0..3], code and detail[0..2] (to their capacity), sets x and y to
 * -99999.0 and located to 0; the counters, number, severity and units stay as they are.
 * Example:
 *     DMESSAGES.x = 5.0;
 *     memcpy(DMESSAGES.detail[0], "west bank", 9);
 *     DMESSAGECLEAR();
 *     DMESSAGES.x                                         => -99999.0
 *     DMESSAGES.detail[0][0]                              => ' '
 */
GM_EXPORT void DMESSAGECLEAR(void);
/* DMESSAGERESETCOUNTERS: sets the six counters (errors, warnings, checks, xyErrors, xyWarnings,
 * xyChecks) to 0; nothing else changes.
 * Example:
 *     DMESSAGES.warnings = 7;
 *     DMESSAGERESETCOUNTERS();
 *     DMESSAGES.warnings                                  => 0
 */
GM_EXPORT void DMESSAGERESETCOUNTERS(void);
/* DLINE: writes a line of 80 underscores to the console and, when unit is above 0, to that file
 * unit (which only the program opens: a unit above 0 ends the process). Example, in prose (it
 * prints): DLINE(0) writes "________...", 80 underscores, as one console line.
 */
GM_EXPORT void DLINE(int32_t unit);

/* READLINE and COMMENTLINE change the line in place: it is passed as (char* line, int64_t cap),
 * read up to cap bytes (trailing blanks and a NUL end it) and written back blank-padded to cap.
 * CHECKLINE searches the separator with all separatorLen bytes, blanks included ("==" is two). */
/* READLINE: reads the next line of the file open on a file unit into (line, cap), deletes its
 * tabs and applies COMMENTLINE; returns 1 when the line is not a comment line. Units are opened
 * by the program only, so a host has none: every call from a host ends the process ("ERROR 0201 -
 * Reading text line from file unit number" and the unit; at the end of a file "ERROR 0202 -
 * End-of-file encountered ..."). Example, in prose (it ends the process): READLINE(5, line, 100)
 * prints the ERROR 0201 message for unit 5 and exits with status 1 after the pause of EXITS.
 */
GM_EXPORT int32_t READLINE(int32_t unit, char* line, int64_t cap);
/* COMMENTLINE: left-adjusts the line and cuts it before its first "#" or "!" (there is no
 * quoting: a "#" in a file name cuts it too), in place; returns 1 when the line is a comment
 * line: empty (all blanks) once left-adjusted, or beginning with "#" or "!" (it is then left
 * blank). Tabs are kept (READLINE deletes them first); a tab is not a blank.
 * Example:
 *     char line[22] = "  Read GIS == a#b.shp";
 *     COMMENTLINE(line, 21)                                => 0
 *     line                                                 => "Read GIS == a        "
 *     char note[8] = " ! note";
 *     COMMENTLINE(note, 7)                                 => 1
 *     note                                                 => "       "
 */
GM_EXPORT int32_t COMMENTLINE(char* line, int64_t cap);
/* CHECKLINE splits a control-file line into a command and a value and tests the command for a
 * keyword.
 *   line        the line (lineLen bytes; trailing blanks never count).
 *   keyword     "*" (trailing blanks aside) takes any command; any other keyword must occur in
 *               the command, anywhere and in any case (as FLAGEXISTS).
 *   separator   searched as all of its separatorLen bytes, blanks included; a separator that is
 *               empty or blank is not searched.
 *   column      used when the separator is not searched or not found: the command is the first
 *               column characters of the line and the value the rest, from character
 *               column + 1; 0 or less means no column.
 * Found at character p (its first occurrence): the command is characters 1 to p - 1 and the value
 * everything after the separator. Not found with column 0: the command is the whole line and the
 * value empty. Separator empty or blank with column 0: the value is the whole line and the command
 * empty. A column past the line's end gives the whole line as the command. The command loses its
 * trailing blanks; the value keeps its leading blanks (a caller trims it) and loses its trailing
 * ones. Returns 1 when both hold: the command is not empty (or column is 0 and the separator was
 * not found or not searched), and the keyword is "*" or occurs in the command; else 0 (a line
 * that begins with the separator gives 0).
 * Results: value goes into (value, valueCap) and command into (command, commandCap), each cut at
 * its cap, with a NUL after it when it is shorter than the cap; their lengths are not returned.
 * Neither is ever longer than the line's lineLen bytes, so a cap of lineLen + 1 never cuts and
 * the result always ends at a NUL. With a smaller cap, a buffer that holds no NUL afterwards
 * received a result that was cut (or filled it exactly), for a line that holds no NUL byte.
 * Examples:
 *     char value[32], command[32];
 *     CHECKLINE("Read GIS Network==x.shp", 23, "*", 1, "==", 2, 0, value, 32, command, 32) => 1
 *     command                                            => "Read GIS Network"
 *     value                                              => "x.shp"
 *     CHECKLINE("Read GIS Network", 16, "*", 1, "==", 2, 0, value, 32, command, 32) => 1
 *     command                                            => "Read GIS Network"
 *     value                                              => ""
 *     CHECKLINE("== x", 4, "*", 1, "==", 2, 0, value, 32, command, 32) => 0
 *     value                                              => " x"
 *     CHECKLINE("Depth  12.5", 11, "depth", 5, "", 0, 6, value, 32, command, 32) => 1
 *     command                                            => "Depth"
 *     value                                              => " 12.5"
 * Example:
 *     const char* line = "Read GIS Network==x_long_file_name.shp";
 *     char v[5], c[5], fullV[39], fullC[39];
 *     CHECKLINE(line, 38, "*", 1, "==", 2, 0, v, sizeof v, c, sizeof c) => 1
 *     memchr(v, 0, sizeof v) == NULL                     => 1
 *     CHECKLINE(line, 38, "*", 1, "==", 2, 0, fullV, 38 + 1, fullC, 38 + 1) => 1
 *     fullV                                              => "x_long_file_name.shp"
 *     fullC                                              => "Read GIS Network"
 */
GM_EXPORT int32_t CHECKLINE(const char* line, int64_t lineLen, const char* keyword, int64_t keywordLen,
                            const char* separator, int64_t separatorLen, int32_t column,
                            char* value, int64_t valueCap, char* command, int64_t commandCap);

/* CSVCOLUMN: the number (from 1) of the first comma-separated field of line that equals name as
 * ASAME compares them (case, quotes, tabs and surrounding blanks aside), or defaultColumn when
 * none does. Every comma splits (quotes do not protect one); an empty line gives defaultColumn.
 * Example:
 *     CSVCOLUMN("ID, Name ,Depth", 15, "name", 4, -1)     => 2
 *     CSVCOLUMN("ID, Name ,Depth", 15, "Level", 5, -1)    => -1
 */
GM_EXPORT int32_t CSVCOLUMN(const char* line, int64_t lineLen, const char* name, int64_t nameLen,
                            int32_t defaultColumn);
/* CSVVALUE: reads comma-separated field n (from 1; every comma splits) of line as a number: 1
 * and *value the number when the field holds one (blanks inside it ignored, a point or an
 * exponent allowed: "12" reads 12.0); 0 and *value 0.0 when the field is empty, is no number or
 * the line has fewer than n fields (n below 1 reads field 1). value may be NULL.
 * Example:
 *     float v = -1.0f;
 *     CSVVALUE("a,1.5", 5, 2, &v)                          => 1
 *     v                                                    => 1.5
 *     CSVVALUE("a,,3", 4, 2, &v)                           => 0
 *     v                                                    => 0.0
 */
GM_EXPORT int32_t CSVVALUE(const char* line, int64_t lineLen, int32_t n, float* value);
/* EXTRACTSTRING: the value of a keyword in a comma-separated line, or the field at a column.
 *   line       the line itself, from which the value is taken.
 *   lowerLine  the same line in lower case (LOWERCASE of it, the same length): the keyword is
 *              searched in it and its position is used in line, so it must hold the same
 *              characters at the same positions.
 *   keyword    searched, in lower case and without trailing blanks, anywhere in lowerLine (no
 *              word boundary: "depth" is found in "maxdepth"). Blank: no keyword.
 *   column     used when the keyword is blank or not found: the field number, from 1; below 1
 *              gives an empty result.
 * With the keyword found: the value runs from the first "=" after it to the next comma outside
 * quotes (or the line's end). Without: the field at the column, fields split at commas outside
 * quotes (a ' or " opens a quoted stretch, either closes it, a doubled one stands for itself).
 * The result has its quotes (" and ') deleted and leading blanks removed; empty when the field is
 * empty or missing. Returns the result's length, written into (out, cap). Ends the process when
 * the keyword is found with no "=" after it (ERROR 0203).
 * Example:
 *     const char* line = "Name = 'Main St', Depth = 2";
 *     const char* lower = "name = 'main st', depth = 2";
 *     char out[32];
 *     EXTRACTSTRING(line, 27, lower, 27, "Depth", 5, 0, out, sizeof out)  => 1
 *     out                                                                  => "2"
 *     EXTRACTSTRING(line, 27, lower, 27, "name", 4, 0, out, sizeof out)   => 7
 *     out                                                                  => "Main St"
 *     EXTRACTSTRING("1,'Smith, J',,4", 15, "1,'smith, j',,4", 15, "", 0, 2, out, sizeof out)  => 8
 *     out                                                                  => "Smith, J"
 *     EXTRACTSTRING("1,'Smith, J',,4", 15, "1,'smith, j',,4", 15, "", 0, 3, out, sizeof out)  => 0
 *     out                                                                  => ""
 */
GM_EXPORT int64_t EXTRACTSTRING(const char* line, int64_t lineLen, const char* lowerLine,
                                int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                int32_t column, char* out, int64_t cap);
/* EXTRACTSTRINGREM: as EXTRACTSTRING, but the value of a found keyword runs from the "=" to the
 * end of the line, commas included (quotes deleted, leading blanks removed). The column form is
 * the same. Ends the process as EXTRACTSTRING does.
 * Example:
 *     char out[32];
 *     EXTRACTSTRINGREM("Note = wet, deep", 16, "note = wet, deep", 16, "note", 4, 0, out, sizeof out)  => 9
 *     out                                                                  => "wet, deep"
 */
GM_EXPORT int64_t EXTRACTSTRINGREM(const char* line, int64_t lineLen, const char* lowerLine,
                                   int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                   int32_t column, char* out, int64_t cap);
/* EXTRACTINTEGER: the text EXTRACTSTRING gives, read as a 32-bit integer (its first item,
 * items separated by blanks or commas); defaultValue when that text is empty. Ends the process
 * when the text is no integer (" Could not convert "x" in column  4 to an integer value for the
 * ... field."), as EXTRACTSTRING does for a keyword without "=".
 * Example:
 *     EXTRACTINTEGER("1,2, 7 ,x", 9, "1,2, 7 ,x", 9, "", 0, 3, -1)   => 7
 *     EXTRACTINTEGER("1,2, 7 ,x", 9, "1,2, 7 ,x", 9, "", 0, 6, -1)   => -1
 */
GM_EXPORT int32_t EXTRACTINTEGER(const char* line, int64_t lineLen, const char* lowerLine,
                                 int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                 int32_t column, int32_t defaultValue);
/* EXTRACTREAL: as EXTRACTINTEGER for a single-precision number ("to a real value" in the
 * message that ends the process when the text is no number).
 * Example:
 *     EXTRACTREAL("id=4, Depth = 2.5", 17, "id=4, depth = 2.5", 17, "depth", 5, 0, 0.0f)  => 2.5
 *     EXTRACTREAL("id=4", 4, "id=4", 4, "depth", 5, 0, -9999.0f)                          => -9999.0
 */
GM_EXPORT float EXTRACTREAL(const char* line, int64_t lineLen, const char* lowerLine,
                            int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                            int32_t column, float defaultValue);

/* ---- Text tests, keywords and text editing -----------------------------------------------
 * Texts changed in place (BLANK, NUMBERLINE, POSITIVEINTEGERNUMBER, the path of CLEANPATH) are
 * passed as (char* text, int64_t n): read up to n bytes (trailing blanks and a NUL end it) and
 * written back blank-padded to n. ALPHANUMERICONLY takes its replacement as one char; '\0'
 * deletes. FLAGEXISTSRET writes the rest of the line into (rest, restCap) and its full length to
 * *restLen (restLen may be NULL). A result buffer must not overlap the inputs. */
/* FLAGEXISTS: 1 when flag (without its trailing blanks; its leading blanks count) occurs anywhere
 * in line (without its trailing blanks), compared in upper case (letters A-Z only; other bytes as
 * they are), else 0. No word boundary: "maximum vertice" is found in "Maximum Vertices". A blank
 * or empty flag is found in every line, an empty one too. Tabs and quotes are ordinary
 * characters. Texts up to any length the host can pass (150 000 characters and more).
 * Example:
 *     FLAGEXISTS("Maximum Vertices == 10", 22, "maximum vertice", 15)   => 1
 *     FLAGEXISTS("cellsize 25.0", 13, " 25", 3)                          => 1
 *     FLAGEXISTS("cellsize 25.0", 13, "xll", 3)                          => 0
 *     FLAGEXISTS("cellsize 25.0", 13, "   ", 3)                          => 1
 */
GM_EXPORT int32_t FLAGEXISTS(const char* line, int64_t lineLen, const char* flag, int64_t flagLen);
/* FLAGEXISTSRET: as FLAGEXISTS; when found, the rest of the line begins right after the flag's
 * first occurrence (the flag counted without trailing blanks) and is the line's own text (case
 * kept, leading blanks kept, trailing blanks dropped), written into (rest, restCap) with its full
 * length in *restLen; when not found, the rest is empty (length 0). rest and restLen may be NULL.
 * Example:
 *     char rest[16];
 *     int64_t restLen = -1;
 *     FLAGEXISTSRET("cellsize 25.0", 13, "CELLSIZE", 8, rest, sizeof rest, &restLen)  => 1
 *     rest                                                                            => " 25.0"
 *     restLen                                                                         => 5
 *     FLAGEXISTSRET("ncols 4", 7, "nrows", 5, rest, sizeof rest, &restLen)             => 0
 *     rest                                                                            => ""
 */
GM_EXPORT int32_t FLAGEXISTSRET(const char* line, int64_t lineLen, const char* flag, int64_t flagLen,
                                char* rest, int64_t restCap, int64_t* restLen);
/* READGIS, WRITEGIS, READROWCOL: whether a control-file command names a GIS input or output.
 * key is trimmed (leading and trailing blanks) and tested with FLAGEXISTS after "Read MI " or
 * "Read GIS " (READGIS), "Write MI " or "Write GIS " (WRITEGIS), "Read MID " or "Read RowCol "
 * (READROWCOL): 1 when either occurs in line (case aside), else 0. A blank key tests the two
 * prefixes alone (with their blank).
 * Example:
 *     READGIS("read gis network == x.shp", 25, " Network", 8)           => 1
 *     READGIS("Read MI Network == x.mif", 24, "Network", 7)            => 1
 *     WRITEGIS("Read GIS Network == x.shp", 25, "Network", 7)          => 0
 *     WRITEGIS("Write GIS Zpts == z.shp", 23, "zpts", 4)               => 1
 *     READROWCOL("Read RowCol Flow == f.csv", 25, "Flow", 4)           => 1
 */
GM_EXPORT int32_t READGIS(const char* line, int64_t lineLen, const char* key, int64_t keyLen);
GM_EXPORT int32_t WRITEGIS(const char* line, int64_t lineLen, const char* key, int64_t keyLen);
GM_EXPORT int32_t READROWCOL(const char* line, int64_t lineLen, const char* key, int64_t keyLen);
/* ASAME tells whether two texts name the same thing: 1 when they are equal once each has lost
 * its double and single quotes, its tab characters and its leading and trailing blanks, letters
 * compared without case (the ASCII letters a to z and A to Z); 0 otherwise. ASAMECS compares the
 * same forms with case. Empty and blank texts (and null ones) are equal.
 * Window: of each text only the first 1000 characters left after its quotes are deleted take part
 * (tabs and leading blanks among them count); texts that differ only from the 1001st such
 * character on compare equal. The program compares its own names (extensions, keywords, column
 * and curve names, layer paths) with these routines and keeps that window.
 * Examples:
 *     ASAME("\"Depth\"", 7, "  depth  ", 9)              => 1
 *     ASAMECS("\"Depth\"", 7, "  depth  ", 9)            => 0
 *     ASAME("a\tb", 3, "AB", 2)                          => 1
 *     ASAME("", 0, "''", 2)                              => 1
 * Example:
 *     char a[1001], b[1001];
 *     memset(a, 'x', sizeof a);
 *     memcpy(b, a, sizeof b);
 *     b[1000] = 'y';
 *     ASAME(a, 1001, b, 1001)                            => 1
 *     ASAME(a, 1000, b, 1000)                            => 1
 */
GM_EXPORT int32_t ASAME(const char* a, int64_t aLen, const char* b, int64_t bLen);
GM_EXPORT int32_t ASAMECS(const char* a, int64_t aLen, const char* b, int64_t bLen);
/* BLANK: deletes the tab characters from the text in place (the rest moves left, blank-padded
 * to n) and returns 1 when nothing but blanks is left (an empty text too), else 0.
 * Example:
 *     char t[4] = "\t\t ";
 *     BLANK(t, 3)                                          => 1
 *     t                                                    => "   "
 *     char u[5] = "a\tb ";
 *     BLANK(u, 4)                                          => 0
 *     u                                                    => "ab  "
 */
GM_EXPORT int32_t BLANK(char* text, int64_t n);
/* NUMBERLINE: left-adjusts the line in place (blanks only; a tab is not a blank) and returns 1
 * when it is then empty or begins with a digit 0-9, "-" or "." (a row of numbers), else 0.
 * Example:
 *     char a[8] = "  -12.5";
 *     NUMBERLINE(a, 7)                                     => 1
 *     a                                                    => "-12.5  "
 *     char b[9] = "ncols 10";
 *     NUMBERLINE(b, 8)                                     => 0
 */
GM_EXPORT int32_t NUMBERLINE(char* line, int64_t n);
/* POSITIVEINTEGERNUMBER: left-adjusts the text in place and returns 1 when it is not empty and
 * every character up to its last non-blank one is a digit 0-9 ("+4", "4 2" and "" give 0).
 * Example:
 *     char a[6] = " 0042";
 *     POSITIVEINTEGERNUMBER(a, 5)                          => 1
 *     a                                                    => "0042 "
 *     POSITIVEINTEGERNUMBER(NULL, 0)                       => 0
 */
GM_EXPORT int32_t POSITIVEINTEGERNUMBER(char* text, int64_t n);
/* SS256: the text cut after 256 characters, without trailing blanks. Returns its length (256 at
 * most).
 * Example:
 *     char out[300];
 *     SS256("depth  ", 7, out, sizeof out)                  => 5
 *     out                                                  => "depth"
 */
GM_EXPORT int64_t SS256(const char* s, int64_t n, char* out, int64_t cap);
/* REMOVESPACES, REMOVEQUOTES: the text (without trailing blanks) with every blank deleted
 * (REMOVESPACES), or every double quote and apostrophe deleted (REMOVEQUOTES; the result then
 * without trailing blanks). Tabs are kept. Return the result's length.
 * Example:
 *     char out[16];
 *     REMOVESPACES(" a b c ", 7, out, sizeof out)           => 3
 *     out                                                  => "abc"
 *     REMOVEQUOTES("\"it's\"", 6, out, sizeof out)          => 3
 *     out                                                  => "its"
 */
GM_EXPORT int64_t REMOVESPACES(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t REMOVEQUOTES(const char* s, int64_t n, char* out, int64_t cap);
/* ALPHANUMERICONLY: the text (without trailing blanks) with letters A-Z, a-z and digits kept
 * and every other character (blanks, "_", bytes above 127 too) replaced by replacement, or
 * deleted when replacement is '\0'; trailing blanks of the result dropped; "X" when nothing is
 * left. Returns the result's length.
 * CLEANATTRIBUTENAME: letters, digits and "_" kept, every other character deleted; "X" when
 * nothing is left (a blank text too). For names of GIS attributes.
 * Example:
 *     char out[16];
 *     ALPHANUMERICONLY("Max depth (m)", 13, '_', out, sizeof out)  => 13
 *     out                                                  => "Max_depth__m_"
 *     ALPHANUMERICONLY("%%%", 3, '\0', out, sizeof out)     => 1
 *     out                                                  => "X"
 *     CLEANATTRIBUTENAME("Max depth (m)", 13, out, sizeof out)     => 9
 *     out                                                  => "Maxdepthm"
 */
GM_EXPORT int64_t ALPHANUMERICONLY(const char* s, int64_t n, char replacement, char* out, int64_t cap);
GM_EXPORT int64_t CLEANATTRIBUTENAME(const char* s, int64_t n, char* out, int64_t cap);
/* DOUBLEQUOTE: the text (without trailing blanks) with every double quote doubled, for a CSV
 * field; no quotes are put around it. Returns the result's length.
 * Example:
 *     char out[16];
 *     DOUBLEQUOTE("6\" pipe", 7, out, sizeof out)           => 8
 *     out                                                  => "6\"\" pipe"
 */
GM_EXPORT int64_t DOUBLEQUOTE(const char* s, int64_t n, char* out, int64_t cap);
/* UPPERCASE, LOWERCASE: the text (without trailing blanks) with the letters A-Z / a-z converted;
 * every other byte (accented letters, UTF-8 sequences) stays. Return the result's length.
 * Example:
 *     char out[16];
 *     UPPERCASE("Flood", 5, out, sizeof out)               => 5
 *     out                                                  => "FLOOD"
 *     LOWERCASE("DEM_2m.ASC  ", 12, out, sizeof out)        => 10
 *     out                                                  => "dem_2m.asc"
 *     UPPERCASE("Flood", 5, out, 3)                        => 5
 *     memcmp(out, "FLO", 3)                                => 0
 */
GM_EXPORT int64_t UPPERCASE(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t LOWERCASE(const char* s, int64_t n, char* out, int64_t cap);
/* TRIMF: the text without its leading and trailing blanks (a tab is not a blank and stays); a
 * blank text gives an empty result. Returns the result's length.
 * Example:
 *     char out[16];
 *     TRIMF("   x  ", 6, out, sizeof out)                   => 1
 *     out                                                  => "x"
 */
GM_EXPORT int64_t TRIMF(const char* s, int64_t n, char* out, int64_t cap);
/* REPLACE: the text with the first occurrence of searched replaced by replacement. searched is
 * found case-insensitively (A-Z only), both texts taken without trailing blanks; the replacement
 * goes in as given. No occurrence: the text unchanged. A blank searched text is found at the
 * start, so the replacement is put in front. Results without trailing blanks; returns the
 * result's length.
 * Example:
 *     char out[16];
 *     REPLACE("Depth_MAX", 9, "max", 3, "Min", 3, out, sizeof out)  => 9
 *     out                                                  => "Depth_Min"
 */
GM_EXPORT int64_t REPLACE(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                          const char* replacement, int64_t replacementLen, char* out, int64_t cap);
/* REPLACEALL: as REPLACE, repeated until searched no longer occurs in the result; occurrences
 * that a replacement makes with the text around it are replaced too ("a---b" with "--" and "-"
 * gives "a-b"). When replacement holds searched (in any case) the search goes on after each
 * inserted replacement; a blank searched text acts as REPLACE. It always ends.
 * Example:
 *     char out[16];
 *     REPLACEALL("a-b-c", 5, "-", 1, "_", 1, out, sizeof out)      => 5
 *     out                                                  => "a_b_c"
 *     REPLACEALL("a---b", 5, "--", 2, "-", 1, out, sizeof out)     => 3
 *     out                                                  => "a-b"
 *     REPLACEALL("ab", 2, "a", 1, "aa", 2, out, sizeof out)        => 3
 *     out                                                  => "aab"
 */
GM_EXPORT int64_t REPLACEALL(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                             const char* replacement, int64_t replacementLen, char* out, int64_t cap);

/* ---- File names and paths ---------------------------------------------------------------
 * Path texts only; no routine here touches the file system. Both "/" and "\" separate folders
 * (the last of either kind ends the folder part); the extension is the text from the last "."
 * on, when that "." lies after the last separator. Trailing blanks of the path never count.
 * Each routine returns its result's length (0 for an empty result). */

/* FILEEXT, FILEEXTKC: the extension, "." included, in lower case (FILEEXT) or as written
 * (FILEEXTKC); empty when there is none ("C:\run1.2\grid", "dem").
 * FILENAME: the name without folder and extension ("a.b.c" gives "a.b"; a name that begins with
 * "." keeps it when a folder comes before it, "C:\data\.asc" gives ".asc", and is empty alone).
 * FILENAMEEXT: the name with its extension, without folder.
 * FILENAMEPATH: folder and name without extension, the base of output names ("C:\data.2\dem"
 * and ".\dem" stay whole).
 * FILEFOLDERPATH: the folder with its last separator; empty when the path has none.
 * FILENAMENO_: FILENAME cut before its last "_" (the name itself without one; empty when its
 * only "_" is its first character).
 * FILENAMEPATHNO_: FILENAMEPATH cut before the last "_" of the name part (an "_" in a folder is
 * never cut: "C:\my_data\dem.asc" gives "C:\my_data\dem").
 * FILE___EXT: the text of FILENAME from its last "_" on, "_" included, in lower case; empty
 * without one.
 * Example:
 *     const char* p = "C:\\data\\Depth_MAX.ASC";
 *     char out[64];
 *     FILEEXT(p, 21, out, sizeof out)                       => 4
 *     out                                                  => ".asc"
 *     FILEEXTKC(p, 21, out, sizeof out)                     => 4
 *     out                                                  => ".ASC"
 *     FILENAME(p, 21, out, sizeof out)                      => 9
 *     out                                                  => "Depth_MAX"
 *     FILENAMEEXT(p, 21, out, sizeof out)                   => 13
 *     out                                                  => "Depth_MAX.ASC"
 *     FILENAMEPATH(p, 21, out, sizeof out)                  => 17
 *     out                                                  => "C:\\data\\Depth_MAX"
 *     FILEFOLDERPATH(p, 21, out, sizeof out)                => 8
 *     out                                                  => "C:\\data\\"
 *     FILENAMENO_(p, 21, out, sizeof out)                   => 5
 *     out                                                  => "Depth"
 *     FILENAMEPATHNO_(p, 21, out, sizeof out)               => 13
 *     out                                                  => "C:\\data\\Depth"
 *     FILE___EXT(p, 21, out, sizeof out)                    => 4
 *     out                                                  => "_max"
 *     FILENAMEPATH("C:/run1.2/grid", 14, out, sizeof out)   => 14
 *     FILEEXT("archive.tar.gz", 14, out, sizeof out)        => 3
 *     out                                                  => ".gz"
 */
GM_EXPORT int64_t FILEEXT(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILEEXTKC(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAME(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEEXT(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEPATH(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILEFOLDERPATH(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMENO_(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEPATHNO_(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILE___EXT(const char* path, int64_t n, char* out, int64_t cap);
/* CLEANPATH: left-adjusts the path itself in place (blank-padded to n) and gives the path with
 * doubled separators reduced: a "\\" or "//" after the first character loses its second
 * separator, the later of the first "\\" and the first "//" each time, until none is left. A
 * leading pair stays (a network path "\\server\share"), and while it does no later "\\" is
 * reduced (a later "//" still is).
 * Example:
 *     char p[21] = "C:\\data\\\\x//y.asc ";
 *     char out[32];
 *     CLEANPATH(p, 20, out, sizeof out)                     => 15
 *     out                                                  => "C:\\data\\x/y.asc"
 *     char q[14] = "\\\\server\\a\\\\b";
 *     CLEANPATH(q, 13, out, sizeof out)                     => 13
 *     out                                                  => "\\\\server\\a\\\\b"
 */
GM_EXPORT int64_t CLEANPATH(char* path, int64_t n, char* out, int64_t cap);
/* REMOVEDOTDOT: the path, left-adjusted, with its steps resolved: a "\\" from the third
 * character on loses its second backslash; each "\.\" becomes "\"; then each "\..\" removes
 * itself and the folder before it. A folder that is empty, ".", "..", or a drive ("C:") is not
 * removed: "..\..\a\..\b" gives "..\..\b". A path that begins with "\..\" is left with all
 * its "\..\" steps.
 * Only backslash steps are resolved ("/../" stays).
 * Example:
 *     char out[64];
 *     REMOVEDOTDOT("C:\\data\\run\\..\\grids\\.\\dem.asc", 30, out, sizeof out)  => 21
 *     out                                                  => "C:\\data\\grids\\dem.asc"
 *     REMOVEDOTDOT("a\\..\\c", 6, out, sizeof out)           => 1
 *     out                                                  => "c"
 */
GM_EXPORT int64_t REMOVEDOTDOT(const char* path, int64_t n, char* out, int64_t cap);
/* ADDFOLDER: file joined onto folder, both left-adjusted, then REMOVEDOTDOT. A file that holds
 * ":" or "\\" or begins with "/" stands alone (the folder is dropped); otherwise "\" joins them
 * unless the folder ends with "/" or "\". A blank folder gives the file alone; a blank file the
 * folder, or "." when both are blank. A file that begins with one "\" is joined like a relative
 * name.
 * Example:
 *     char out[64];
 *     ADDFOLDER("C:\\data", 7, "grids\\dem.asc", 13, out, sizeof out)      => 21
 *     out                                                  => "C:\\data\\grids\\dem.asc"
 *     ADDFOLDER("C:\\data\\run", 11, "..\\dem.asc", 10, out, sizeof out)  => 15
 *     out                                                  => "C:\\data\\dem.asc"
 *     ADDFOLDER("", 0, "", 0, out, sizeof out)               => 1
 *     out                                                  => "."
 */
GM_EXPORT int64_t ADDFOLDER(const char* folder, int64_t folderLen, const char* file, int64_t fileLen,
                            char* out, int64_t cap);

/* ---- Planar geometry ---------------------------------------------------------------------
 * A point is two arguments x, y; a point list is two arrays of n values (entry p at [p - 1]).
 * The _8 twins take double coordinates; values attached to points (corner values, results)
 * stay float. Out-arguments are pointers (a null pointer is skipped: GEO_SHIFT with a null
 * localX still fills localY, and the other way round); INTERSECTION_POINT leaves *xi, *yi
 * unchanged when the lines are parallel.
 * Regions (INSIDE_POLYGON, INSIDE_POLYGON_8) hold their parts one after another: a part of m
 * corners as m + 2 entries (its corners, then its first and second corner again), and
 * partEnds[k - 1] is the 1-based position of the second-to-last entry of part k (one part may
 * give 1). minX must not exceed the least x of the region. Triangles are arrays of 3. */
/* ANGLE2D: the angle in degrees, 0 to 180, between the direction from point 1 to point 2 and
 * the direction from point 3 to point 4 (each direction's angle from the x axis taken in single
 * precision, their difference folded into 0-180). Returns 0.0 when either direction is vertical
 * or nearly so (|x2 - x1| or |x4 - x3| below 1e-6), whatever the other; a NaN coordinate gives
 * NaN.
 * Example:
 *     ANGLE2D(0, 0, 1, 1, 0, 0, 1, 0)                       => 45.0
 *     ANGLE2D(0, 0, 1, 0, 0, 0, -1, 0)                      => 180.0
 *     ANGLE2D(0, 0, 0, 1, 0, 0, 1, 0)                       => 0.0
 */
GM_EXPORT float ANGLE2D(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4);
/* HYD_PARAM: the wet part of one bed segment of a cross-section from (x1, z1) to (x2, z2) (x
 * the chainage, z the bed level, in one length unit; x2 >= x1 for positive results) under the
 * water level `level`: *area the flow area below the level (unit squared), *width the water
 * surface width, *wetted the wetted length of the bed. All three are 0 when switchValue is not
 * above 0 (NaN too) or both ends are above the level. With one end under water the wet part ends
 * where the level meets the bed. The level is not checked against NaN (NaN in gives NaN or 0).
 * Null outputs are skipped.
 * Example:
 *     float area, width, wetted;
 *     HYD_PARAM(0, 0, 2, 0, 1, 1, &area, &width, &wetted);
 *     area                                                 => 2.0
 *     width                                                => 2.0
 *     HYD_PARAM(0, 0, 2, 2, 1, 1, &area, &width, &wetted);
 *     area                                                 => 0.5
 *     width                                                => 1.0
 *     wetted                                               => 1.41421356
 *     HYD_PARAM(0, 0, 2, 2, 1, 0, &area, &width, &wetted);
 *     area                                                 => 0.0
 */
GM_EXPORT void HYD_PARAM(float x1, float z1, float x2, float z2, float level, float switchValue,
                         float* area, float* width, float* wetted);
/* HYD_PARAM2: HYD_PARAM on the two halves of the segment, split at its midpoint: the first half
 * with switch1 into area1, width1, wetted1, the second with switch2 into area2, width2,
 * wetted2 (note the order of the outputs: both areas, both widths, both wetted lengths).
 * Example:
 *     float a1, a2, w1, w2, l1, l2;
 *     HYD_PARAM2(0, 0, 1, 2, 2, 1, 1, &a1, &a2, &w1, &w2, &l1, &l2);
 *     a1                                                   => 0.5
 *     w1                                                   => 1.0
 *     a2                                                   => 0.0
 *     w2                                                   => 0.0
 */
GM_EXPORT void HYD_PARAM2(float x1, float z1, float switch1, float x2, float z2, float switch2,
                          float level, float* area1, float* area2, float* width1, float* width2,
                          float* wetted1, float* wetted2);
/* DISTANCE, DISTANCE_8: the distance between (x1, y1) and (x2, y2), in single precision
 * (DISTANCE_8 forms the differences in double and rounds each to single first, so far from the
 * origin it keeps what single coordinates would lose). Exactly 0.0 when both |x2 - x1| and
 * |y2 - y1| are below 1e-6. NaN in gives NaN.
 * Example:
 *     DISTANCE(0, 0, 3, 4)                                  => 5.0
 *     DISTANCE(0, 0, 0.0000005f, 0.0000005f)                => 0.0
 *     DISTANCE_8(500000.0, 6000000.0, 500000.1, 6000000.0)  => 0.1
 */
GM_EXPORT float DISTANCE(float x1, float y1, float x2, float y2);
GM_EXPORT float DISTANCE_8(double x1, double y1, double x2, double y2);
/* GEO_SHIFT: points into a local frame turned by angle (radians, anticlockwise from the x axis)
 * about (originX, originY): for i = 0 to n - 1, localX[i] = dx cos(angle) + dy sin(angle) and
 * localY[i] = dy cos(angle) - dx sin(angle), with dx = x[i] - originX, dy = y[i] - originY,
 * worked in double and rounded to single. n below 1 does nothing. localX or localY may be NULL
 * (that output is skipped); x and y must hold n values (NULL ends the process when n > 0).
 * Example:
 *     double x[1] = {13.0}, y[1] = {24.0};
 *     float lx[1], ly[1];
 *     GEO_SHIFT(x, y, 1, 10.0, 20.0, 0.0f, lx, ly);
 *     lx[0]                                                => 3.0
 *     ly[0]                                                => 4.0
 *     GEO_SHIFT(x, y, 1, 10.0, 20.0, 1.5707964f, lx, ly);
 *     lx[0]                                                => 4.0
 *     ly[0]                                                => -3.0
 */
GM_EXPORT void GEO_SHIFT(const double* x, const double* y, int32_t n, double originX,
                         double originY, float angle, float* localX, float* localY);
/* SET_SUB_GRID_AREA gives the window of grid cells that n points span, and their extents.
 *   x, y          n points in the grid's local frame: origin at its lower-left corner, x east,
 *                 y north, in the unit of cellSize.
 *   cellSize      the cells' width and height (a positive number).
 *   nrows, ncols  the grid's rows and columns.
 * Out: *minX, *minY, *maxX, *maxY the least and greatest x and y of the points; the columns
 * *firstCol = max(trunc(minX / cellSize) + 1, 0) and *lastCol = min(trunc(maxX / cellSize) + 1,
 * ncols); the rows likewise from y and nrows. trunc rounds towards zero. Column c spans x from
 * (c - 1) * cellSize to c * cellSize, row r spans y likewise, row 1 at the bottom.
 * Outside the grid the window is not clipped to 1: a point a cell or more west of the grid
 * (x <= -cellSize) gives first column 0, never less; one less than a cell west (-cellSize < x < 0)
 * gives column 1 (trunc rounds towards zero). East of the grid the last column is held at ncols,
 * and the first column may exceed it. South and north give the rows the same way. A window can
 * thus begin at 0 and be empty (first > last): a host indexes from max(first, 1) to last.
 * Values past +-2^30 cells are held there. With n < 1 the extents are 0 and the window is
 * rows 1 to 0 and columns 1 to 0. An x that is NaN (at any point) gives NaN as minX and maxX and
 * columns 1 to 0; a NaN y likewise NaN extents and rows 1 to 0. Points without NaN never give
 * columns 1 to 0 on a grid of 1 column or more (nor rows 1 to 0 on 1 row or more): with n >= 1
 * that pair marks a NaN. Ends: a cellSize that is no positive number; x or y null with n > 0.
 * Example:
 *     float x[2] = {2.5f, 7.5f}, y[2] = {-3.0f, 4.0f};
 *     int32_t r0, c0, r1, c1;
 *     float x0, y0, x1, y1;
 *     SET_SUB_GRID_AREA(x, y, 2, 2.0f, 10, 3, &r0, &c0, &r1, &c1, &x0, &y0, &x1, &y1);
 *     c0                                                 => 2
 *     c1                                                 => 3
 *     r0                                                 => 0
 *     r1                                                 => 3
 *     y0                                                 => -3.0
 *     x1                                                 => 7.5
 * Example:
 *     volatile float zero = 0.0f;
 *     float x[2] = {2.5f, 0.0f}, y[2] = {1.0f, 3.0f};
 *     int32_t r0, c0, r1, c1;
 *     float x0, y0, x1, y1;
 *     x[1] = zero / zero;
 *     SET_SUB_GRID_AREA(x, y, 2, 2.0f, 10, 3, &r0, &c0, &r1, &c1, &x0, &y0, &x1, &y1);
 *     c0                                                 => 1
 *     c1                                                 => 0
 *     x0 != x0                                           => 1
 *     r0                                                 => 1
 *     r1                                                 => 2
 */
GM_EXPORT void SET_SUB_GRID_AREA(const float* x, const float* y, int32_t n, float cellSize,
                                 int32_t nrows, int32_t ncols, int32_t* firstRow,
                                 int32_t* firstCol, int32_t* lastRow, int32_t* lastCol,
                                 float* minX, float* minY, float* maxX, float* maxY);
/* SAME_POINT, SAME_POINT_8: 1 when |x1 - x2| < tolerance and |y1 - y2| < tolerance (both
 * strict: a tolerance of 0 never matches, NaN never matches), else 0.
 * Example:
 *     SAME_POINT(0, 0, 0.05f, 0, 0.1f)                      => 1
 *     SAME_POINT(1, 1, 1, 1, 0)                             => 0
 *     SAME_POINT_8(500000.0, 1.0, 500000.0004, 1.0, 0.001)  => 1
 */
GM_EXPORT int32_t SAME_POINT(float x1, float y1, float x2, float y2, float tolerance);
GM_EXPORT int32_t SAME_POINT_8(double x1, double y1, double x2, double y2, double tolerance);
/* SAME_SIDE, SAME_SIDE_8: whether P (px, py) and Q (qx, qy) lie on the same side of the line
 * through points 1 and 2: the product (d x (P - point 1)) (d x (Q - point 2)) of two cross
 * products, d = point 2 - point 1, in single precision (SAME_SIDE_8 forms the differences in
 * double and rounds each to single). Positive: same side; negative: opposite sides; 0.0: P or Q
 * on the line (or points 1 and 2 equal). Its size is no distance.
 * Example:
 *     SAME_SIDE(0, 0, 1, 0, 0, 1, 1, 2)                     => 2.0
 *     SAME_SIDE(0, 0, 1, 0, 0, 1, 1, -2)                    => -2.0
 *     SAME_SIDE_8(0, 0, 1, 0, 5, 0, 1, 2)                   => 0.0
 */
GM_EXPORT float SAME_SIDE(float x1, float y1, float x2, float y2, float px, float py, float qx,
                          float qy);
GM_EXPORT float SAME_SIDE_8(double x1, double y1, double x2, double y2, double px, double py,
                            double qx, double qy);
/* INTERSECT_POINT: 1 when P (px, py) lies exactly on the infinite line through points 1 and 2
 * (SAME_SIDE(1, 2, P, P) is 0.0; also when points 1 and 2 are equal), whether or not between
 * them; else 0.
 * Example:
 *     INTERSECT_POINT(0, 0, 1, 1, 3, 3)                     => 1
 *     INTERSECT_POINT(0, 0, 1, 1, 3, 2)                     => 0
 */
GM_EXPORT int32_t INTERSECT_POINT(float x1, float y1, float x2, float y2, float px, float py);
/* INTERSECT_LINE, INTERSECT_LINE_8: 1 when segment 1-2 and segment 3-4 meet: each segment's
 * ends are not strictly on one side of the other's line (SAME_SIDE <= 0 both ways). Segments that
 * only touch count, and so do any two collinear segments, overlapping or not. Else 0.
 * Example:
 *     INTERSECT_LINE(0, 0, 2, 0, 1, -1, 1, 1)               => 1
 *     INTERSECT_LINE(0, 0, 1, 0, 2, 0, 3, 0)                => 1
 *     INTERSECT_LINE_8(0, 0, 1, 0, 0, 1, 1, 1)              => 0
 */
GM_EXPORT int32_t INTERSECT_LINE(float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4);
GM_EXPORT int32_t INTERSECT_LINE_8(double x1, double y1, double x2, double y2, double x3,
                                   double y3, double x4, double y4);
/* INTERSECT_LINE_V2, INTERSECT_LINE_V2_8: where the line through 1 and 2 crosses the line through
 * 3 and 4, as a code; ua and ub are the crossing's positions along segment 1-2 and segment 3-4
 * (0 at the first end, 1 at the second):
 *   -1  parallel and the same line;   0  parallel and distinct;
 *    3  inside both segments (0 < ua <= 1 and 0 < ub <= 1);
 *    1  inside segment 1-2 only;   2  inside segment 3-4 only;   4  outside both.
 * A crossing exactly at a segment's first end is outside it, at its second end inside. Worked in
 * the routine's precision (float, or double for _8). NaN coordinates give 4.
 * Example:
 *     INTERSECT_LINE_V2(0, 0, 2, 0, 1, -1, 1, 1)            => 3
 *     INTERSECT_LINE_V2(0, 0, 2, 0, 0, -1, 0, 1)            => 2
 *     INTERSECT_LINE_V2(0, 0, 2, 0, 2, -1, 2, 1)            => 3
 *     INTERSECT_LINE_V2(0, 0, 2, 0, 3, -1, 3, 1)            => 2
 *     INTERSECT_LINE_V2_8(0, 0, 1, 1, 2, 0, 3, 1)           => 0
 *     INTERSECT_LINE_V2_8(0, 0, 1, 1, 2, 2, 3, 3)           => -1
 *     INTERSECT_LINE_V2_8(0, 0, 1, 0, 5, 1, 5, 2)           => 4
 */
GM_EXPORT int32_t INTERSECT_LINE_V2(float x1, float y1, float x2, float y2, float x3, float y3,
                                    float x4, float y4);
GM_EXPORT int32_t INTERSECT_LINE_V2_8(double x1, double y1, double x2, double y2, double x3,
                                      double y3, double x4, double y4);
/* INTERSECTION_POINT, INTERSECTION_POINT_8: the point (*xi, *yi) where the line through points 1
 * and 2 meets the line through points 3 and 4 (lines, not segments: the point may lie beyond
 * their ends); returns 1. Two vertical lines, or two of exactly equal slope (the same line too),
 * give 0 and leave *xi, *yi unchanged. Worked in slope form in the routine's precision. xi or yi
 * may be NULL.
 * Example:
 *     double xi = -1.0, yi = -1.0;
 *     INTERSECTION_POINT_8(0, 0, 2, 2, 0, 2, 2, 0, &xi, &yi)  => 1
 *     xi                                                   => 1.0
 *     yi                                                   => 1.0
 *     INTERSECTION_POINT_8(0, 0, 1, 1, 0, 1, 1, 2, &xi, &yi)  => 0
 *     xi                                                   => 1.0
 *     float fx = 0.0f, fy = 0.0f;
 *     INTERSECTION_POINT(0, 0, 0, 1, 1, 5, 3, 7, &fx, &fy)  => 1
 *     fy                                                   => 4.0
 */
GM_EXPORT int32_t INTERSECTION_POINT(float x1, float y1, float x2, float y2, float x3, float y3,
                                     float x4, float y4, float* xi, float* yi);
GM_EXPORT int32_t INTERSECTION_POINT_8(double x1, double y1, double x2, double y2, double x3,
                                       double y3, double x4, double y4, double* xi, double* yi);
/* INSIDE_POLYGON tells whether the point (x, y) lies inside a region: 1 when the horizontal ray
 * from (minX - 10, y) to the point crosses the sides of all its parts an odd number of times, else
 * 0 (so a point in a hole, inside two rings, is outside). A point on a side that is not horizontal
 * counts that side as crossed: on a left side it is inside, on a right side outside. minX must not
 * exceed the least x of the region (sides west of minX - 10 are never crossed). INSIDE_POLYGON
 * works in float, INSIDE_POLYGON_8 in double; neither keeps anything between calls.
 * Layout read: the n entries of xs and ys hold the parts one after another, and partEnds holds
 * nParts 1-based positions. Part 1 begins at entry 1; part k ends at entry partEnds[k - 1] + 1
 * and the next part begins right after it. The layout meant is the m + 2 one of the block above
 * (a part of m corners as its corners, then its first and second corner again, its part end the
 * position of its second-to-last entry): its m sides are those from its second entry to its last.
 * A part whose two last entries do not repeat its two first (a ring closed by its first corner
 * alone, m + 1 entries, or not closed, m entries) is read side by side from its first entry and
 * closed from its last entry back to its first, so it keeps all its sides too. A part end outside
 * the part's own second to the region's second-to-last entry (1, for instance, or 0, or n) makes
 * that part run to entry n; nParts 0 or less reads all n entries as one part. A part needs 3
 * entries; 1 or 2 entries left after the last part are not read.
 * Part ends are not checked short of the listed end: ends given 0-based, or as each part's last
 * entry, are read as above all the same and cut the parts elsewhere, and the answers may be wrong
 * without a word. The process ends (list at the head) only when the last of the nParts parts ends
 * while 3 or more entries follow it; xs, ys null (n > 0) or partEnds null (nParts > 0) end it too.
 * Example:
 *     double x[12] = {0, 4, 4, 0, 0, 4, 1, 3, 3, 1, 1, 3};
 *     double y[12] = {0, 0, 4, 4, 0, 0, 1, 1, 3, 3, 1, 1};
 *     int32_t ends[2] = {5, 11};
 *     INSIDE_POLYGON_8(0.5, 2.0, x, y, 12, 0.0, ends, 2)  => 1
 *     INSIDE_POLYGON_8(2.0, 2.0, x, y, 12, 0.0, ends, 2)  => 0
 *     INSIDE_POLYGON_8(5.0, 2.0, x, y, 12, 0.0, ends, 2)  => 0
 *     INSIDE_POLYGON_8(0.0, 2.0, x, y, 6, 0.0, ends, 1)   => 1
 *     INSIDE_POLYGON_8(4.0, 2.0, x, y, 6, 0.0, ends, 1)   => 0
 * Example:
 *     float x[5] = {0, 4, 4, 0, 0}, y[5] = {0, 0, 4, 4, 0};
 *     int32_t ends[1] = {1};
 *     INSIDE_POLYGON(2.0f, 2.0f, x, y, 5, 0.0f, ends, 1)  => 1
 *     INSIDE_POLYGON(2.0f, 5.0f, x, y, 5, 0.0f, ends, 1)  => 0
 */
GM_EXPORT int32_t INSIDE_POLYGON(float x, float y, const float* xs, const float* ys, int32_t n,
                                 float minX, const int32_t* partEnds, int32_t nParts);
GM_EXPORT int32_t INSIDE_POLYGON_8(double x, double y, const double* xs, const double* ys,
                                   int32_t n, double minX, const int32_t* partEnds,
                                   int32_t nParts);
/* INTERPOLATE_TRIANGLE, INTERPOLATE_TRIANGLE_8: a value at P (x, y) from the values tz[0..2] at
 * the corners (tx[k], ty[k]) of a triangle, drawn from the third corner: Q is where the line
 * from corner 3 through P meets the line through corners 1 and 2; the value at Q is interpolated
 * along corners 1-2 by distance, then the value at P along corner 3-Q. Returns 1 and the value in
 * *value; 0 and *value = -99999.0 when the line from corner 3 through P is parallel to corners
 * 1-2 (no Q). P is not checked to lie inside: outside it the value is extrapolated. Distances
 * come from DISTANCE / DISTANCE_8 (single); when corners 1 and 2, or corner 3 and Q, are closer
 * than 1e-6 the halfway value is taken. tx, ty, tz must each hold 3 values (NULL ends the
 * process); value may be NULL.
 * Example:
 *     float tx[3] = {0, 2, 1}, ty[3] = {0, 0, 2}, tz[3] = {0, 2, 4}, v = 0.0f;
 *     INTERPOLATE_TRIANGLE(1, 1, tx, ty, tz, &v)            => 1
 *     v                                                    => 2.5
 *     INTERPOLATE_TRIANGLE(1, 2, tx, ty, tz, &v)            => 1
 *     v                                                    => 4.0
 *     INTERPOLATE_TRIANGLE(0, 2, tx, ty, tz, &v)            => 0
 *     v                                                    => -99999.0
 *     double dx[3] = {0, 2, 1}, dy[3] = {0, 0, 2};
 *     INTERPOLATE_TRIANGLE_8(1.0, 0.0, dx, dy, tz, &v)      => 1
 *     v                                                    => 1.0
 */
GM_EXPORT int32_t INTERPOLATE_TRIANGLE(float x, float y, const float* tx, const float* ty,
                                       const float* tz, float* value);
GM_EXPORT int32_t INTERPOLATE_TRIANGLE_8(double x, double y, const double* tx, const double* ty,
                                         const float* tz, float* value);
/* INTERPOLATE_TRIANGLE_NO_CHECKS: the interpolation of INTERPOLATE_TRIANGLE without its parallel
 * test, with plain distances (no 1e-6 zero rule), always writing *value: where the line from
 * corner 3 through P is parallel to corners 1-2 (or does not give a finite Q), Q is taken as
 * corner 1. For points inside the triangle it agrees with INTERPOLATE_TRIANGLE.
 * Example:
 *     float tx[3] = {0, 2, 1}, ty[3] = {0, 0, 2}, tz[3] = {0, 2, 4}, v = 0.0f;
 *     INTERPOLATE_TRIANGLE_NO_CHECKS(1, 1, tx, ty, tz, &v);
 *     v                                                    => 2.5
 */
GM_EXPORT void INTERPOLATE_TRIANGLE_NO_CHECKS(float x, float y, const float* tx, const float* ty,
                                              const float* tz, float* value);
/* INTERPOLATE_ELEMENT_8: a value at (x, y) in a mesh element of n = 3 or 4 nodes (node k at
 * nodeX[k], nodeY[k], value nodeValues[k]). Three nodes: when the point is inside the triangle
 * (INSIDE_POLYGON_8 on nodes 1, 2, 3, 1, 2 with part end 4 and minX, which must not exceed the
 * least node x), returns 1 and the value of INTERPOLATE_TRIANGLE_8 (node 3 the apex); outside,
 * 0 and *value unchanged. Four nodes: each of the four triangles made of three of the nodes (in
 * their order) that holds the point gives a value, and their mean is the result (1); no such
 * triangle: 0 and *value = -99999.0. Any other n: 0, *value unchanged. nodeX, nodeY and
 * nodeValues must hold n values (NULL ends the process when n is 3 or 4); value may be NULL.
 * Example:
 *     double nx[4] = {0, 1, 1, 0}, ny[4] = {0, 0, 1, 1};
 *     float nz[4] = {0, 1, 2, 3}, v = 0.0f;
 *     INTERPOLATE_ELEMENT_8(0.25, 0.5, nx, ny, nz, 4, 0.0, &v)  => 1
 *     v                                                    => 1.5
 *     INTERPOLATE_ELEMENT_8(1.5, 0.5, nx, ny, nz, 4, 0.0, &v)   => 0
 *     v                                                    => -99999.0
 */
GM_EXPORT int32_t INTERPOLATE_ELEMENT_8(double x, double y, const double* nodeX,
                                        const double* nodeY, const float* nodeValues, int32_t n,
                                        double minX, float* value);
/* VECTOR_MAGNITUDE: the length of the vector (u, v), in single precision; exactly 0.0 when both
 * |u| and |v| are at most 1e-6.
 * Example:
 *     VECTOR_MAGNITUDE(3, -4)                               => 5.0
 *     VECTOR_MAGNITUDE(0.000001f, 0)                        => 0.0
 */
GM_EXPORT float VECTOR_MAGNITUDE(float u, float v);
/* CIRCLE_WIDTH: the water surface width of a circular conduit of radius r at depth d (one length
 * unit): 2 sqrt(r^2 - (r - d)^2); 0.0 when the conduit is full or nearly (d > 2r - 1e-5) or
 * nearly dry (d < 1e-5).
 * Example:
 *     CIRCLE_WIDTH(1, 1)                                    => 2.0
 *     CIRCLE_WIDTH(1, 2)                                    => 0.0
 *     CIRCLE_WIDTH(5, 1)                                    => 6.0
 */
GM_EXPORT float CIRCLE_WIDTH(float r, float d);

/* ---- Numbers as text, text to numbers --------------------------------------------------
 * A number comes in as its C type and its text goes out into (out, cap), left-adjusted, without
 * blanks (20 asterisks when it needs more than 20 characters). The delimiter of
 * NUMBEROFSUBSTRINGS and SUBSTRING is used with its full given length. CHECKINT, CHECKINT4 and
 * CHECKINT8 write *value (value may be NULL) only when they return 1. */
/* AINTEGER, AINTEGER8: n in decimal digits, "-" before a negative value, no leading zeros. Every
 * value fits (the least 64-bit value takes exactly 20 characters). Return the text's length.
 * AINTEGERPREC0, AINTEGER8PREC0: the same, with leading zeros up to digits digits when n is 0 or
 * more (a longer number is not cut); a negative n is never padded. digits is taken within 1 to
 * 20 (below 1 as 1, above 20 as 20).
 * Example:
 *     char out[24];
 *     AINTEGER(-120, out, sizeof out)                       => 4
 *     out                                                  => "-120"
 *     AINTEGER8(INT64_MIN, out, sizeof out)                 => 20
 *     out                                                  => "-9223372036854775808"
 *     AINTEGERPREC0(5, 3, out, sizeof out)                  => 3
 *     out                                                  => "005"
 *     AINTEGERPREC0(-5, 3, out, sizeof out)                 => 2
 *     out                                                  => "-5"
 *     AINTEGER8PREC0(123456, 3, out, sizeof out)            => 6
 *     out                                                  => "123456"
 */
GM_EXPORT int64_t AINTEGER(int32_t n, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGER8(int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGERPREC0(int32_t n, int32_t digits, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGER8PREC0(int64_t n, int32_t digits, char* out, int64_t cap);
/* AREAL, AREAL8: x in fixed-point form with as many decimals as its magnitude leaves room for,
 * then trailing zeros removed; the decimal point always stays ("10.", "0."). Decimals by |x|:
 *   AREAL  (float):  below 0.01: 6, below 0.1: 5, below 1: 4, below 10: 3, below 100: 2,
 *                    below 1000: 1, else 0.
 *   AREAL8 (double): below 1: 10, and one fewer for each power of ten up to below 1e9: 1, else 0.
 * Rounding is to nearest (ties as the C library's printf); it may carry into the whole part
 * (AREAL(999.96) is "1000."). A value that needs more than 20 characters gives 20 asterisks.
 * NaN gives "NaN", infinities "Inf" and "-Inf". Return the text's length.
 * AREALD, AREALD8: x with exactly d decimals, no zeros removed; d = 0 ends with the decimal point
 * ("12."); d below 0 counts as 0. Also 20 asterisks when the text needs more than 20
 * characters (a large d too). A negative value rounding to zero keeps its sign ("-0.0").
 * Example:
 *     char out[24];
 *     AREAL(12.5f, out, sizeof out)                         => 4
 *     out                                                  => "12.5"
 *     AREAL(1234.56f, out, sizeof out)                      => 5
 *     out                                                  => "1235."
 *     AREAL(0.003f, out, sizeof out)                        => 5
 *     out                                                  => "0.003"
 *     AREAL8(312345.5, out, sizeof out)                     => 8
 *     out                                                  => "312345.5"
 *     AREAL8(0.1f, out, sizeof out)                         => 12
 *     out                                                  => "0.1000000015"
 *     AREAL8(1e19, out, sizeof out)                         => 20
 *     out                                                  => "********************"
 *     AREALD(-9999.0f, 1, out, sizeof out)                  => 7
 *     out                                                  => "-9999.0"
 *     AREALD8(1234.4, 0, out, sizeof out)                   => 5
 *     out                                                  => "1234."
 *     AREALD8(2.5, 3, out, sizeof out)                      => 5
 *     out                                                  => "2.500"
 */
GM_EXPORT int64_t AREAL(float x, char* out, int64_t cap);
GM_EXPORT int64_t AREAL8(double x, char* out, int64_t cap);
GM_EXPORT int64_t AREALD(float x, int32_t d, char* out, int64_t cap);
GM_EXPORT int64_t AREALD8(double x, int32_t d, char* out, int64_t cap);
/* NUMBEROFSUBSTRINGS: the number of pieces of text that delimiter separates: one more than the
 * number of its occurrences (counted from the text's start, each search going on from the second
 * character of the previous occurrence); 0 for a blank text, 1 for an empty delimiter. Trailing
 * blanks of the text never count, so a blank delimiter finds none there.
 * SUBSTRING: piece n (from 1) of the text, left-adjusted and without trailing blanks; an empty
 * piece, n below 1 and n beyond the last piece give an empty result. With an empty delimiter
 * piece 1 is the whole text. Returns the piece's length.
 * Example:
 *     char out[16];
 *     NUMBEROFSUBSTRINGS("a,b,,c", 6, ",", 1)               => 4
 *     SUBSTRING("a, b,,c", 7, ",", 1, 2, out, sizeof out)    => 1
 *     out                                                  => "b"
 *     SUBSTRING("a, b,,c", 7, ",", 1, 3, out, sizeof out)    => 0
 *     out                                                  => ""
 *     SUBSTRING("a, b,,c", 7, ",", 1, 5, out, sizeof out)    => 0
 *     NUMBEROFSUBSTRINGS("   ", 3, ",", 1)                  => 0
 */
GM_EXPORT int32_t NUMBEROFSUBSTRINGS(const char* text, int64_t textLen, const char* delimiter,
                                     int64_t delimiterLen);
GM_EXPORT int64_t SUBSTRING(const char* text, int64_t textLen, const char* delimiter, int64_t delimiterLen,
                            int32_t n, char* out, int64_t cap);
/* NUMBEROFNUMBERS: the number of numbers in a line, read as a row of a grid file: a run of the
 * characters 0-9 - . e E is one number; blanks, tabs and commas separate them; an empty field
 * between two commas counts as a number; "!" or "#" ends the line (a comment). At any other
 * character the count so far is returned negated (so -0 = 0 when it comes first). A blank line
 * gives 0.
 * Example:
 *     NUMBEROFNUMBERS("1 2 3", 5)                            => 3
 *     NUMBEROFNUMBERS("1,,2 ! note", 11)                     => 3
 *     NUMBEROFNUMBERS("1 2 x", 5)                            => -2
 *     NUMBEROFNUMBERS("1.5e3", 5)                            => 1
 */
GM_EXPORT int32_t NUMBEROFNUMBERS(const char* line, int64_t n);
/* NUMBEROFDAYS: a day number from a date written YYYYMMDD (year in characters 1-4, month 5-6,
 * day 7-8; blanks in a field are ignored and a blank or missing field reads 0; a sign is
 * allowed): (year - 2000) * 365 + the days of the months before + day. Every year has 365 days
 * (no leap days); a February day above 28 counts as 28; the day is not checked otherwise.
 * Returns -1 when a field is no integer or the month is outside 1 to 12.
 * Example:
 *     NUMBEROFDAYS("20000101", 8)                           => 1
 *     NUMBEROFDAYS("20010301", 8)                           => 425
 *     NUMBEROFDAYS("20200230", 8)                           => 7359
 *     NUMBEROFDAYS("19991231", 8)                           => 0
 *     NUMBEROFDAYS("2020022X", 8)                           => -1
 */
GM_EXPORT int32_t NUMBEROFDAYS(const char* date, int64_t n);
/* CHECKINT, CHECKINT4 (the same routine), CHECKINT8: 1 when the first item of the text (items
 * separated by blanks or commas) reads as an integer of 32 bits (CHECKINT, CHECKINT4) or 64 bits
 * (CHECKINT8), and *value is then that integer; 0 for a blank text, an item that is no integer
 * ("12.5", "x") or one out of range, and *value is then left unchanged. value may be NULL.
 * Example:
 *     int32_t v = -1;
 *     int64_t w = -1;
 *     CHECKINT(" 12 apples", 10, &v)                        => 1
 *     v                                                    => 12
 *     CHECKINT("12.5", 4, &v)                               => 0
 *     CHECKINT4("2147483648", 10, &v)                       => 0
 *     v                                                    => 12
 *     CHECKINT8("2147483648", 10, &w)                       => 1
 *     w                                                    => 2147483648
 */
GM_EXPORT int32_t CHECKINT(const char* text, int64_t n, int32_t* value);
GM_EXPORT int32_t CHECKINT4(const char* text, int64_t n, int32_t* value);
GM_EXPORT int32_t CHECKINT8(const char* text, int64_t n, int64_t* value);

/* ---- File units and the fatal exit ---------------------------------------------------------
 * LENSL takes the caller's text of n bytes and returns its length without trailing blanks and
 * NUL characters; when that is above 0 and below n, a NUL is put right after the last significant
 * character (an all-blank text is left unchanged).
 * EXITS closes every open file unit, pauses with "Press Enter to Close" (returning at the end of
 * standard input) and ends the process with status 1; it does not return. */
/* LENSL: the length of the text of n bytes without its trailing blanks and NUL characters (0
 * for a blank, empty or null text). When that length is above 0 and below n, a NUL is put right
 * after the last significant character, so the text can then be read as a C string; nothing else
 * changes.
 * Example:
 *     char t[9] = "ab  \0\0  ";
 *     LENSL(t, 8)                                          => 2
 *     t                                                    => "ab"
 *     LENSL(NULL, 0)                                       => 0
 */
GM_EXPORT int32_t LENSL(char* text, int64_t n);
/* EXITS: the program's fatal exit: closes every open file unit, writes an empty line and "Press
 * Enter to Close", waits for a line on standard input (or its end), then ends the process with
 * status 1. It never returns. Example, in prose (it ends the process): a host run with standard input closed that
 * calls EXITS() prints "Press Enter to Close" and its process ends at once with status 1.
 */
GM_EXPORT void EXITS(void) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif /* GRIDMORPH_GRIDMORPH_H */
