// The message system: classification, counting, console form, log and CSV copies, message
// layers and the exported block.
#include "core/messages.h"

#include "gridmorph/gridmorph.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "core/units.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

using MessagesTest = MessageFixture;

// One row of the classification table: the first message line and what the block should hold after
// it is posted. Counters are reset before each row, so each expected count is 0 or 1.
struct ClassifyCase {
    std::string line1;
    int severity, number, errors, warnings, checks;
};

TEST_F(MessagesTest, ClassifiesByLeadingWordAndReadsTheNumber) {
    // The rows show that only an upper-case leading word sets the severity: 1 for ERROR, 2 for
    // WARNING, 3 for CHECK, 4 for UNSTABLE and 0 otherwise. UNSTABLE raises no counter. A limited
    // number of columns after the word is read as the number, so "12345678" yields 12345. A
    // missing number or one that is not an integer, as in "2.5", leaves it 0 but still counts the
    // message.
    const ClassifyCase cases[] = {
        {"ERROR 0201 - Reading text line from file unit number 1001", 1, 201, 1, 0, 0},
        {"ERROR - Could not allocate enough memory (RAM).", 1, 0, 1, 0, 0},
        {"WARNING 0317 - Something", 2, 317, 0, 1, 0},
        {"CHECK 0008 - \"a.asc\" cannot be found", 3, 8, 0, 0, 1},
        {"UNSTABLE 0042 - diverging", 4, 42, 0, 0, 0},
        {"Error 0201 - lower case is no error", 0, 0, 0, 0, 0},
        {"   Done.", 0, 0, 0, 0, 0},
        {"ERROR 12345678 - only six columns are read", 1, 12345, 1, 0, 0},
        {"ERROR", 1, 0, 1, 0, 0},
        {"WARNING 2.5 - not an integer", 2, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // The number and severity are not reset here. Each row overwrites them by posting its own
        // line.
        DMESSAGERESETCOUNTERS();
        setMessageLine(1, c.line1);
        // Destination -2 writes nothing to the console. This lets the loop inspect the block
        // without any console text.
        DMESSAGE(-2);
        const DMessagesBlock& b = dmessages();
        EXPECT_EQ(b.severity, c.severity) << c.line1;
        EXPECT_EQ(b.number, c.number) << c.line1;
        EXPECT_EQ(b.errors, c.errors) << c.line1;
        EXPECT_EQ(b.warnings, c.warnings) << c.line1;
        EXPECT_EQ(b.checks, c.checks) << c.line1;
    }
    // output() returns the console text captured so far. Elsewhere it is called only to discard
    // text before a check.
    EXPECT_EQ(output(), "");  // -2 prints nowhere
}

TEST_F(MessagesTest, ConsoleFormAfterBlankLines) {
    // Destination 1 puts one blank line before the message. In the next step, destination 2 puts
    // two.
    postMessage("ERROR 0201 - Reading text line from file unit number 1001", 1);
    EXPECT_EQ(output(), "\nERROR 0201 - Reading text line from file unit number 1001\n");

    setMessageLine(1, "WARNING 0001 - first");
    setMessageLine(2, "   second, indented");
    setMessageLine(3, "third");
    DMESSAGE(2);
    EXPECT_EQ(output(), "\n\nWARNING 0001 - first\n   second, indented\nthird\n");

    // A line left open on the console is ended by the first line break.
    platform::console().write("Trying to open file a.asc...");
    // With an open line, the first of the leading line breaks ends it, so no blank line appears
    // between the open text and the message.
    postMessage("CHECK 0008 - x", 1);
    EXPECT_EQ(output(), "Trying to open file a.asc...\nCHECK 0008 - x\n");

    // With no blank line the message continues an open line.
    platform::console().write("open...");
    // Destination 0 adds no leading break, so the message text follows the open text on the same
    // line.
    postMessage("note", 0);
    EXPECT_EQ(output(), "open...note\n");

    // -1 prints only to the log unit, which is not set: nothing, but the message counts.
    const int errorsBefore = dmessages().errors;
    postMessage("ERROR 0002 - quiet", -1);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(dmessages().errors, errorsBefore + 1);
}

struct DetailCase {
    std::string d1, d2, d3, line4;
};

// The cases trace the joining rule. Detail 1 comes first, and each later non-empty detail is added
// after "; ". So ("a","","c") gives "a; c", and ("","b","") gives "; b". Trailing blanks are cut,
// but leading ones stay. When all three details are empty, no fourth line is printed.
TEST_F(MessagesTest, LineFourJoinsTheDetails) {
    const DetailCase cases[] = {
        {"a", "", "c", "a; c"}, {"", "b", "", "; b"},     {"a", "b", "c", "a; b; c"},
        {"", "", "", ""},       {"  a  ", "", "", "  a"},
    };
    for (const auto& c : cases) {
        setMessageLine(1, "CHECK 0001 - details");
        setMessageDetail(1, c.d1);
        setMessageDetail(2, c.d2);
        setMessageDetail(3, c.d3);
        DMESSAGE(0);
        const std::string expected = "CHECK 0001 - details\n" + (c.line4.empty() ? "" : c.line4 + "\n");
        EXPECT_EQ(output(), expected) << c.d1 << "|" << c.d2 << "|" << c.d3;
    }
}

TEST_F(MessagesTest, LocatedFormAndCodeGoOnOneLine) {
    DMessagesBlock& b = dmessages();
    b.located = -1;
    setMessageCode("XY:");
    setMessageLine(1, "ERROR 0100 - one");
    setMessageLine(3, "three");
    setMessageDetail(1, "d");
    DMESSAGE(0);
    EXPECT_EQ(output(), "XY: ERROR 0100 - one  three  d\n");
    EXPECT_EQ(b.located, 0);  // cleared with the message
}

TEST_F(MessagesTest, MessageIsClearedAfterPrinting) {
    DMessagesBlock& b = dmessages();
    // Setting logUnit to 0 keeps this message on the console only.
    b.logUnit = 0;
    b.x = 5.0;
    b.y = 6.0;
    setMessageLine(1, "WARNING 0007 - w");
    setMessageLine(2, "two");
    setMessageDetail(2, "det");
    setMessageCode("AB");
    DMESSAGE(0);
    output();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(messageLine(n), "") << n;
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(messageDetail(n), "") << n;
    EXPECT_EQ(messageCode(), "");
    // The location set before the message is also reset, so the next message does not inherit it.
    EXPECT_EQ(b.x, kNoLocation);
    EXPECT_EQ(b.y, kNoLocation);
    // Number, severity and counters stay.
    EXPECT_EQ(b.number, 7);
    EXPECT_EQ(b.severity, 2);
    EXPECT_EQ(b.warnings, 1);
    // The texts are blank-padded in the block itself.
    EXPECT_EQ(b.line[0][0], ' ');
    EXPECT_EQ(b.line[0][9999], ' ');
    EXPECT_EQ(b.code[3], ' ');

    // The reset affects only the counters. The last message number survives it.
    DMESSAGERESETCOUNTERS();
    EXPECT_EQ(b.warnings, 0);
    EXPECT_EQ(b.number, 7);
}

TEST_F(MessagesTest, StartUpStateIsCleared) {
    const DMessagesBlock& b = dmessages();
    EXPECT_EQ(b.x, -99999.0);
    EXPECT_EQ(b.y, -99999.0);
    EXPECT_EQ(b.located, 0);
    // Every counter and unit can only be zero or more here, so a zero sum means each of them is
    // zero.
    EXPECT_EQ(b.errors + b.warnings + b.checks + b.number + b.severity, 0);
    EXPECT_EQ(b.logUnit + b.csvUnit + b.msgMifUnit + b.chkMidUnit, 0);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(messageLine(n), "");
}

// Long texts are cut to the capacity rather than rejected. The code holds four characters, so
// "LONGCODE" keeps "LONG".
TEST_F(MessagesTest, TextSettersCutAtCapacityAndStopAtNul) {
    setMessageLine(1, std::string(12000, 'x'));
    EXPECT_EQ(messageLine(1).size(), kMessageLineCapacity);
    setMessageCode("LONGCODE");
    EXPECT_EQ(messageCode(), "LONG");
    // A C caller may leave a NUL-terminated text in the block.
    std::strcpy(dmessages().line[1], "from C");
    EXPECT_EQ(messageLine(2), "from C");
}

// The log receives the same text as the console, including the leading blank line. The CSV
// receives one record for each message with a non-zero severity: the number in four digits, the
// severity, x and y with three decimals, the lines joined by two blanks, and the three details.
// Every text is quoted, with inner quotes doubled.
TEST_F(MessagesTest, LogAndCsvUnitsReceiveCopies) {
    gmtest::TempDir dir;
    int log = 0, csv = 0;
    OPENFREEUNIT(log, "O ", dir.file("run.log"));
    OPENFREEUNIT(csv, "O ", dir.file("messages.csv"));
    // Any console text from opening the files is drained here, so the first check sees only the
    // message.
    output();
    DMessagesBlock& b = dmessages();
    b.logUnit = log;
    b.csvUnit = csv;

    setMessageLine(1, "ERROR 0201 - say \"hi\"");
    setMessageLine(2, "second");
    setMessageDetail(1, "d1");
    setMessageDetail(3, "d\"3");
    DMESSAGE(1);
    EXPECT_EQ(output(), "\nERROR 0201 - say \"hi\"\nsecond\nd1; d\"3\n");

    // Destination -1 writes to the log only, and -2 writes to the CSV only. Neither prints on the
    // console.
    postMessage("just a note", -1);  // log only; no CSV record for severity 0
    EXPECT_EQ(output(), "");
    postMessage("CHECK 0008 - c", -2);  // CSV only

    // Trailing blanks of the joined message do not count.
    b.x = 1234.5678;
    b.y = -0.0004;
    postMessage("WARNING 12 - w", -2);

    CLOSER(log);
    CLOSER(csv);
    EXPECT_EQ(gmtest::readFile(dir.file("run.log")),
              "\nERROR 0201 - say \"hi\"\nsecond\nd1; d\"3\njust a note\n");
    EXPECT_EQ(gmtest::readFile(dir.file("messages.csv")),
              " 0201, 1,      -99999.000,      -99999.000, \"ERROR 0201 - say \"\"hi\"\"  second\","
              " \"d1\", \"\", \"d\"\"3\"\n"
              " 0008, 3,      -99999.000,      -99999.000, \"CHECK 0008 - c\", \"\", \"\", \"\"\n"
              " 0012, 2,        1234.568,          -0.000, \"WARNING 12 - w\", \"\", \"\", \"\"\n");
}

// DMESSAGEXY writes the error to the msg layer files. The plain note and the check go to the chk
// layer files, each with its own font values. For each message it adds a text object at the point,
// and a row of the lines joined by two blanks, each followed by two blanks.
TEST_F(MessagesTest, MessageLayerTextObjects) {
    gmtest::TempDir dir;
    int mif = 0, mid = 0, cmif = 0, cmid = 0;
    OPENFREEUNIT(mif, "O ", dir.file("msg.mif"));
    OPENFREEUNIT(mid, "O ", dir.file("msg.mid"));
    OPENFREEUNIT(cmif, "O ", dir.file("chk.mif"));
    OPENFREEUNIT(cmid, "O ", dir.file("chk.mid"));
    output();
    DMessagesBlock& b = dmessages();
    b.msgMifUnit = mif;
    b.msgMidUnit = mid;
    b.chkMifUnit = cmif;
    b.chkMidUnit = cmid;
    b.labelWidth = 10.0;
    // The traced boxes start 2 to the right of the point and are labelWidth (10) wide. Their
    // height grows with the number of texts: 6 for three texts at (100,200), giving 197..203; 4
    // for two; 2 for one.
    b.labelHeight = 2.0;

    setMessageLine(1, "ERROR 0300 - a \"q\"");
    setMessageLine(2, "two");
    setMessageDetail(2, "det");
    DMESSAGEXY(1, 100.0, 200.0);
    // The code "XY:" is supplied by DMESSAGEXY, so the console line carries it although no code
    // was set.
    EXPECT_EQ(output(), "\nXY: ERROR 0300 - a \"q\"\ntwo\n; det\n");
    // The xy counters count alongside the general ones: this one error raises both xyErrors and
    // errors.
    EXPECT_EQ(b.xyErrors, 1);
    EXPECT_EQ(b.errors, 1);
    EXPECT_EQ(b.x, kNoLocation);  // cleared by DMESSAGE after printing

    setMessageLine(1, "Plain note");
    // The one-line form also shapes the layer text: the note's two lines appear joined by two
    // blanks in the MIF text.
    b.located = -1;
    setMessageLine(3, "three");
    DMESSAGEXY(-2, 1.0, 2.0);
    EXPECT_EQ(output(), "");

    setMessageLine(1, "CHECK 0005 - c");
    DMESSAGEXY(-2, 0.0, 0.0);
    EXPECT_EQ(b.xyChecks, 1);
    EXPECT_EQ(b.checks, 1);

    CLOSER(mif);
    CLOSER(mid);
    CLOSER(cmif);
    CLOSER(cmid);
    EXPECT_EQ(gmtest::readFile(dir.file("msg.mif")),
              "Text\n"
              "\"ERROR 0300 - a \"\"q\"\"\\ntwo\\n; det\"\n"
              "             102.000         197.000         112.000         203.000\n"
              "    Font (\"Arial\",257,0,16711935,0)\n"
              "    Label Line Arrow          100.000         200.000\n");
    EXPECT_EQ(gmtest::readFile(dir.file("msg.mid")), "\"ERROR 0300 - a \"\"q\"\"  two  ; det  \"\n");
    EXPECT_EQ(gmtest::readFile(dir.file("chk.mif")),
              "Text\n"
              "\"Plain note  three\"\n"
              "               3.000           0.000          13.000           4.000\n"
              "    Font (\"Arial\",257,0,53248,16777215)\n"
              "    Label Line Arrow            1.000           2.000\n"
              "Text\n"
              "\"CHECK 0005 - c\"\n"
              "               2.000          -1.000          12.000           1.000\n"
              "    Font (\"Arial\",257,0,255,16777215)\n"
              "    Label Line Arrow            0.000           0.000\n");
    EXPECT_EQ(gmtest::readFile(dir.file("chk.mid")), "\"Plain note  three  \"\n\"CHECK 0005 - c  \"\n");
}

TEST_F(MessagesTest, DlineWritesEightyUnderscores) {
    gmtest::TempDir dir;
    int u = 0;
    OPENFREEUNIT(u, "O ", dir.file("line.txt"));
    output();
    // Unit 0 is the console, so only one of the two rules reaches the file.
    DLINE(u);
    DLINE(0);
    EXPECT_EQ(output(), std::string(80, '_') + "\n" + std::string(80, '_') + "\n");
    CLOSER(u);
    EXPECT_EQ(gmtest::readFile(dir.file("line.txt")), std::string(80, '_') + "\n");
}

// fatalMessage never returns. It prints the message with destination 1 form, adds a blank line and
// a prompt, counts the error, and then throws FatalExit with status 1.
TEST_F(MessagesTest, FatalMessagePrintsThenEndsTheRun) {
    try {
        fatalMessage("ERROR 0203 - gone");
        FAIL() << "fatalMessage returned";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(output(), "\nERROR 0203 - gone\n\nPress Enter to Close\n");
    EXPECT_EQ(dmessages().errors, 1);
}

TEST_F(MessagesTest, BlockIsExportedByNameWithItsLayout) {
    // The shared library exports the block and the routines by name, and its block is in the
    // start-up state as soon as it is loaded.
    void* lib = dlopen(GM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    void* exported = dlsym(lib, "DMESSAGES");
    ASSERT_NE(exported, nullptr);
    for (const char* name : {"DMESSAGE", "DMESSAGEXY", "DMESSAGECLEAR", "DMESSAGERESETCOUNTERS", "DLINE"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    double loadedX = 0;
    // x sits at offset 0 as a double, and the first message line starts at offset 40. Its first
    // byte is a blank because the text buffers start blank-filled.
    std::memcpy(&loadedX, static_cast<unsigned char*>(exported) + 0, 8);
    EXPECT_EQ(loadedX, -99999.0);
    EXPECT_EQ(static_cast<unsigned char*>(exported)[40], ' ');
    dlclose(lib);

    // A caller fills the block by offset and calls the routine.
    auto* raw = reinterpret_cast<unsigned char*>(&DMESSAGES);
    // The symbol linked into the test is the same object that dmessages() returns, so writes by
    // offset and reads through the accessors see the same data.
    EXPECT_EQ(static_cast<void*>(raw), static_cast<void*>(&dmessages()));
    const char text[] = "WARNING 0009 - from outside";
    // The text is copied without its NUL. The blank padding after it ends the line, as in a
    // fixed-length caller.
    std::memcpy(raw + 40, text, sizeof text - 1);
    DMESSAGE(0);
    EXPECT_EQ(output(), "WARNING 0009 - from outside\n");
    int32_t number = 0, warnings = 0;
    // The fixed offsets are checked: number at 40088 and warnings at 40068, each a 4-byte integer.
    std::memcpy(&number, raw + 40088, 4);
    std::memcpy(&warnings, raw + 40068, 4);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(warnings, 1);
    double x = 0;
    std::memcpy(&x, raw + 0, 8);
    // The location was never set, so it still reads the start-up value after the message is
    // cleared.
    EXPECT_EQ(x, -99999.0);
}

}  // namespace
}  // namespace gm::core
