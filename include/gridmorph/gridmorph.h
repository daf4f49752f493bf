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

GM_EXPORT void DMESSAGE(int32_t blankLines);
GM_EXPORT void DMESSAGEXY(int32_t blankLines, double x, double y);
GM_EXPORT void DMESSAGECLEAR(void);
GM_EXPORT void DMESSAGERESETCOUNTERS(void);
GM_EXPORT void DLINE(int32_t unit);

/* READLINE and COMMENTLINE change the line in place: it is passed as (char* line, int64_t cap),
 * read up to cap bytes (trailing blanks and a NUL end it) and written back blank-padded to cap.
 * CHECKLINE searches the separator with all separatorLen bytes, blanks included ("==" is two). */
GM_EXPORT int32_t READLINE(int32_t unit, char* line, int64_t cap);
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

GM_EXPORT int32_t CSVCOLUMN(const char* line, int64_t lineLen, const char* name, int64_t nameLen,
                            int32_t defaultColumn);
GM_EXPORT int32_t CSVVALUE(const char* line, int64_t lineLen, int32_t n, float* value);
GM_EXPORT int64_t EXTRACTSTRING(const char* line, int64_t lineLen, const char* lowerLine,
                                int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                int32_t column, char* out, int64_t cap);
GM_EXPORT int64_t EXTRACTSTRINGREM(const char* line, int64_t lineLen, const char* lowerLine,
                                   int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                   int32_t column, char* out, int64_t cap);
GM_EXPORT int32_t EXTRACTINTEGER(const char* line, int64_t lineLen, const char* lowerLine,
                                 int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                 int32_t column, int32_t defaultValue);
GM_EXPORT float EXTRACTREAL(const char* line, int64_t lineLen, const char* lowerLine,
                            int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                            int32_t column, float defaultValue);

/* ---- Text tests, keywords and text editing -----------------------------------------------
 * Texts changed in place (BLANK, NUMBERLINE, POSITIVEINTEGERNUMBER, the path of CLEANPATH) are
 * passed as (char* text, int64_t n): read up to n bytes (trailing blanks and a NUL end it) and
 * written back blank-padded to n. ALPHANUMERICONLY takes its replacement as one char; '\0'
 * deletes. FLAGEXISTSRET writes the rest of the line into (rest, restCap) and its full length to
 * *restLen (restLen may be NULL). A result buffer must not overlap the inputs. */
GM_EXPORT int32_t FLAGEXISTS(const char* line, int64_t lineLen, const char* flag, int64_t flagLen);
GM_EXPORT int32_t FLAGEXISTSRET(const char* line, int64_t lineLen, const char* flag, int64_t flagLen,
                                char* rest, int64_t restCap, int64_t* restLen);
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
GM_EXPORT int32_t BLANK(char* text, int64_t n);
GM_EXPORT int32_t NUMBERLINE(char* line, int64_t n);
GM_EXPORT int32_t POSITIVEINTEGERNUMBER(char* text, int64_t n);
GM_EXPORT int64_t SS256(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t REMOVESPACES(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t REMOVEQUOTES(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t ALPHANUMERICONLY(const char* s, int64_t n, char replacement, char* out, int64_t cap);
GM_EXPORT int64_t CLEANATTRIBUTENAME(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t DOUBLEQUOTE(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t UPPERCASE(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t LOWERCASE(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t TRIMF(const char* s, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t REPLACE(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                          const char* replacement, int64_t replacementLen, char* out, int64_t cap);
GM_EXPORT int64_t REPLACEALL(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                             const char* replacement, int64_t replacementLen, char* out, int64_t cap);

/* ---- File names and paths ---------------------------------------------------------------
 * Path texts only; no routine here touches the file system. */
GM_EXPORT int64_t FILEEXT(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILEEXTKC(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAME(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEEXT(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEPATH(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILEFOLDERPATH(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMENO_(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILENAMEPATHNO_(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t FILE___EXT(const char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t CLEANPATH(char* path, int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t REMOVEDOTDOT(const char* path, int64_t n, char* out, int64_t cap);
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
GM_EXPORT float ANGLE2D(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4);
GM_EXPORT void HYD_PARAM(float x1, float z1, float x2, float z2, float level, float switchValue,
                         float* area, float* width, float* wetted);
GM_EXPORT void HYD_PARAM2(float x1, float z1, float switch1, float x2, float z2, float switch2,
                          float level, float* area1, float* area2, float* width1, float* width2,
                          float* wetted1, float* wetted2);
GM_EXPORT float DISTANCE(float x1, float y1, float x2, float y2);
GM_EXPORT float DISTANCE_8(double x1, double y1, double x2, double y2);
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
GM_EXPORT int32_t SAME_POINT(float x1, float y1, float x2, float y2, float tolerance);
GM_EXPORT int32_t SAME_POINT_8(double x1, double y1, double x2, double y2, double tolerance);
GM_EXPORT float SAME_SIDE(float x1, float y1, float x2, float y2, float px, float py, float qx,
                          float qy);
GM_EXPORT float SAME_SIDE_8(double x1, double y1, double x2, double y2, double px, double py,
                            double qx, double qy);
GM_EXPORT int32_t INTERSECT_POINT(float x1, float y1, float x2, float y2, float px, float py);
GM_EXPORT int32_t INTERSECT_LINE(float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4);
GM_EXPORT int32_t INTERSECT_LINE_8(double x1, double y1, double x2, double y2, double x3,
                                   double y3, double x4, double y4);
GM_EXPORT int32_t INTERSECT_LINE_V2(float x1, float y1, float x2, float y2, float x3, float y3,
                                    float x4, float y4);
GM_EXPORT int32_t INTERSECT_LINE_V2_8(double x1, double y1, double x2, double y2, double x3,
                                      double y3, double x4, double y4);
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
GM_EXPORT int32_t INTERPOLATE_TRIANGLE(float x, float y, const float* tx, const float* ty,
                                       const float* tz, float* value);
GM_EXPORT int32_t INTERPOLATE_TRIANGLE_8(double x, double y, const double* tx, const double* ty,
                                         const float* tz, float* value);
GM_EXPORT void INTERPOLATE_TRIANGLE_NO_CHECKS(float x, float y, const float* tx, const float* ty,
                                              const float* tz, float* value);
GM_EXPORT int32_t INTERPOLATE_ELEMENT_8(double x, double y, const double* nodeX,
                                        const double* nodeY, const float* nodeValues, int32_t n,
                                        double minX, float* value);
GM_EXPORT float VECTOR_MAGNITUDE(float u, float v);
GM_EXPORT float CIRCLE_WIDTH(float r, float d);

/* ---- Numbers as text, text to numbers --------------------------------------------------
 * A number comes in as its C type and its text goes out into (out, cap), left-adjusted, without
 * blanks (20 asterisks when it needs more than 20 characters). The delimiter of
 * NUMBEROFSUBSTRINGS and SUBSTRING is used with its full given length. CHECKINT, CHECKINT4 and
 * CHECKINT8 write *value (value may be NULL) only when they return 1. */
GM_EXPORT int64_t AINTEGER(int32_t n, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGER8(int64_t n, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGERPREC0(int32_t n, int32_t digits, char* out, int64_t cap);
GM_EXPORT int64_t AINTEGER8PREC0(int64_t n, int32_t digits, char* out, int64_t cap);
GM_EXPORT int64_t AREAL(float x, char* out, int64_t cap);
GM_EXPORT int64_t AREAL8(double x, char* out, int64_t cap);
GM_EXPORT int64_t AREALD(float x, int32_t d, char* out, int64_t cap);
GM_EXPORT int64_t AREALD8(double x, int32_t d, char* out, int64_t cap);
GM_EXPORT int32_t NUMBEROFSUBSTRINGS(const char* text, int64_t textLen, const char* delimiter,
                                     int64_t delimiterLen);
GM_EXPORT int64_t SUBSTRING(const char* text, int64_t textLen, const char* delimiter, int64_t delimiterLen,
                            int32_t n, char* out, int64_t cap);
GM_EXPORT int32_t NUMBEROFNUMBERS(const char* line, int64_t n);
GM_EXPORT int32_t NUMBEROFDAYS(const char* date, int64_t n);
GM_EXPORT int32_t CHECKINT(const char* text, int64_t n, int32_t* value);
GM_EXPORT int32_t CHECKINT4(const char* text, int64_t n, int32_t* value);
GM_EXPORT int32_t CHECKINT8(const char* text, int64_t n, int64_t* value);

/* ---- File units and the fatal exit ---------------------------------------------------------
 * LENSL takes the caller's text of n bytes and returns its length without trailing blanks and
 * NUL characters; when that is above 0 and below n, a NUL is put right after the last significant
 * character (an all-blank text is left unchanged).
 * EXITS closes every open file unit, pauses with "Press Enter to Close" (returning at the end of
 * standard input) and ends the process with status 1; it does not return. */
GM_EXPORT int32_t LENSL(char* text, int64_t n);
GM_EXPORT void EXITS(void) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif /* GRIDMORPH_GRIDMORPH_H */
