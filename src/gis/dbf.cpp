// The .dbf attribute tables of shapefile layers.
#include "gis/dbf.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/bytes.h"
#include "gis/shpcommon.h"
#include "platform/console.h"
#include "platform/today.h"

namespace gm::gis {

namespace {

constexpr unsigned char kTerminator = 13;  // ends the field descriptors
constexpr unsigned char kEndOfFile = 26;   // follows the last record
constexpr int kFloatFieldLength = 16;      // a "Float" field at least, with 5 decimals

// A function-local static, so the tables are built on first use and kept for the whole run; the
// three functions below reach them only through here.
SlotSets<DbfHeader>& dbfTables() {
    static SlotSets<DbfHeader> tables;
    return tables;
}

// Formats an integer as text for messages.
std::string count(std::int64_t n) { return core::AINTEGER8(n); }

// A numeric value as it goes into a field of the given width and decimals, right-aligned, or
// an error. The caller's text is kept as it is when it is a plain decimal (sign, digits, point:
// the form every reader of numeric fields takes) that fits the field; any other number form (an
// exponent) or a longer text is written with the field's decimals when that fits, so no digit
// before the point is ever cut. A text that is no number ("NA", "n/a", "nan") is written as
// text, cut to the field and right-aligned, with a warning the first time a field gets one.
std::string numericField(const DbfHeader& dbf, int field, std::string_view value) {
    // The value is trimmed, so blanks around it do not count against the field width.
    const std::string text = core::TRIMF(value);
    const std::string& name = dbf.fieldName[field - 1];
    const int width = dbf.fieldLength[field - 1];
    const int decimals = dbf.fieldDecimals[field - 1];
    // The text is cut to width bytes without splitting a multibyte letter, trailing blanks are
    // dropped, and blanks are added on the left: width 8 and "12.5" give "    12.5".
    auto rightAligned = [&dbf, width](std::string_view t) {
        t = core::withoutTrailingBlanks(
            core::bytePrefixInCharset(t, dbf.charset, static_cast<std::size_t>(width)));
        return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + std::string(t);
    };
    double number = 0.0;
    core::FreeFormScanner scan(text);
    // A value counts as text when the scan fails, when anything follows the number, or when the
    // number is infinite or NaN.
    if (scan.scanDouble(number) != core::Scan::value || !scan.atEnd() || !std::isfinite(number)) {
        // textWarned holds one flag per field and grows only as far as the highest field that
        // needed a warning.
        if (dbf.textWarned.size() < static_cast<std::size_t>(field))
            dbf.textWarned.resize(static_cast<std::size_t>(field));
        if (!dbf.textWarned[static_cast<std::size_t>(field - 1)]) {
            dbf.textWarned[static_cast<std::size_t>(field - 1)] = true;
            gisReport("WARNING - The value \"" + core::textInUtf8(text, dbf.charset) +
                          "\" of the numeric .dbf field " + name +
                          " is not a number: it is written as text (so is any further one in this field).",
                      0);
        }
        return rightAligned(text);
    }
    // A plain decimal that fits is kept exactly: "-3.25" in a field of width 10 stays as it is.
    // "1.5e3" contains an 'e', so it is reformatted below.
    if (static_cast<int>(text.size()) <= width &&
        text.find_first_not_of("+-.0123456789") == std::string::npos) {
        return rightAligned(text);
    }
    std::string digits = core::formatFixed(number, 0, decimals);
    // With no decimals a trailing point is dropped, so "1500." becomes "1500".
    if (decimals <= 0 && !digits.empty() && digits.back() == '.') digits.pop_back();
    // A reformatted number that is still too wide stops the run rather than losing digits.
    if (static_cast<int>(digits.size()) > width) {
        gisFatal("ERROR - The value " + text + " does not fit the numeric .dbf field " + name + " of width " +
                 count(width) + " with " + count(decimals) + " decimals.");
    }
    return rightAligned(digits);
}

}  // namespace

// Returns the header of one set of layer gisID; the routine name is passed along for the misuse
// report of SlotSets.
DbfHeader& dbfHeader(int gisID, int set) { return dbfTables().at(gisID, set, "dbfHeader"); }

void resetDbfHeaders(int gisID) { dbfTables().resetSlot(gisID, "resetDbfHeaders"); }

void resetAllDbfHeaders() { dbfTables().resetAll(); }

// Maps 0..255 onto the signed byte with the same bits, so 200 gives -56; any other value stops the
// run.
std::int8_t i1u(std::int32_t value) {
    if (value < 0 || value > 255) gisShouldNotBeHere("i1u: i4 outside range");
    return static_cast<std::int8_t>(value > 127 ? value - 256 : value);
}

// 40000 gives 40000 - 65536 = -25536.
std::int16_t i2u(std::int32_t value) {
    if (value < 0 || value > 65535) gisShouldNotBeHere("i2u: i4 outside range");
    return static_cast<std::int16_t>(value > 32767 ? value - 65536 : value);
}

// 3000000000 gives 3000000000 - 4294967296 = -1294967296.
std::int32_t i4u(std::int64_t value) {
    if (value < 0 || value > 4294967295LL) gisShouldNotBeHere("i4u: i8 outside range");
    return static_cast<std::int32_t>(value > 2147483647LL ? value - 4294967296LL : value);
}

// ---- reading ----------------------------------------------------------------------------------

void dbfReadHeader(DbfHeader& dbf) {
    // A header without an open unit is left unchanged.
    if (dbf.dbfUnit <= 0) return;
    platform::FileUnit& file = core::unitFile(dbf.dbfUnit);
    file.rewind();
    constexpr std::string_view endMessage =
        "ERROR 0404 - End of .dbf file encountered whilst reading header.";
    constexpr std::string_view errorMessage = "ERROR 0403 - Reading .dbf file header.";

    // The fixed 32-byte header: record count at offset 4, header length at 8, record length at 10
    // and language driver at 29.
    unsigned char head[32];
    readExactly(file, head, sizeof head, endMessage, errorMessage);
    const std::int32_t records = bytes::int32LE(head + 4);
    dbf.headerLength = bytes::uint16LE(head + 8);
    dbf.recordLength = bytes::uint16LE(head + 10);
    dbf.languageDriver = head[29];
    // A negative count would make the size check below meaningless.
    if (records < 0) {
        gisFatal("ERROR - The .dbf file header gives a negative record count (" + count(records) + ").");
    }
    dbf.nRecords = records;
    platform::console().line("DBF file contains " + count(dbf.nRecords) + " records.");

    // All field lists are cleared so that reading a header again does not append to an earlier
    // one.
    dbf.dbfTotLen = 0;
    dbf.nFields = 0;
    dbf.fieldLength.clear();
    dbf.fieldDecimals.clear();
    dbf.fieldName.clear();
    dbf.fieldNameAsRead.clear();
    dbf.fieldType.clear();
    for (;;) {
        unsigned char descriptor[32];
        // Only one byte is read first, because the terminator is a single byte, not a full
        // descriptor.
        readExactly(file, descriptor, 1, endMessage, errorMessage);
        if (descriptor[0] == kTerminator) break;
        // The field limit is checked before the rest of the descriptor is read.
        if (++dbf.nFields > kMaxDbfFields) {
            gisFatal("ERROR 0401 - Exceeded maximum number of dbf Fields.",
                     "   " + file.name() + " holds more than " + count(kMaxDbfFields) +
                         " fields, the most a layer read holds.");
        }
        readExactly(file, descriptor + 1, 31, endMessage, errorMessage);
        // Byte 16 is the length (an unsigned byte, so only 0 fails), byte 17 the decimals and byte
        // 11 the type letter.
        const int length = descriptor[16];
        if (length < 1) {
            gisFatal("ERROR 0402 - dbf field length of " + count(length) +
                     " is outside allowable range of 1 to 255.");
        }
        // The name ends at its first zero byte; what follows it is filler.
        std::string_view name(reinterpret_cast<const char*>(descriptor), 11);
        name = name.substr(0, name.find('\0'));
        // fieldName holds the cleaned name used in messages and lists; fieldNameAsRead keeps the
        // bytes from the file.
        dbf.fieldName.push_back(core::CLEANATTRIBUTENAME(name));
        dbf.fieldNameAsRead.emplace_back(name);
        dbf.fieldType.emplace_back(1, static_cast<char>(descriptor[11]));
        dbf.fieldLength.push_back(length);
        dbf.fieldDecimals.push_back(descriptor[17]);
        // dbfTotLen is the sum of the field lengths, without the deletion-flag byte.
        dbf.dbfTotLen += length;
    }
    if (dbf.nFields == 0) gisFatal("ERROR 0319 - No attributes specified in .dbf file.");

    std::string list = count(dbf.nFields) + " DBF Fields (Name [#/Type/Length]): ";
    for (int i = 1; i <= dbf.nFields; ++i) {
        list += dbf.fieldName[i - 1] + " [" + count(i) + "/" + dbf.fieldType[i - 1] + "/" +
                count(dbf.fieldLength[i - 1]) + "]  ";
    }
    platform::console().line(list);
    core::logLine(gisCommon().gisLogUnit, list);

    // The layout the header gives must agree with the descriptors and with the file.
    const std::int64_t descriptorsEnd = file.position();
    if (dbf.headerLength < descriptorsEnd) {
        gisFatal("ERROR - The .dbf file header length of " + count(dbf.headerLength) +
                 " bytes is shorter than its " + count(dbf.nFields) + " field descriptors (" +
                 count(descriptorsEnd) + " bytes).");
    }
    // Each record holds its one-byte deletion flag followed by all of its fields.
    if (dbf.recordLength < dbf.dbfTotLen + 1) {
        gisFatal("ERROR - The .dbf file record length of " + count(dbf.recordLength) +
                 " bytes is shorter than its fields (" + count(dbf.dbfTotLen + 1) + " bytes).");
    }
    // The product is computed in 64 bits: 1000 records of 51 bytes after a 129-byte header need
    // 51129 bytes.
    const std::int64_t needed = static_cast<std::int64_t>(dbf.headerLength) +
                                static_cast<std::int64_t>(dbf.nRecords) * dbf.recordLength;
    if (file.size() < needed) {
        gisFatal("ERROR - The .dbf file is shorter than its header says: " + count(dbf.nRecords) +
                     " records of " + count(dbf.recordLength) + " bytes need " + count(needed) +
                     " bytes, the file has " + count(file.size()) + ".",
                 "Check that the .dbf file is complete.");
    }
    // Record numbers start at 1, and the file is left at the first record.
    dbf.nextRecord = 1;
    file.seek(dbf.headerLength);
}

// Returns false for no unit, an index outside 1..nRecords, or a flag byte that cannot be read. It
// moves the file position, which dbfReadRecord does not rely on because it seeks for every record.
bool dbfRecordDeleted(DbfHeader& dbf, int index) {
    if (dbf.dbfUnit <= 0 || index < 1 || index > dbf.nRecords) return false;
    platform::FileUnit& file = core::unitFile(dbf.dbfUnit);
    file.seek(dbf.headerLength + static_cast<std::int64_t>(index - 1) * dbf.recordLength);
    unsigned char flag = 0;
    return file.readBlock(&flag, 1) == 1 && flag == '*';
}

void dbfReadRecord(DbfHeader& dbf, bool& endFlag, std::string& line) {
    line.clear();
    platform::FileUnit& file = core::unitFile(dbf.dbfUnit);
    constexpr std::string_view endMessage =
        "ERROR 0408 - End of .dbf file encountered whilst reading record.";
    constexpr std::string_view errorMessage = "ERROR 0407 - Reading .dbf record.";

    std::string& record = dbf.recordBytes;
    // At least one byte is kept so that the flag can be read even if the record length is 0.
    record.resize(static_cast<std::size_t>(dbf.recordLength > 0 ? dbf.recordLength : 1));
    for (;;) {
        // Each record is found by seeking from nextRecord, so any earlier seek elsewhere in the
        // file does no harm.
        file.seek(dbf.headerLength + static_cast<std::int64_t>(dbf.nextRecord - 1) * dbf.recordLength);
        readExactly(file, record.data(), 1, endMessage, errorMessage);
        const unsigned char flag = static_cast<unsigned char>(record[0]);
        // Deleted records are skipped and do not count in nRecordsDone.
        if (flag == '*') {
            ++dbf.nextRecord;
            continue;
        }
        // A blank or zero flag marks a live record.
        if (flag == ' ' || flag == 0) break;
        // The end-of-file byte ends the read with an empty line; a warning is printed when fewer
        // records were read than the header gives.
        if (flag == kEndOfFile) {
            if (dbf.nRecordsDone != dbf.nRecords) {
                GisMessageBuffer()[0] = "WARNING 0405 - Insufficient number of records found in .dbf file.";
                GisMessageBuffer()[1] = std::string(15, ' ') + "Found " + count(dbf.nRecordsDone) +
                                        ", expecting " + count(dbf.nRecords) + ".";
                GisMessageBuffer()[2].clear();
                GisMessageBuffer()[3].clear();
                gisWriteMessage(0);
            }
            endFlag = true;
            return;
        }
        // Any other flag byte stops the run; line is still empty at this point.
        GisMessageBuffer()[0] = "ERROR 0406 - Unrecognised record identifier found in .dbf file.";
        GisMessageBuffer()[1] =
            "Character = " + std::string(1, static_cast<char>(flag)) + " [" + count(flag) + "]";
        GisMessageBuffer()[2] = "Data line thus far = " + line;
        GisMessageBuffer()[3].clear();
        gisWriteMessage(1);
        core::EXITS();
    }

    // The rest of the record is read, including any bytes beyond the fields (the header check
    // guarantees there is room for them); the fields are then cut out in order.
    readExactly(file, record.data() + 1, static_cast<std::size_t>(dbf.recordLength - 1), endMessage,
                errorMessage);
    ++dbf.nRecordsDone;
    ++dbf.nextRecord;
    const char* at = record.data() + 1;
    for (int i = 1; i <= dbf.nFields; ++i) {
        const int length = dbf.fieldLength[i - 1];
        std::string_view text(at, static_cast<std::size_t>(length));
        at += length;
        std::size_t n = text.size();
        while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
        text = text.substr(0, n);
        const char type = dbf.fieldType[i - 1].empty() ? ' ' : dbf.fieldType[i - 1][0];
        // Character fields are quoted with inner quotes doubled, so ab"c becomes "ab""c".
        if (type == 'C' || type == 'c') {
            line += '"';
            for (char c : text) {
                if (c == '"') line += '"';
                line += c;
            }
            line += '"';
        } else if (const std::size_t first = text.find_first_not_of(' ');
                   first == std::string_view::npos || text[first] != '*') {
            line += text;
        }
        // A number field of asterisks is how dBASE, GDAL and ArcGIS write one that holds no value
        // (NULL): like a field of blanks it gives an empty value, as a cleared MID cell does.
        if (i < dbf.nFields) line += ',';
    }
}

// ---- writing ----------------------------------------------------------------------------------

void dbfWriteHeader(const GisAttributeDefinition& definition, DbfHeader& dbf) {
    // A header without an open unit is not written.
    if (dbf.dbfUnit < 1) return;
    platform::FileUnit& file = core::unitFile(dbf.dbfUnit);
    file.rewind();
    dbf.nRecords = definition.nRecord;
    dbf.nFields = definition.nField;
    if (dbf.nFields > kMaxDbfFields) {
        gisFatal("ERROR 0411 - Exceeded maximum number of dbf Fields trying to write dbf file.");
    }
    if (dbf.nFields < 1) gisFatal("ERROR 0319 - No attributes specified when writing .dbf file.");
    // Each of name, type and width must hold at least nField entries.
    const std::size_t held =
        std::min({definition.name.size(), definition.type.size(), definition.width.size()});
    if (static_cast<std::size_t>(dbf.nFields) > held) {
        gisFatal("ERROR - The attribute definition of a GIS layer gives " + count(dbf.nFields) +
                 " attributes but holds " + count(static_cast<std::int64_t>(held)) + ".");
    }

    dbf.fieldLength.assign(static_cast<std::size_t>(dbf.nFields), 0);
    dbf.fieldDecimals.assign(static_cast<std::size_t>(dbf.nFields), 0);
    dbf.fieldName.assign(static_cast<std::size_t>(dbf.nFields), std::string());
    dbf.fieldType.assign(static_cast<std::size_t>(dbf.nFields), std::string());
    dbf.dbfTotLen = 0;
    for (int i = 1; i <= dbf.nFields; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        std::string name = core::CLEANATTRIBUTENAME(core::TRIMF(definition.name[k]));
        // Names are cut to 10 bytes, so the 11-byte name slot always ends in at least one zero
        // byte.
        if (name.size() > 10) name.resize(10);
        dbf.fieldName[k] = name;
        const std::string type = core::UPPERCASE(core::TRIMF(definition.type[k]));
        const int width = definition.width[k];
        // Types are matched by prefix on the trimmed, uppercased text, so "Float" matches FLOAT.
        auto startsWith = [&](std::string_view word) { return type.compare(0, word.size(), word) == 0; };
        char letter = 'N';
        int length = 0;
        int decimals = 0;
        // CHAR gives C with the given width; LOGICAL gives C with width 1; FLOAT gives N with
        // width at least 16 and 5 decimals; INTEGER gives N with width 8; DECIMAL gives N with the
        // given width and no decimals.
        if (startsWith("CHAR")) {
            letter = 'C';
            length = width;
        } else if (startsWith("LOGICAL")) {
            letter = 'C';
            length = 1;
        } else if (startsWith("FLOAT")) {
            length = std::max(width, kFloatFieldLength);
            decimals = 5;
        } else if (startsWith("INTEGER")) {
            length = 8;
        } else if (startsWith("DECIMAL")) {
            length = width;
        } else {
            gisShouldNotBeHere("Unrecognised DBF field");
        }
        dbf.fieldType[k].assign(1, letter);
        dbf.fieldLength[k] = length;
        dbf.fieldDecimals[k] = decimals;
        dbf.dbfTotLen += dbf.fieldLength[k];
    }
    // With the flag byte the record length must fit 16 bits: 65534 + 1 = 65535.
    if (dbf.dbfTotLen > 65534) gisShouldNotBeHere("dbfTotLen above 65534");
    // The 32-byte header, 32 bytes per field and the terminator: 3 fields give 129 bytes.
    dbf.headerLength = 32 * dbf.nFields + 33;
    dbf.recordLength = dbf.dbfTotLen + 1;

    // Version byte 3 comes first, then the date as the year minus 1900, the month and the day,
    // each of which must fit 0..255 or i1u stops the run.
    const platform::CalendarDate today = platform::todaysDate();
    bytes::Buffer out;
    out.reserve(static_cast<std::size_t>(dbf.headerLength));
    bytes::putByte(out, 3);
    bytes::putByte(out, static_cast<std::uint8_t>(i1u(today.year - 1900)));
    bytes::putByte(out, static_cast<std::uint8_t>(i1u(today.month)));
    bytes::putByte(out, static_cast<std::uint8_t>(i1u(today.day)));
    // This is the count given by the definition; dbfFinish later overwrites it with nRecordsDone.
    bytes::putInt32LE(out, dbf.nRecords);
    bytes::putUint16LE(out, static_cast<std::uint16_t>(i2u(dbf.headerLength)));
    bytes::putUint16LE(out, static_cast<std::uint16_t>(i2u(dbf.recordLength)));
    // 20 reserved bytes bring the header to 32 bytes.
    bytes::putZeros(out, 20);
    for (int i = 1; i <= dbf.nFields; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const std::string& name = dbf.fieldName[k];
        // Each descriptor is 32 bytes: the name padded to 11 bytes with zeros, the type letter, 4
        // zero bytes, the length, the decimals and 14 zero bytes.
        out.insert(out.end(), name.begin(), name.end());
        bytes::putZeros(out, 11 - name.size());
        bytes::putByte(out, static_cast<unsigned char>(dbf.fieldType[k][0]));
        bytes::putZeros(out, 4);
        const int length = dbf.fieldLength[k];
        // CHAR and DECIMAL widths come from the definition and can fall outside 1..255.
        if (length < 1 || length > 255) {
            gisFatal("ERROR 0412 - dbf field length of " + count(length) +
                     " is outside allowable range of 1 to 255 when writing dbf file.");
        }
        bytes::putByte(out, static_cast<unsigned>(length));
        bytes::putByte(out, static_cast<unsigned>(dbf.fieldDecimals[k]));
        bytes::putZeros(out, 14);
    }
    bytes::putByte(out, kTerminator);
    file.writeBlock(out.data(), out.size());
    dbf.nextRecord = 1;
}

std::string dbfRecordText(const DbfHeader& dbf, std::string_view dataLine, std::string_view routine) {
    std::string record;
    record.reserve(static_cast<std::size_t>(dbf.dbfTotLen) + 1);
    // A blank deletion flag marks the record as live.
    record += ' ';
    core::FreeFormScanner scan(dataLine);
    bool listEnded = false;
    std::string value;
    for (int i = 1; i <= dbf.nFields; ++i) {
        value.clear();
        // Once the list ends with a slash or at its end, every field left is written blank.
        if (!listEnded) {
            switch (scan.scanText(value)) {
                case core::Scan::value: break;
                case core::Scan::null: value.clear(); break;
                case core::Scan::slash:
                case core::Scan::end:
                    value.clear();
                    listEnded = true;
                    break;
                // Any other scan outcome stops the run and shows up to 1000 bytes of the line.
                default: {
                    std::string shown = core::TRIMF(dataLine);
                    core::cutInCharset(shown, dbf.charset, 1000);
                    gisFatal("Should not be here [" + std::string(routine) + "] - please contact " +
                                 std::string(gisSupportContact()) + ".",
                             shown);
                }
            }
        }
        const std::size_t length = static_cast<std::size_t>(dbf.fieldLength[i - 1]);
        // A field with no type letter is treated as a character field.
        const char type = dbf.fieldType[i - 1].empty() ? 'C' : dbf.fieldType[i - 1][0];
        if (type == 'C' || type == 'c') {
            // A letter of several bytes that does not fit goes whole.
            const std::string_view text =
                core::bytePrefixInCharset(core::withoutTrailingBlanks(value), dbf.charset, length);
            record += text;
            record.append(length - text.size(), ' ');
        } else if (core::TRIMF(value).empty()) {
            record.append(length, ' ');
        } else {
            record += numericField(dbf, i, value);
        }
    }
    return record;
}

// Writes at the current file position, so records must follow the header in order.
void dbfWriteDataLine(DbfHeader& dbf, std::string_view dataLine, std::string_view routine) {
    const std::string record = dbfRecordText(dbf, dataLine, routine);
    core::unitFile(dbf.dbfUnit).writeBlock(record.data(), record.size());
}

void dbfdataline(DbfHeader& dbf) { dbfWriteDataLine(dbf, gisDataLine(), "dbfdataline"); }

void dbfdatalinelarge(DbfHeader& dbf) {
    dbfWriteDataLine(dbf, gisCommon().gisDataLineLarge, "dbfdatalinelarge");
}

void dbfFinish(DbfHeader& dbf) {
    if (dbf.dbfUnit <= 0) return;
    // When nFields is below 1 the unit is closed without an end-of-file byte or a count.
    if (dbf.nFields < 1) {  // no header was written: nothing to finish
        core::CLOSER(dbf.dbfUnit);
        return;
    }
    platform::FileUnit& file = core::unitFile(dbf.dbfUnit);
    // The end-of-file byte goes after the last record.
    file.seek(file.size());
    const unsigned char end = kEndOfFile;
    file.writeBlock(&end, 1);
    unsigned char n[4];
    // The record count at offset 4 is rewritten with nRecordsDone.
    bytes::storeU32LE(n, static_cast<std::uint32_t>(dbf.nRecordsDone));
    file.seek(4);
    file.writeBlock(n, 4);
    core::CLOSER(dbf.dbfUnit);
}

}  // namespace gm::gis
