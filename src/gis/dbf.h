// The attribute table of a shapefile layer: the .dbf file in dBASE III form, converted to and
// from the comma-separated data lines through which the rest of the program handles attributes.
//
// Each layer slot has three DbfHeader entries, one per shapefile set (1 "P", 2 "L", 3 "R"); an
// input layer uses set 1. The .dbf is opened by OpenshpFile (shp.h) and finished by gisWriteEoF.
//
// Reading honours the header: records start at the header length and follow one another at the
// header's record length. A header whose counts and lengths do not agree with each other or with
// the size of the file ends the run with a clear error.
//
// Writing: a data line is split into one value per field by the free-form rules (values
// separated by commas or blanks; texts in double quotes or apostrophes may hold blanks, commas
// and slashes). A field that gets no value (nothing between two commas, a slash, or a line that
// ends early) is written blank. Character fields take the text left-aligned (cut to the field's
// width in bytes between two characters of the layer's set, then padded with blanks); numeric
// fields take the caller's text right-aligned, unchanged when it is a plain decimal that fits (an
// exponent form or a longer text is written with the field's decimals by the shared fixed
// formatter). A value that is no number ("NA") is written as text, cut to the field, with a
// warning the first time a field gets one; a number whose digits before the point do not fit its
// field ends the run with a clear error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"
#include "gis/layers.h"

namespace gm::gis {

inline constexpr int kMaxDbfFields = 128;  // fields of a .dbf, read or written

// The table of one shapefile set. Field i (1-based) at fieldLength[i-1] and so on.
struct DbfHeader {
    int dbfUnit = 0;                 // unit of the .dbf; 0 when not open
    int nRecords = 0;                // input: the header's record count; output: the count of the new header
    int nRecordsDone = 0;            // live records read (input) or records written (output) so far
    int nFields = 0;                 // 1..128 once a header was read or written
    int dbfTotLen = 0;               // sum of the field lengths: the record length less its deletion flag
    std::vector<int> fieldLength;    // 1..255
    std::vector<int> fieldDecimals;  // decimal count of each field
    std::vector<std::string> fieldName;        // up to 10 characters (11 bytes in the file)
    std::vector<std::string> fieldNameAsRead;  // input: each name as the file holds it, for messages
    std::vector<std::string> fieldType;        // one letter: "C", "N" on output; as read on input

    // Layout of an input file, from its header.
    int headerLength = 0;              // bytes before the first record
    int recordLength = 0;              // bytes of one record, deletion flag included
    unsigned char languageDriver = 0;  // byte 29: the character set of the text (0: none said)
    int nextRecord = 1;                // physical record (1-based, deleted ones counted) read next
    std::string recordBytes;           // work space of the record being read

    // Output: numeric fields that have had a text written into them (warned once each).
    mutable std::vector<bool> textWarned;
    // Output: the character set of the text written, in which a text is cut to its field between
    // two characters.
    core::LayerCharset charset;
};

// The entry of a layer slot and shapefile set (1..3).
DbfHeader& dbfHeader(int gisID, int set = 1);
// The slot's three entries back to their initial values (every count 0, no fields).
void resetDbfHeaders(int gisID);
// Every slot's entries back to their initial values.
void resetAllDbfHeaders();

// Reads the header and field descriptors of an input .dbf (from its start) and lists the fields
// on the console. Nothing happens when dbfUnit < 1.
void dbfReadHeader(DbfHeader& dbf);

// Reads the next live record (passing over deleted ones) as a comma-separated data line:
// character fields in double quotes (inner quotes doubled), other fields as their text without
// trailing blanks. A number field of blanks or asterisks ("*...", a NULL as GDAL, QGIS and
// ArcGIS write it) gives an empty value, nothing between its commas, as an empty MID cell does.
// At the end-of-file byte the end flag is set (with WARNING 0405 when fewer records than the
// header's count were found).
void dbfReadRecord(DbfHeader& dbf, bool& endFlag, std::string& line);

// Whether physical record `index` (1-based) of an input .dbf is marked deleted ("*"). False
// for an index beyond the header's record count.
bool dbfRecordDeleted(DbfHeader& dbf, int index);

// Fills the entry from the attribute definition and writes the header of an output .dbf.
// Type words (upper-cased, by their start): CHAR -> C of the attribute's width; LOGICAL -> C 1;
// FLOAT -> N 16 with 5 decimals; INTEGER -> N 8; DECIMAL -> N of the attribute's width.
void dbfWriteHeader(const GisAttributeDefinition& definition, DbfHeader& dbf);

// Appends gisDataLine (dbfdatalinelarge: gisDataLineLarge) as the next record.
void dbfdataline(DbfHeader& dbf);
void dbfdatalinelarge(DbfHeader& dbf);
// The same for any data line; `routine` names the caller in the internal-error message.
void dbfWriteDataLine(DbfHeader& dbf, std::string_view dataLine, std::string_view routine);
// The bytes of one record (deletion flag and fields) for a data line, without writing them.
std::string dbfRecordText(const DbfHeader& dbf, std::string_view dataLine, std::string_view routine);

// Finishes an output .dbf: the end-of-file byte 26 after the last record and the count of
// records written (nRecordsDone) into the header; then closes the unit.
void dbfFinish(DbfHeader& dbf);

// Unsigned values as the signed integer with the same bit pattern, for writing. A value outside
// 0..255, 0..65535 or 0..4294967295 is an internal error that ends the run.
std::int8_t i1u(std::int32_t value);
std::int16_t i2u(std::int32_t value);
std::int32_t i4u(std::int64_t value);

}  // namespace gm::gis
