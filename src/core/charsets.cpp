// Character sets: the names a layer declares its set by, and text read in them.
#include "core/charsets.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/say.h"
#include "core/text.h"
#include "platform/codeconv.h"
#include "platform/utf8.h"

namespace gm::core {

namespace {

struct CharsetRow {
    std::string_view mif;       // the MapInfo name
    std::string_view cpg;       // the .cpg written for it; empty: none
    std::string_view codePage;  // the converter's name of its code page
};

// MapInfo's names (as MapInfo and OGR's MapInfo driver write them, "PackedEUCJapaese" too), the
// .cpg forms of ESRI and OGR, and the converters' names. In the order searched: the first row of
// a MapInfo name gives its code page, the first row of a code page the MapInfo name written for
// it; the last rows give MapInfo's Chinese sets for their other names.
constexpr std::array<CharsetRow, 45> kCharsets = {{
    {"WindowsLatin1", "1252", "CP1252"},
    {"WindowsLatin2", "1250", "CP1250"},
    {"WindowsCyrillic", "1251", "CP1251"},
    {"WindowsGreek", "1253", "CP1253"},
    {"WindowsTurkish", "1254", "CP1254"},
    {"WindowsHebrew", "1255", "CP1255"},
    {"WindowsArabic", "1256", "CP1256"},
    {"WindowsBalticRim", "1257", "CP1257"},
    {"WindowsVietnamese", "1258", "CP1258"},
    {"WindowsThai", "874", "CP874"},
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
    {"CodePage866", "866", "CP866"},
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
    {"MacRoman", "10000", "MACINTOSH"},
    // Lotus sets, which no converter reads.
    {"LICS", "", "LICS"},
    {"LMBCS", "", "LMBCS"},
    // OGR writes UTF-8 text into a MIF as "Neutral"; MapInfo's own name is read too.
    {"Neutral", "UTF-8", "UTF-8"},
    {"UTF-8", "UTF-8", "UTF-8"},
    {"WindowsTradChinese", "950", "BIG5"},
    {"WindowsSimpChinese", "936", "GBK"},
    {"WindowsSimpChinese", "936", "GB2312"},
    {"PackedEUCJapaese", "EUC-JP", "EUC-JP-MS"},
}};

constexpr std::string_view kDefaultMifName = "WindowsLatin1";

// Windows code pages by number whose converters go by another name.
constexpr std::array<std::pair<int, std::string_view>, 14> kNumberedPages = {{
    {65001, "UTF-8"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {20932, "EUC-JP"},
    {51932, "EUC-JP"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {10000, "MACINTOSH"},
    {10007, "CP10007"},
    {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},
}};

// A .dbf's language drivers (byte 29 of its header) and the .cpg forms of their sets: the table
// ESRI publishes, as OGR reads it.
constexpr std::array<std::pair<unsigned char, std::string_view>, 63> kLanguageDrivers = {{
    {0x01, "437"},   {0x02, "850"},  {0x03, "1252"},  {0x04, "10000"}, {0x08, "865"},  {0x0A, "850"},
    {0x0B, "437"},   {0x0D, "437"},  {0x0E, "850"},   {0x0F, "437"},   {0x10, "850"},  {0x11, "437"},
    {0x12, "850"},   {0x13, "932"},  {0x14, "850"},   {0x15, "437"},   {0x16, "850"},  {0x17, "865"},
    {0x18, "437"},   {0x19, "437"},  {0x1A, "850"},   {0x1B, "437"},   {0x1C, "863"},  {0x1D, "850"},
    {0x1F, "852"},   {0x22, "852"},  {0x23, "852"},   {0x24, "860"},   {0x25, "850"},  {0x26, "866"},
    {0x37, "850"},   {0x40, "852"},  {0x4D, "936"},   {0x4E, "949"},   {0x4F, "950"},  {0x50, "874"},
    {0x57, "88591"}, {0x58, "1252"}, {0x59, "1252"},  {0x64, "852"},   {0x65, "866"},  {0x66, "865"},
    {0x67, "861"},   {0x68, "895"},  {0x69, "620"},   {0x6A, "737"},   {0x6B, "857"},  {0x6C, "863"},
    {0x78, "950"},   {0x79, "949"},  {0x7A, "936"},   {0x7B, "932"},   {0x7C, "874"},  {0x86, "737"},
    {0x87, "852"},   {0x88, "857"},  {0x96, "10007"}, {0x97, "10029"}, {0xC8, "1250"}, {0xC9, "1251"},
    {0xCA, "1254"},  {0xCB, "1253"}, {0xCC, "1257"},
}};

bool allDigits(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    return std::all_of(text.begin(), text.end(), isDigitChar);
}

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && findNoCase(a, b) == 0;
}

// The code page of a .cpg's contents: a Windows code page number (with "CP", "ANSI", "Windows-"
// or nothing before it), UTF-8 in its spellings, an ISO 8859 part; anything else as it stands.
std::string cpgCodePage(std::string_view contents) {
    const std::string trimmed = TRIMF(contents);
    std::string text = UPPERCASE(trimmed);
    if (text == "UTF-8" || text == "UTF8") return "UTF-8";
    if (text == "LATIN1" || text == "LATIN-1") return "ISO-8859-1";
    // ISO 8859 parts: "ISO-8859-1", "ISO8859_1", "8859-1", and ESRI's "88591".
    std::string_view iso = text;
    if (iso.starts_with("ISO")) {
        iso.remove_prefix(3);
        if (iso.starts_with('-') || iso.starts_with('_')) iso.remove_prefix(1);
    }
    if (iso.starts_with("8859")) {
        iso.remove_prefix(4);
        if (iso.starts_with('-') || iso.starts_with('_')) iso.remove_prefix(1);
        if (allDigits(iso)) return "ISO-8859-" + std::to_string(std::stoi(std::string(iso)));
    }
    // Windows code pages by number: "1252", "CP1252", "ANSI 1252", "Windows-1252".
    for (std::string_view prefix : {"ANSI", "WINDOWS-", "WINDOWS", "CP"}) {
        if (text.starts_with(prefix)) {
            text = TRIMF(std::string_view(text).substr(prefix.size()));
            break;
        }
    }
    if (allDigits(text)) {
        const int number = std::stoi(text);
        for (const auto& [page, name] : kNumberedPages)
            if (page == number) return std::string(name);
        if (number >= 28591 && number <= 28599) return "ISO-8859-" + std::to_string(number - 28590);
        return "CP" + std::to_string(number);
    }
    return trimmed;
}

const CharsetRow* rowOfMifName(std::string_view name) {
    for (const CharsetRow& row : kCharsets)
        if (sameNoCase(row.mif, name)) return &row;
    return nullptr;
}

const CharsetRow* rowOfCodePage(std::string_view codePage) {
    for (const CharsetRow& row : kCharsets)
        if (sameNoCase(row.codePage, codePage)) return &row;
    return nullptr;
}

// ---- text read in a set ----

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string fromWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 || u >= 0xA0) {
            appendUtf8(out, u);
        } else if (const std::uint16_t code = kWindows1252High[u - 0x80]) {
            appendUtf8(out, code);
        } else {
            out.append(platform::kUtf8Replacement);
        }
    }
    return out;
}

// The UTF-8 text with every C1 control character (U+0080 to U+009F) made U+FFFD.
std::string withoutC1Controls(std::string text) {
    for (std::size_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] == '\xC2' && static_cast<unsigned char>(text[k + 1]) < 0xA0) {
            text.replace(k, 2, platform::kUtf8Replacement);
            k += platform::kUtf8Replacement.size() - 1;
        }
    }
    return text;
}

// Whether the program reads the code page itself, as Windows-1252 (empty: nothing declared).
bool readAsWindows1252(const std::string& page) {
    return page.empty() || page == "UTF-8" || page == "CP1252" || page == "ISO-8859-1";
}

// The sets that could not be read and that the run has warned about: the declaring file and the
// set's name in upper case.
struct CharsetWarnings {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> warned;
};

CharsetWarnings& charsetWarnings() {
    static CharsetWarnings warnings;
    return warnings;
}

// Says once for each file and set that names made from its text are read as Windows-1252, as no
// converter for its code page could be opened (err: why).
void warnNoConverter(const LayerCharset& charset, const std::string& page, int err) {
    CharsetWarnings& w = charsetWarnings();
    {
        std::pair<std::string, std::string> key{charset.file, UPPERCASE(charset.name)};
        const std::lock_guard<std::mutex> hold(w.lock);
        if (std::find(w.warned.begin(), w.warned.end(), key) != w.warned.end()) return;
        w.warned.push_back(std::move(key));
    }
    std::string set = describedCharset(charset);
    if (!sameNoCase(page, charset.name)) set += " (code page " + page + ")";
    if (err != EINVAL) set += " (" + std::string(std::strerror(err)) + ")";
    sayAfterEmptyLine("WARNING - No converter for the character set " + set +
                      ": names made from its text are read as Windows-1252.");
}

// The code point of the UTF-8 character at `k` of valid UTF-8 text.
std::uint32_t codePointAt(std::string_view text, std::size_t k) {
    char32_t code = 0;
    platform::utf8CharacterAt(text, k, code);
    return code;
}

// The end of the character at `k` of UTF-8 text: a byte that begins no character is one of its own.
std::size_t characterEnd(std::string_view text, std::size_t k) {
    char32_t code = 0;
    return k + std::max<std::size_t>(platform::utf8CharacterAt(text, k, code), 1);
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Marks that combine with the letter before them: the combining blocks, and the points and signs
// of Hebrew, Arabic, Thai and Lao that are written over or under a letter.
bool combiningMark(std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0E31 ||
           (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) || c == 0x0EB1 ||
           (c >= 0x0EB4 && c <= 0x0EBC) || (c >= 0x0EC8 && c <= 0x0ECD) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x3099 && c <= 0x309A) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

LayerCharset mifCharsetOfLine(std::string_view line, std::string_view file) {
    const std::string text = TRIMF(line);
    constexpr std::string_view word = "CHARSET";
    if (text.size() <= word.size() || !sameNoCase(std::string_view(text).substr(0, word.size()), word))
        return {};
    const char after = text[word.size()];
    if (after != ' ' && after != '\t' && after != '"') return {};
    std::string_view rest = std::string_view(text).substr(word.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::string_view name;
    if (rest.starts_with('"')) {
        rest.remove_prefix(1);
        name = rest.substr(0, rest.find('"'));
    } else {
        name = rest.substr(0, rest.find_first_of(" \t"));
    }
    std::string kept = TRIMF(name);
    if (kept.empty()) return {};
    return {LayerCharset::Form::mif, std::move(kept), std::string(file)};
}

LayerCharset cpgCharset(std::string_view contents, std::string_view file) {
    std::string kept = TRIMF(contents);
    if (kept.empty()) return {};
    return {LayerCharset::Form::cpg, std::move(kept), std::string(file)};
}

LayerCharset dbfLanguageDriverCharset(unsigned char languageDriver, std::string_view file) {
    for (const auto& [driver, cpg] : kLanguageDrivers)
        if (driver == languageDriver) return {LayerCharset::Form::dbf, std::string(cpg), std::string(file)};
    return {};
}

std::string describedCharset(const LayerCharset& charset) {
    std::string described = "\"" + charset.name + "\"";
    if (!charset.file.empty()) {
        described += charset.form == LayerCharset::Form::dbf ? " of the language driver of " : " of ";
        described += charset.file;
    }
    return described;
}

std::string mifCharsetName(const LayerCharset& charset, bool& saysTheSet) {
    saysTheSet = true;
    if (charset.form == LayerCharset::Form::mif) return charset.name;
    if (charset.declared()) {
        if (const CharsetRow* row = rowOfCodePage(codePageOf(charset))) return std::string(row->mif);
        saysTheSet = false;
    }
    return std::string(kDefaultMifName);
}

std::string mifCharsetName(const LayerCharset& charset) {
    bool saysTheSet = true;
    return mifCharsetName(charset, saysTheSet);
}

void warnSetNotDeclared(std::string_view saying, const LayerCharset& charset, std::string_view format) {
    sayAfterEmptyLine("WARNING - " + std::string(saying) + " the set of its text (" +
                      describedCharset(charset) + "): " + std::string(format) + " has no name for that set.");
}

std::string cpgContents(const LayerCharset& charset) {
    if (charset.form == LayerCharset::Form::cpg || charset.form == LayerCharset::Form::dbf)
        return charset.name;
    if (charset.form == LayerCharset::Form::mif) {
        if (const CharsetRow* row = rowOfMifName(charset.name)) return std::string(row->cpg);
    }
    return {};
}

std::string codePageOf(const LayerCharset& charset) {
    if (charset.form == LayerCharset::Form::cpg || charset.form == LayerCharset::Form::dbf)
        return cpgCodePage(charset.name);
    if (charset.form == LayerCharset::Form::mif) {
        if (const CharsetRow* row = rowOfMifName(charset.name)) return std::string(row->codePage);
        return charset.name;
    }
    return {};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t k = 0; k < text.size();) {
        char32_t code = 0;
        const std::size_t length = platform::utf8CharacterAt(text, k, code);
        if (length == 0) return false;
        k += length;
    }
    return true;
}

namespace {

// The length of the text without its last letter when that letter is cut short and all before it
// is valid UTF-8; the text's whole length otherwise.
std::size_t withoutLetterCutShort(std::string_view text) {
    std::size_t k = 0;
    for (char32_t code = 0; k < text.size();) {
        const std::size_t length = platform::utf8CharacterAt(text, k, code);
        if (length == 0) return platform::utf8CutShortAt(text, k) ? k : text.size();
        k += length;
    }
    return k;
}

}  // namespace

std::string textInUtf8(std::string_view text, const LayerCharset& charset) {
    if (isValidUtf8(text)) return std::string(text);
    const std::string page = UPPERCASE(codePageOf(charset));
    // UTF-8 whose last letter a writer cut short: the letter goes, the rest is UTF-8.
    if (page == "UTF-8") {
        if (const std::size_t kept = withoutLetterCutShort(text); kept < text.size())
            return std::string(text.substr(0, kept));
    }
    if (readAsWindows1252(page)) return fromWindows1252(text);
    std::string out;
    int err = 0;
    if (!platform::appendConvertedToUtf8(text, page, out, err)) {
        warnNoConverter(charset, page, err);
        return fromWindows1252(text);
    }
    return withoutC1Controls(std::move(out));
}

void resetCharsetWarnings() {
    CharsetWarnings& w = charsetWarnings();
    const std::lock_guard<std::mutex> hold(w.lock);
    w.warned.clear();
}

std::string nameInUtf8(std::string_view text, const LayerCharset& charset, std::size_t letters) {
    return TRIMF(utf8Prefix(withoutByteOrderMarks(textInUtf8(text, charset)), letters));
}

std::string utf8Prefix(std::string_view utf8, std::size_t letters) {
    std::size_t end = 0;
    for (std::size_t count = 0; end < utf8.size() && count < letters; ++count) {
        ++end;
        while (end < utf8.size() && continuationByte(utf8[end])) ++end;
    }
    // The marks that belong to the last letter kept go, with it, when they do not fit.
    while (end > 0 && end < utf8.size() && combiningMark(codePointAt(utf8, end))) {
        do --end;
        while (end > 0 && continuationByte(utf8[end]));
    }
    return std::string(utf8.substr(0, end));
}

namespace {

// The end (a byte count from the start) of each character of text of a layer that declares
// `charset`: UTF-8's for valid UTF-8, the converter's for any other text of a set of several
// bytes. False for a set of a byte a character (those read here, and those without a converter).
bool characterEndsInCharset(std::string_view text, const LayerCharset& charset,
                            std::vector<std::size_t>& ends) {
    ends.clear();
    const std::string page = isValidUtf8(text) ? "UTF-8" : UPPERCASE(codePageOf(charset));
    if (page == "UTF-8") {
        // A byte of text declared UTF-8 that begins no character is one of its own.
        for (std::size_t k = 0; k < text.size();) ends.push_back(k = characterEnd(text, k));
        return true;
    }
    int err = 0;
    return !readAsWindows1252(page) && platform::characterEnds(text, page, ends, err);
}

// The bytes of the first `kept` characters of `text` (their ends as characterEndsInCharset gives
// them), less the last of them when the character after them is a mark that combines with it (and
// so on).
std::size_t keptCharacters(std::string_view text, const LayerCharset& charset,
                           const std::vector<std::size_t>& ends, std::size_t kept) {
    if (kept >= ends.size()) return text.size();
    while (kept > 0) {
        const std::size_t start = ends[kept - 1];
        const std::string next = textInUtf8(text.substr(start, ends[kept] - start), charset);
        if (next.empty() || !combiningMark(codePointAt(next, 0))) break;
        --kept;
    }
    return kept > 0 ? ends[kept - 1] : 0;
}

}  // namespace

std::string prefixInCharset(std::string_view text, const LayerCharset& charset, std::size_t letters) {
    if (text.size() <= letters) return std::string(text);
    if (isValidUtf8(text)) return utf8Prefix(text, letters);
    std::vector<std::size_t> ends;
    if (!characterEndsInCharset(text, charset, ends)) return std::string(text.substr(0, letters));
    return std::string(text.substr(0, keptCharacters(text, charset, ends, letters)));
}

void cutInCharset(std::string& text, const LayerCharset& charset, std::size_t letters) {
    if (text.size() > letters) text = prefixInCharset(text, charset, letters);
}

std::string_view bytePrefixInCharset(std::string_view text, const LayerCharset& charset, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::vector<std::size_t> ends;
    if (!characterEndsInCharset(text, charset, ends)) return text.substr(0, bytes);
    const auto fitting = std::upper_bound(ends.begin(), ends.end(), bytes) - ends.begin();
    return text.substr(0, keptCharacters(text, charset, ends, static_cast<std::size_t>(fitting)));
}

}  // namespace gm::core
