// Character sets of layers: the MIF names, the .cpg contents and the code pages behind them.
#include "gis/charsets.h"

#include <array>

#include "core/text.h"

namespace gm::gis {

namespace {

// One row of the table that maps between the MIF and .cpg forms.
struct CharsetRow {
    std::string_view mif;       // the MapInfo name
    std::string_view cpg;       // the .cpg written for it
    std::string_view codePage;  // the converter's name of its code page
};

// In the order searched: the first row of a code page gives the MapInfo name written for it.
constexpr std::array<CharsetRow, 35> kCharsets = {{
    {"WindowsLatin1", "1252", "CP1252"},
    {"WindowsLatin2", "1250", "CP1250"},
    {"WindowsCyrillic", "1251", "CP1251"},
    {"WindowsGreek", "1253", "CP1253"},
    {"WindowsTurkish", "1254", "CP1254"},
    {"WindowsHebrew", "1255", "CP1255"},
    {"WindowsArabic", "1256", "CP1256"},
    {"WindowsBalticRim", "1257", "CP1257"},
    {"WindowsJapanese", "932", "CP932"},
    {"WindowsSimpChinese", "936", "CP936"},
    {"WindowsKorean", "949", "CP949"},
    {"WindowsTradChinese", "950", "CP950"},
    {"CodePage437", "437", "CP437"},
    {"CodePage850", "850", "CP850"},
    {"CodePage852", "852", "CP852"},
    {"CodePage855", "855", "CP855"},
    {"CodePage857", "857", "CP857"},
    {"CodePage860", "860", "CP860"},
    {"CodePage861", "861", "CP861"},
    {"CodePage863", "863", "CP863"},
    {"CodePage864", "864", "CP864"},
    {"CodePage865", "865", "CP865"},
    {"CodePage869", "869", "CP869"},
    {"ISO8859_1", "88591", "ISO-8859-1"},
    {"ISO8859_2", "88592", "ISO-8859-2"},
    {"ISO8859_3", "88593", "ISO-8859-3"},
    {"ISO8859_4", "88594", "ISO-8859-4"},
    {"ISO8859_5", "88595", "ISO-8859-5"},
    {"ISO8859_6", "88596", "ISO-8859-6"},
    {"ISO8859_7", "88597", "ISO-8859-7"},
    {"ISO8859_8", "88598", "ISO-8859-8"},
    {"ISO8859_9", "88599", "ISO-8859-9"},
    {"PackedEUCJapaese", "EUC-JP", "EUC-JP"},
    // OGR writes UTF-8 text into a MIF as "Neutral"; MapInfo's own name is read too.
    {"Neutral", "UTF-8", "UTF-8"},
    {"UTF-8", "UTF-8", "UTF-8"},
}};

// Used when nothing is declared or a .cpg's code page has no row.
constexpr std::string_view kDefaultMifName = "WindowsLatin1";

// Only 1 to 5 digits are accepted, so the std::stoi calls that follow never exceed 99999 and
// cannot overflow an int.
bool allDigits(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// substr clamps at the end of text, so a text shorter than start compares unequal.
bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The code page of a .cpg's contents: a Windows code page number (with "CP", "ANSI", "Windows-"
// or nothing before it), UTF-8 in its spellings, an ISO 8859 part; anything else as it stands.
std::string cpgCodePage(std::string_view contents) {
    // The trimmed contents keep their case for the fallback result; only the copy used for
    // matching is uppercased.
    const std::string trimmed = core::TRIMF(contents);
    std::string text = core::UPPERCASE(trimmed);
    if (text == "UTF-8" || text == "UTF8" || text == "65001") return "UTF-8";
    if (text == "LATIN1" || text == "LATIN-1") return "ISO-8859-1";
    // ISO 8859 parts: "ISO-8859-1", "ISO8859_1", "8859-1", and ESRI's "88591".
    std::string_view iso = text;
    // The "ISO" prefix and its separator are optional: "ISO8859_1" becomes "8859_1", and "88591"
    // skips this step. iso is only a view, so a failed match leaves text untouched for the checks
    // below.
    if (startsWith(iso, "ISO")) {
        iso.remove_prefix(3);
        if (!iso.empty() && (iso.front() == '-' || iso.front() == '_')) iso.remove_prefix(1);
    }
    if (startsWith(iso, "8859")) {
        iso.remove_prefix(4);
        if (!iso.empty() && (iso.front() == '-' || iso.front() == '_')) iso.remove_prefix(1);
        // std::stoi drops leading zeros, so "8859-01" and "88591" both give "ISO-8859-1".
        if (allDigits(iso)) return "ISO-8859-" + std::to_string(std::stoi(std::string(iso)));
    }
    // Windows code pages by number: "1252", "CP1252", "ANSI 1252", "Windows-1252".
    for (std::string_view prefix : {"ANSI", "WINDOWS-", "WINDOWS", "CP"}) {
        if (startsWith(text, prefix)) {
            text = core::TRIMF(std::string_view(text).substr(prefix.size()));
            break;
        }
    }
    if (allDigits(text)) {
        const int number = std::stoi(text);
        if (number == 65001) return "UTF-8";
        // The numbers 28591 to 28599 map onto the ISO parts by subtraction: 28592 - 28590 = 2
        // gives "ISO-8859-2".
        if (number >= 28591 && number <= 28599) return "ISO-8859-" + std::to_string(number - 28590);
        // Any other number becomes a CP name: "1252" gives "CP1252", and a number not in the
        // table, such as "99999", gives "CP99999".
        return "CP" + std::to_string(number);
    }
    // Unrecognised contents, such as "Big5", come back trimmed and in their own case.
    return trimmed;
}

// The comparison ignores case, and the first row that matches is the one returned.
const CharsetRow* rowOfMifName(std::string_view name) {
    for (const CharsetRow& row : kCharsets)
        if (core::UPPERCASE(row.mif) == core::UPPERCASE(name)) return &row;
    return nullptr;
}

// Because the first row wins, "UTF-8" finds the "Neutral" row, so a UTF-8 .cpg is written into a
// MIF as "Neutral".
const CharsetRow* rowOfCodePage(std::string_view codePage) {
    for (const CharsetRow& row : kCharsets)
        if (core::UPPERCASE(row.codePage) == core::UPPERCASE(codePage)) return &row;
    return nullptr;
}

}  // namespace

// The line must be longer than "CHARSET" and must have a blank or a quote right after the word, so
// "Charset" alone and "CharsetX" declare nothing. A quoted name runs to the closing quote, or to
// the end of the line if there is none; an unquoted name runs to the first blank or tab.
LayerCharset mifCharsetOfLine(std::string_view line) {
    const std::string text = core::TRIMF(line);
    constexpr std::string_view word = "CHARSET";
    if (text.size() <= word.size() || core::UPPERCASE(text.substr(0, word.size())) != word) return {};
    const char after = text[word.size()];
    if (after != ' ' && after != '\t' && after != '"') return {};
    std::string_view rest = std::string_view(text).substr(word.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::string_view name;
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        name = rest.substr(0, rest.find('"'));
    } else {
        name = rest.substr(0, rest.find_first_of(" \t"));
    }
    const std::string kept = core::TRIMF(name);
    // An empty or all-blank name, as in Charset "", declares nothing.
    if (kept.empty()) return {};
    return {LayerCharset::Form::mif, kept};
}

// The trimmed contents are kept as they stand; they are parsed only when a code page or a MIF name
// is asked for.
LayerCharset cpgCharset(std::string_view contents) {
    const std::string kept = core::TRIMF(contents);
    if (kept.empty()) return {};
    return {LayerCharset::Form::cpg, kept};
}

// For example, the .cpg "ANSI 1252" becomes "CP1252", which gives "WindowsLatin1"; the .cpg "Big5"
// finds no row and also falls back to "WindowsLatin1".
std::string mifCharsetName(const LayerCharset& charset) {
    if (charset.form == LayerCharset::Form::mif) return charset.name;
    if (charset.form == LayerCharset::Form::cpg) {
        if (const CharsetRow* row = rowOfCodePage(cpgCodePage(charset.name))) return std::string(row->mif);
    }
    return std::string(kDefaultMifName);
}

// For example, the MIF name "neutral" (case ignored) gives "UTF-8"; a MIF name not in the table
// gives an empty string.
std::string cpgContents(const LayerCharset& charset) {
    if (charset.form == LayerCharset::Form::cpg) return charset.name;
    if (charset.form == LayerCharset::Form::mif) {
        if (const CharsetRow* row = rowOfMifName(charset.name)) return std::string(row->cpg);
    }
    return {};
}

// A .cpg goes through cpgCodePage, so "Windows-1251" gives "CP1251"; a MIF name uses the codePage
// column of its row.
std::string codePageOf(const LayerCharset& charset) {
    if (charset.form == LayerCharset::Form::cpg) return cpgCodePage(charset.name);
    if (charset.form == LayerCharset::Form::mif) {
        if (const CharsetRow* row = rowOfMifName(charset.name)) return std::string(row->codePage);
    }
    return {};
}

}  // namespace gm::gis
