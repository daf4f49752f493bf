// The numbered-message system over the exported message block.
#include "core/messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/text.h"
#include "core/units.h"
#include "platform/console.h"

namespace {

// The cleared start-up state.
GmDMessages clearedBlock() {
    GmDMessages b{};
    b.x = gm::core::kNoLocation;
    b.y = gm::core::kNoLocation;
    for (auto& l : b.line)
        for (char& c : l) c = ' ';
    for (char& c : b.code) c = ' ';
    for (auto& d : b.detail)
        for (char& c : d) c = ' ';
    return b;
}

}  // namespace

// The exported symbol DMESSAGES names this storage: the block followed by 4 bytes that nothing
// uses, so that the object is 70104 bytes long, a multiple of 8 and 8-aligned. A host in a
// language that cannot pack lays the block out with every field at its offset and a size rounded
// up to 8; a copy of the whole block in that layout (saved = DMESSAGES; DMESSAGES = saved) then
// stays inside the library's object. The C type and its 70100 bytes are those of the header.
struct alignas(8) GmDMessagesStorage {
    GmDMessages block;
    unsigned char tail[4];
};
static_assert(sizeof(GmDMessages) == 70100);
static_assert(sizeof(GmDMessagesStorage) == 70104 && offsetof(GmDMessagesStorage, block) == 0);
GM_EXPORT GmDMessagesStorage gmDMessagesStorage __asm__("DMESSAGES");

namespace {
// The block is set to its start-up state when the library is loaded, before any other
// initialiser of the library runs and before a program that loads it can look at it. (Filling
// its 70 100 bytes at compile time made this one file take over a minute to build.)
__attribute__((constructor(101))) void initialiseDMessages() { DMESSAGES = clearedBlock(); }
}  // namespace

namespace gm::core {

static_assert(std::is_standard_layout_v<DMessagesBlock>);
static_assert(offsetof(DMessagesBlock, located) == 16);
static_assert(offsetof(DMessagesBlock, logUnit) == 20);
static_assert(offsetof(DMessagesBlock, chkMidUnit) == 36);
static_assert(offsetof(DMessagesBlock, line) == 40);
static_assert(offsetof(DMessagesBlock, code) == 40040);
static_assert(offsetof(DMessagesBlock, labelWidth) == 40048);
static_assert(offsetof(DMessagesBlock, labelHeight) == 40056);
static_assert(offsetof(DMessagesBlock, errors) == 40064);
static_assert(offsetof(DMessagesBlock, xyChecks) == 40084);
static_assert(offsetof(DMessagesBlock, number) == 40088);
static_assert(offsetof(DMessagesBlock, severity) == 40092);
static_assert(offsetof(DMessagesBlock, detail) == 40096);
static_assert(offsetof(DMessagesBlock, csvUnit) == 70096);
static_assert(sizeof(DMessagesBlock) == 70100);

namespace {

// Longest message text copied into a CSV record or field.
constexpr std::size_t kCsvTextCapacity = 1000;

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    const std::size_t n = strnlen(field, N);
    return std::string(withoutTrailingBlanks(std::string_view(field, n)));
}

template <std::size_t N>
void setFieldText(char (&field)[N], std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', N - n);
}

template <std::size_t N>
void blankField(char (&field)[N]) {
    std::memset(field, ' ', N);
}

// Raises a counter of the block; it stops at the largest 32-bit value instead of wrapping.
void countOne(int32_t& counter) {
    if (counter < INT32_MAX) ++counter;
}

enum Severity { kOther = 0, kError = 1, kWarning = 2, kCheck = 3, kUnstable = 4 };

struct Classification {
    Severity severity = kOther;
    std::size_t wordLength = 0;  // length of the leading word; the number follows it
};

Classification classify(std::string_view line1) {
    static constexpr std::pair<std::string_view, Severity> kWords[] = {
        {"ERROR", kError}, {"WARNING", kWarning}, {"CHECK", kCheck}, {"UNSTABLE", kUnstable}};
    for (const auto& [word, severity] : kWords)
        if (line1.starts_with(word)) return {severity, word.size()};
    return {};
}

// The message number: the first free-form integer of the six columns after the leading word.
int messageNumber(std::string_view line1, std::size_t wordLength) {
    int number = 0;
    if (wordLength < line1.size()) readList(line1.substr(wordLength, 6), number);
    return number;
}

// Line 4: the non-blank details joined by "; " (detail 1 blank and detail 2 set gives a line
// that begins with "; ").
std::string joinDetails(const DMessagesBlock& b) {
    std::string l4;
    for (int k = 0; k < 3; ++k) {
        const std::string d = fieldText(b.detail[k]);
        if (d.empty()) continue;
        l4 = (k == 0) ? d : l4 + "; " + d;
    }
    return l4;
}

// Lines 1 to 4 without trailing blanks ("trimmed" below always means that; leading blanks of a
// message are kept).
std::array<std::string, 4> messageLines(const DMessagesBlock& b) {
    return {fieldText(b.line[0]), fieldText(b.line[1]), fieldText(b.line[2]), fieldText(b.line[3])};
}

// The printed form: the code and line 1, then each non-blank further line, each a line of its
// own (unlocated) or all joined by two blanks into one line (located).
std::vector<std::string> printedLines(const DMessagesBlock& b) {
    const auto lines = messageLines(b);
    std::string first = lines[0];
    const std::string code = fieldText(b.code);
    if (!code.empty()) first = code + " " + first;
    std::vector<std::string> out{first};
    for (int k = 1; k < 4; ++k) {
        const std::string& l = lines[k];
        if (l.empty()) continue;
        if (b.located != 0)
            out.front() += "  " + l;
        else
            out.push_back(l);
    }
    return out;
}

// Appends the text as a double-quoted CSV field: cut at 1000 characters, quotes doubled.
void appendCsvField(std::string& out, std::string_view text) {
    if (text.size() > kCsvTextCapacity) text = text.substr(0, kCsvTextCapacity);
    out += quoted(text);
}

// The number with at least four digits, right-aligned in five columns (in full when longer).
std::string messageNumberField(int number) {
    std::string digits = std::to_string(number < 0 ? -static_cast<int64_t>(number) : number);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    if (number < 0) digits.insert(0, 1, '-');
    if (digits.size() > 5) return digits;
    return std::string(5 - digits.size(), ' ') + digits;
}

void writeCsvRecord(const DMessagesBlock& b) {
    const auto lines = messageLines(b);
    std::string rec = messageNumberField(b.number);
    rec += ',';
    appendIntegerOrFull(rec, b.severity, 2);
    rec += ',';
    appendFixedOrFull(rec, b.x, 16, 3);
    rec += ',';
    appendFixedOrFull(rec, b.y, 16, 3);
    rec += ", ";
    appendCsvField(rec, lines[0] + "  " + lines[1] + "  " + lines[2]);
    for (const auto& d : b.detail) {
        rec += ", ";
        appendCsvField(rec, fieldText(d));
    }
    unitFile(b.csvUnit).writeLine(rec);
}

// The message layer's text: lines joined by the two characters "\" and "n" (or two blanks in
// the located form), quotes doubled, in double quotes.
std::string layerText(const std::array<std::string, 4>& lines, bool located) {
    std::string joined = lines[0];
    for (int k = 1; k < 4; ++k) {
        if (lines[k].empty()) continue;
        joined += located ? "  " : "\\n";
        joined += lines[k];
    }
    return quoted(joined);
}

}  // namespace

DMessagesBlock& dmessages() { return DMESSAGES; }

void resetDMessages() { DMESSAGES = clearedBlock(); }

void setMessageLine(int n, std::string_view text) {
    if (n >= 1 && n <= 4) setFieldText(DMESSAGES.line[n - 1], text);
}
std::string messageLine(int n) {
    return (n >= 1 && n <= 4) ? fieldText(DMESSAGES.line[n - 1]) : std::string();
}
void setMessageDetail(int n, std::string_view text) {
    if (n >= 1 && n <= 3) setFieldText(DMESSAGES.detail[n - 1], text);
}
std::string messageDetail(int n) {
    return (n >= 1 && n <= 3) ? fieldText(DMESSAGES.detail[n - 1]) : std::string();
}
void setMessageCode(std::string_view text) { setFieldText(DMESSAGES.code, text); }
std::string messageCode() { return fieldText(DMESSAGES.code); }

void DMESSAGECLEAR() {
    DMessagesBlock& b = DMESSAGES;
    for (auto& l : b.line) blankField(l);
    blankField(b.code);
    for (auto& d : b.detail) blankField(d);
    b.x = kNoLocation;
    b.y = kNoLocation;
    b.located = 0;
}

void DMESSAGERESETCOUNTERS() {
    DMessagesBlock& b = DMESSAGES;
    b.errors = b.warnings = b.checks = 0;
    b.xyErrors = b.xyWarnings = b.xyChecks = 0;
}

void DMESSAGE(int blankLines) {
    DMessagesBlock& b = DMESSAGES;
    const std::string line1 = fieldText(b.line[0]);
    const Classification c = classify(line1);
    b.severity = c.severity;
    b.number = (c.severity == kOther) ? 0 : messageNumber(line1, c.wordLength);
    switch (c.severity) {
        case kError: countOne(b.errors); break;
        case kWarning: countOne(b.warnings); break;
        case kCheck: countOne(b.checks); break;
        default: break;
    }

    if (b.csvUnit > 0 && b.severity != kOther) writeCsvRecord(b);

    setFieldText(b.line[3], joinDetails(b));

    if (blankLines >= -1) {
        const std::vector<std::string> lines = printedLines(b);
        if (blankLines >= 0) {
            platform::Console& con = platform::console();
            for (int i = 0; i < blankLines; ++i) con.newline();
            for (const auto& l : lines) con.line(l);
        }
        if (b.logUnit > 0) {
            platform::FileUnit& log = unitFile(b.logUnit);
            for (int i = 0; i < blankLines; ++i) log.writeLine("");
            for (const auto& l : lines) log.writeLine(l);
        }
    }

    DMESSAGECLEAR();
}

void DMESSAGEXY(int blankLines, double x, double y) {
    DMessagesBlock& b = DMESSAGES;
    setMessageCode("XY:");

    struct LayerChoice {
        std::string_view word;
        int32_t DMessagesBlock::*counter;
        bool checkLayer;
        int foreground, background;
    };
    static constexpr LayerChoice kChoices[] = {
        {"ERROR", &DMessagesBlock::xyErrors, false, 16711935, 0},
        {"WARNING", &DMessagesBlock::xyWarnings, false, 16776960, 0},
        {"UNSTABLE", nullptr, false, 16711935, 0},
        {"CHECK", &DMessagesBlock::xyChecks, true, 255, 16777215},
    };
    static constexpr LayerChoice kOtherChoice{"", nullptr, true, 53248, 16777215};

    const std::string line1 = fieldText(b.line[0]);
    const LayerChoice* choice = &kOtherChoice;
    for (const auto& ch : kChoices)
        if (line1.starts_with(ch.word)) {
            choice = &ch;
            break;
        }
    if (choice->counter) countOne(b.*(choice->counter));
    const int mifUnit = choice->checkLayer ? b.chkMifUnit : b.msgMifUnit;
    const int midUnit = choice->checkLayer ? b.chkMidUnit : b.msgMidUnit;

    setFieldText(b.line[3], joinDetails(b));
    const auto lines = messageLines(b);
    int nonBlank = 0;
    for (const auto& l : lines)
        if (!l.empty()) ++nonBlank;

    if (mifUnit > 0) {
        const double h = b.labelHeight, w = b.labelWidth;
        std::string box = "    ";
        appendFixedSpacedOrFull(box, x + h, 16, 3);
        appendFixedSpacedOrFull(box, y - h * 0.5 * nonBlank, 16, 3);
        appendFixedSpacedOrFull(box, x + h + w, 16, 3);
        appendFixedSpacedOrFull(box, y + h * 0.5 * nonBlank, 16, 3);
        std::string font = "    Font (\"Arial\",257,0," + std::to_string(choice->foreground) + "," +
                           std::to_string(choice->background) + ")";
        std::string label = "    Label Line Arrow ";
        appendFixedSpacedOrFull(label, x, 16, 3);
        appendFixedSpacedOrFull(label, y, 16, 3);

        platform::FileUnit& mif = unitFile(mifUnit);
        mif.writeLine("Text");
        mif.writeLine(layerText(lines, b.located != 0));
        mif.writeLine(box);
        mif.writeLine(font);
        mif.writeLine(label);
    }
    if (midUnit > 0) {
        std::string rec = "\"";
        for (const auto& l : lines)
            if (!l.empty()) rec += DOUBLEQUOTE(l) + "  ";
        unitFile(midUnit).writeLine(rec + "\"");
    }

    b.x = x;
    b.y = y;
    DMESSAGE(blankLines);
}

void DLINE(int unit) {
    const std::string underscores(80, '_');
    platform::console().line(underscores);
    if (unit > 0) unitFile(unit).writeLine(underscores);
}

void postMessage(std::string_view line1, int blankLines) {
    setMessageLine(1, line1);
    DMESSAGE(blankLines);
}

void fatalMessage(std::string_view line1) {
    postMessage(line1, 1);
    EXITS();
}

}  // namespace gm::core
