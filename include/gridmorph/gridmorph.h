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
 * The layout is fixed (offsets in bytes in the comments; 70100 bytes in all). */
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
