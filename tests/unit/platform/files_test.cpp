// The file layer: names, companion files, text lines, byte orders, shared handles, blocks,
// direct records, checked writes, the folder listing, and why a path cannot be written.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/units.h"
#include "platform/console.h"
#include "platform/dirs.h"
#include "platform/lineends.h"
#include "platform/outputs.h"
#include "support/testutil.h"

namespace gm::platform::files_test {
namespace {

using gmtest::folderNames;
using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

FileOpenSpec textIn() { return {}; }
FileOpenSpec bytes(bool write, ByteOrder order, bool truncate = true) {
    FileOpenSpec s;
    s.binary = true;
    s.write = write;
    s.create = write;
    s.truncate = write && truncate;
    s.order = order;
    return s;
}

std::vector<std::string> allLines(FileUnit& f) {
    std::vector<std::string> lines;
    std::string line;
    while (f.readLine(line) == IoStatus::Ok) lines.push_back(line);
    return lines;
}

TEST(FileNames, BackslashesAreMappedAndTrailingBlanksDropped) {
    EXPECT_EQ(osPath("C:\\data\\a.asc  "), "C:/data/a.asc");
    EXPECT_EQ(osPath("/tmp/x y.txt"), "/tmp/x y.txt");
    TempDir dir;
    writeFile(dir.file("a.txt"), "x\n");
    EXPECT_TRUE(fileExists(dir.str() + "\\a.txt"));
    EXPECT_FALSE(fileExists(dir.str()));  // a folder is no file
}

TEST(FileNames, CompanionFilesAreFoundIgnoringCase) {
    TempDir dir;
    writeFile(dir.file("Grid.HDR"), "ncols 1\n");
    writeFile(dir.file("exact.prj"), "PROJCS\n");
    writeFile(dir.file("EXACT.PRJ"), "other\n");
    EXPECT_EQ(resolveExistingPath(dir.file("grid.hdr")), dir.file("Grid.HDR"));
    EXPECT_EQ(resolveExistingPath(dir.file("exact.prj")), dir.file("exact.prj"));
    EXPECT_EQ(resolveExistingPath(dir.file("Exact.Prj")), dir.file("EXACT.PRJ"));  // sorted first
    EXPECT_EQ(resolveExistingPath(dir.file("none.dbf")), dir.file("none.dbf"));
    EXPECT_EQ(resolveExistingPath(dir.str() + "\\GRID.hdr"), dir.file("Grid.HDR"));
}

// The lines of a text with each kind of line end (LF, CRLF, CR CR LF, CR CR CR LF, CR alone, or
// these in turn); the last line has none when `lastEnded` is false. In turn, an empty line after a
// CR alone ends in a CR alone too: CRs and a LF after a CR alone would make one line end of them.
std::string withLineEnds(const std::vector<std::string>& lines, const std::string& kind, bool lastEnded) {
    static const char* const turns[] = {"\n", "\r", "\r\n", "\r\r\n"};
    std::string text;
    std::string before;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        text += lines[k];
        if (k + 1 == lines.size() && !lastEnded) break;
        std::string end = kind;
        if (kind == "mixed") end = before == "\r" && lines[k].empty() ? "\r" : turns[k % 4];
        text += end;
        before = end;
    }
    return text;
}

TEST(TextFiles, LinesEndingInLfCrLfCrCrLfOrACrAloneReadAlike) {
    // Line breaks on the edge of the handle's window of 256 KB: lines that fill the first window
    // but for one to four bytes, so that the window's end cuts a break of up to four bytes at each
    // of its bytes (a run of CRs that goes on in the next window waits for what ends it), one that
    // crosses the window and ends on the edge of the next, with empty lines after them (with CRs
    // alone, a run of CRs).
    const std::size_t window = std::size_t(1) << 18;
    const std::vector<std::vector<std::string>> texts = {
        {"ncols 3", "", "nrows 2", "last"},
        {std::string(window - 1, 'a'), "", "b"},
        {std::string(window - 2, 'a'), "", "", "", "b"},
        {std::string(window - 3, 'a'), "", "b", ""},
        {std::string(window - 4, 'a'), "b"},
        {"c", std::string(window - 3, 'a'), "", "", "d"},
        {std::string(2 * window - 1, 'a'), "", "e", ""},
    };
    TempDir dir;
    for (const auto& lines : texts) {
        for (const char* kind : {"\n", "\r\n", "\r\r\n", "\r\r\r\n", "\r", "mixed"}) {
            for (const bool lastEnded : {false, true}) {
                SCOPED_TRACE(testing::PrintToString(std::string(kind)) + " after " +
                             testing::PrintToString(lines.front().substr(0, 10)) + " (" +
                             std::to_string(lines.front().size()) + " bytes)" +
                             (lastEnded ? ", last ended" : ""));
                // A last empty line without its end is no line.
                std::vector<std::string> expected = lines;
                if (!lastEnded && expected.back().empty()) expected.pop_back();
                writeFile(dir.file("t.txt"), withLineEnds(lines, kind, lastEnded));
                FileUnit f;
                ASSERT_TRUE(f.open(dir.file("t.txt"), textIn()));
                EXPECT_TRUE(allLines(f) == expected);
                EXPECT_TRUE(f.atEnd());
                std::string line;
                EXPECT_EQ(f.readLine(line), IoStatus::End);
                // Each line again after a step back over it, and the line before it after two.
                f.rewind();
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                    f.backspace();
                    ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                    EXPECT_TRUE(line == expected[k]) << line.size() << " bytes, not " << expected[k].size();
                    if (k == 0) continue;
                    f.backspace();
                    f.backspace();
                    ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                    EXPECT_TRUE(line == expected[k - 1]) << "line " << k - 1;
                    ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                }
                EXPECT_EQ(f.readLine(line), IoStatus::End);
                f.close();
            }
        }
    }
}

TEST(TextFiles, ALongRunOfCrsIsLookedThroughOnce) {
    // Two million CRs across several windows: alone, each ends a line (the empty lines are read
    // without looking through the rest of the run again for each: that would not end); with a LF
    // after them, they are one line end, read and stepped back over as one.
    const std::size_t crs = 2000000;
    TempDir dir;
    for (const bool feed : {false, true}) {
        SCOPED_TRACE(feed ? "then a LF" : "alone");
        writeFile(dir.file("t.txt"), "a" + std::string(crs, '\r') + (feed ? "\n" : "") + "b\n");
        FileUnit f;
        ASSERT_TRUE(f.open(dir.file("t.txt"), textIn()));
        const std::vector<std::string> lines = allLines(f);
        ASSERT_EQ(lines.size(), feed ? 2 : crs + 1);
        EXPECT_EQ(lines.front(), "a");
        EXPECT_EQ(lines.back(), "b");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), std::ptrdiff_t(lines.size() - 2));
        // Back from the end: over "b", then over the line before it.
        f.backspace();
        f.backspace();
        std::string line;
        ASSERT_EQ(f.readLine(line), IoStatus::Ok);
        EXPECT_EQ(line, feed ? "a" : "");
        f.close();
    }
}

TEST(TextFiles, ACrThatEndsALineAloneBecomesALineFeed) {
    // Against a byte-by-byte rule, texts of CRs, LFs and other bytes of every length up to 70, so
    // that each CR and each run of CRs meets every offset of the sixteen-byte steps: a CR is made a
    // LF unless CRs and a LF follow it; a run of CRs at the end waits unless final.
    std::mt19937 rng(7);
    const char alphabet[] = {'\r', '\n', 'x', '\r', '\r'};
    for (int round = 0; round < 4000; ++round) {
        std::string text(rng() % 71, ' ');
        for (char& c : text) c = alphabet[rng() % 5];
        for (const bool final : {false, true}) {
            std::string want = text;
            std::size_t decided = want.size();
            for (std::size_t k = 0; k < want.size(); ++k) {
                if (want[k] != '\r') continue;
                std::size_t after = k;
                while (after < text.size() && text[after] == '\r') ++after;
                if (after < text.size()) {
                    if (text[after] != '\n') want[k] = '\n';
                } else if (final) {
                    want[k] = '\n';
                } else {
                    decided = std::min(decided, k);
                }
            }
            std::string got = text;
            char* const end = lineFeedsForLoneReturns(got.data(), got.data() + got.size(), final);
            ASSERT_EQ(std::size_t(end - got.data()), decided) << testing::PrintToString(text);
            ASSERT_EQ(got.substr(0, decided), want.substr(0, decided)) << testing::PrintToString(text);
            if (final) {
                ASSERT_EQ(got, want) << testing::PrintToString(text);
            }
        }
    }
}

TEST(TextFiles, MarksAtLinesStartsBecomeBlanksInBlocks) {
    // Against a byte-by-byte rule, texts of CRs, LFs, the mark's bytes and other bytes, handed to
    // linesReadyForBlocks in pieces of every size (what a piece leaves undecided goes on with the
    // next): the CRs decided as lineFeedsForLoneReturns decides them, then each mark at a line's
    // start (the text's, after a LF, after such a mark) three blanks, and nothing else changed.
    std::mt19937 rng(11);
    const char alphabet[] = {'\r', '\n', 'x', '\xEF', '\xBB', '\xBF', '\n'};
    const std::string mark = "\xEF\xBB\xBF";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t n = rng() % 90; text.size() < n;)
            text += rng() % 3 == 0 ? mark : std::string(1, alphabet[rng() % 7]);
        std::string want = text;
        lineFeedsForLoneReturns(want.data(), want.data() + want.size(), true);
        for (std::size_t k = 0; k < want.size(); ++k) {
            if (k > 0 && want[k - 1] != '\n') continue;
            while (want.compare(k, 3, mark) == 0) {
                want.replace(k, 3, "   ");
                k += 3;
            }
        }
        const std::size_t piece = 1 + rng() % 40;
        std::string got, held;
        bool lineStart = true;
        for (std::size_t at = 0; at <= text.size(); at += piece) {
            const bool final = at + piece > text.size();
            held += text.substr(at, piece);
            char* const ready = linesReadyForBlocks(held.data(), held.data() + held.size(), lineStart, final);
            got += held.substr(0, std::size_t(ready - held.data()));
            held.erase(0, std::size_t(ready - held.data()));
        }
        ASSERT_TRUE(held.empty());
        ASSERT_EQ(got, want) << testing::PrintToString(text) << " in pieces of " << piece;
    }
}

TEST(TextFiles, AByteOrderMarkAtTheStartIsPassedOver) {
    // A text begun with the UTF-8 byte-order mark reads as without it: its lines, its blocks, the
    // step back to its first line, a rewind, a seek to 0. A mark at another line's start is passed
    // over by the lines; a mark inside a line, in the blocks after the first mark, or at the start
    // of a file read as bytes, is the file's bytes.
    const std::string mark = "\xEF\xBB\xBF";
    TempDir dir;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {mark + "ncols 3\r\nnrows 2\r\n", {"ncols 3", "nrows 2"}},
        {mark + "\"upper\",1\r\r\n", {"\"upper\",1"}},
        {mark + "\n\nx", {"", "", "x"}},
        {mark, {}},
        {mark + mark + "a", {"a"}},
        {"\xEF\xBB" + std::string("x\n"), {"\xEF\xBB" + std::string("x")}},
        {"a\n" + mark + "b", {"a", "b"}},
        {"a" + mark + "\nb " + mark, {"a" + mark, "b " + mark}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        writeFile(dir.file("t.txt"), c.text);
        FileUnit f;
        ASSERT_TRUE(f.open(dir.file("t.txt"), textIn()));
        EXPECT_EQ(f.atEnd(), c.lines.empty());
        EXPECT_TRUE(allLines(f) == c.lines);
        std::string line;
        if (!c.lines.empty()) {
            f.rewind();
            ASSERT_EQ(f.readLine(line), IoStatus::Ok);
            f.backspace();
            f.backspace();  // at the start: stays there
            ASSERT_EQ(f.readLine(line), IoStatus::Ok);
            EXPECT_EQ(line, c.lines.front());
        }
        const std::string rest = c.text.starts_with(mark) ? c.text.substr(3) : c.text;
        for (const bool seek : {false, true}) {
            if (seek)
                f.seek(0);
            else
                f.rewind();
            std::string block(c.text.size() + 1, '?');
            block.resize(f.readBlock(block.data(), block.size()));
            EXPECT_EQ(block, rest);
        }
        f.close();
        // As bytes, the file is what it holds.
        ASSERT_TRUE(f.open(dir.file("t.txt"), bytes(false, ByteOrder::Little)));
        std::string all(c.text.size(), '?');
        EXPECT_EQ(f.readBlock(all.data(), all.size()), c.text.size());
        EXPECT_EQ(all, c.text);
        f.close();
    }
}

TEST(TextFiles, AByteOrderMarkAtALinesStartIsPassedOver) {
    // Texts joined from files that each began with the mark, and a mark written twice: with each
    // kind of line end, the lines read, and read again after a step back, as without the marks,
    // also where the edge of the handle's window of 256 KB cuts a mark after each of its bytes.
    const std::string mark = "\xEF\xBB\xBF";
    const std::size_t window = std::size_t(1) << 18;
    const std::vector<std::string> lines = {"ncols 3", "", "\"lower\",1", "last"};
    TempDir dir;
    for (const char* end : {"\n", "\r\n", "\r\r\n", "\r"}) {
        for (const std::size_t before : {std::size_t(0), window, window - 1, window - 2}) {
            SCOPED_TRACE(testing::PrintToString(std::string(end)) + " after " + std::to_string(before) +
                         " bytes");
            std::vector<std::string> expected;
            std::string text;
            if (before > 0) {
                expected.push_back(std::string(before - std::strlen(end), 'a'));
                text = expected.back() + end;
            }
            for (std::size_t k = 0; k < lines.size(); ++k) {
                expected.push_back(lines[k]);
                text += (k == 2 ? mark + mark : mark) + lines[k] + end;
            }
            writeFile(dir.file("t.txt"), text);
            FileUnit f;
            ASSERT_TRUE(f.open(dir.file("t.txt"), textIn()));
            EXPECT_TRUE(allLines(f) == expected);
            f.rewind();
            std::string line;
            for (const std::string& want : expected) {
                ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                f.backspace();
                ASSERT_EQ(f.readLine(line), IoStatus::Ok);
                EXPECT_TRUE(line == want) << testing::PrintToString(line.substr(0, 20));
            }
            EXPECT_EQ(f.readLine(line), IoStatus::End);
            f.close();
        }
    }
}

TEST(TextFiles, AUtf16TextIsToldAtItsOpen) {
    // A text saved as "Unicode" begins with FF FE (little-endian) or FE FF (big-endian): opened as
    // a text to be read, it says so; as bytes, or opened to be written, it is the file's bytes.
    struct Case {
        std::string text;
        bool utf16;
    };
    const Case cases[] = {
        {"\xFF\xFE" + std::string("n\0c\0o\0l\0s\0\n\0", 12), true},
        {"\xFE\xFF" + std::string("\0n\0c\0o\0l\0s\0\n", 12), true},
        {"\xFF\xFE", true},
        {"\xEF\xBB\xBFncols 3\n", false},
        {"\xFFncols\n", false},
        {"\xFE", false},
        {"", false},
        {"ncols 3\n\xFF\xFE", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        writeFile(dir.file("t.txt"), c.text);
        FileUnit f;
        ASSERT_TRUE(f.open(dir.file("t.txt"), textIn()));
        EXPECT_EQ(f.utf16Text(), c.utf16);
        f.close();
        ASSERT_TRUE(f.open(dir.file("t.txt"), bytes(false, ByteOrder::Little)));
        EXPECT_FALSE(f.utf16Text());
        std::string all(c.text.size(), '?');
        EXPECT_EQ(f.readBlock(all.data(), all.size()), c.text.size());
        EXPECT_EQ(all, c.text);
        f.close();
    }
}

TEST(TextFiles, StepBackRewindAndEndOfFile) {
    TempDir dir;
    writeFile(dir.file("a.txt"), "one\ntwo\nthree\n");
    FileUnit f;
    ASSERT_TRUE(f.open(dir.file("a.txt"), textIn()));
    std::string line;
    f.backspace();  // at the start: stays there
    (void)f.readLine(line);
    (void)f.readLine(line);
    EXPECT_EQ(line, "two");
    f.backspace();
    (void)f.readLine(line);
    EXPECT_EQ(line, "two");
    f.backspace();
    f.backspace();  // twice: the line before
    (void)f.readLine(line);
    EXPECT_EQ(line, "one");
    (void)f.readLine(line);
    (void)f.readLine(line);
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(f.atEnd());
    f.backspace();
    EXPECT_FALSE(f.atEnd());
    (void)f.readLine(line);
    EXPECT_EQ(line, "three");
    f.rewind();
    (void)f.readLine(line);
    EXPECT_EQ(line, "one");
    f.close();
}

TEST(TextFiles, LongLinesAcrossTheBufferAndWritingWithLf) {
    TempDir dir;
    std::string longLine(700000, 'x');
    longLine[0] = 'a';
    longLine.back() = 'z';
    {
        FileUnit w;
        FileOpenSpec out;
        out.write = out.create = out.truncate = true;
        ASSERT_TRUE(w.open(dir.file("big.txt"), out));
        for (int i = 0; i < 3; ++i) w.writeLine(longLine);
        w.writeText("tail");
        w.close();
    }
    EXPECT_EQ(readFile(dir.file("big.txt")).size(), 3 * 700001 + 4);
    FileUnit f;
    ASSERT_TRUE(f.open(dir.file("big.txt"), textIn()));
    auto lines = allLines(f);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], longLine);
    EXPECT_EQ(lines[3], "tail");
    f.backspace();
    f.backspace();
    std::string line;
    (void)f.readLine(line);
    EXPECT_EQ(line, longLine);
    f.close();
}

TEST(BinaryFiles, ValuesRoundTripInBothByteOrders) {
    TempDir dir;
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        std::string name = dir.file(order == ByteOrder::Big ? "be.bin" : "le.bin");
        {
            FileUnit w;
            ASSERT_TRUE(w.open(name, bytes(true, order)));
            w.write<int32_t>(9994);
            w.write<int16_t>(-2);
            w.write<float>(1.5f);
            w.write<double>(-0.25);
            std::vector<float> many(100000);
            for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i) * 0.5f;
            w.writeArray(many.data(), many.size());
            w.write<uint8_t>(26);
            w.close();
        }
        std::string raw = readFile(name);
        ASSERT_EQ(raw.size(), 4u + 2 + 4 + 8 + 400000 + 1);
        const unsigned char code[4] = {0x00, 0x00, 0x27, 0x0A};  // 9994
        for (int k = 0; k < 4; ++k) {
            unsigned char expect = order == ByteOrder::Big ? code[k] : code[3 - k];
            EXPECT_EQ(static_cast<unsigned char>(raw[static_cast<size_t>(k)]), expect);
        }
        FileUnit r;
        ASSERT_TRUE(r.open(name, bytes(false, order)));
        int32_t i32 = 0;
        int16_t i16 = 0;
        float f = 0;
        double d = 0;
        EXPECT_EQ(r.read(i32), IoStatus::Ok);
        EXPECT_EQ(r.read(i16), IoStatus::Ok);
        EXPECT_EQ(r.read(f), IoStatus::Ok);
        EXPECT_EQ(r.read(d), IoStatus::Ok);
        EXPECT_EQ(i32, 9994);
        EXPECT_EQ(i16, -2);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, -0.25);
        std::vector<float> back(100000);
        EXPECT_EQ(r.readArray(back.data(), back.size()), IoStatus::Ok);
        EXPECT_EQ(back[99999], 99999 * 0.5f);
        uint8_t eof = 0;
        EXPECT_EQ(r.read(eof), IoStatus::Ok);
        EXPECT_EQ(eof, 26);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(r.read(i32), IoStatus::End);
        r.close();
    }
}

TEST(BinaryFiles, ShortReadIsAnErrorAndBlocksPassTheBuffer) {
    TempDir dir;
    writeFile(dir.file("short.bin"), std::string(6, '\x01'));
    FileUnit r;
    ASSERT_TRUE(r.open(dir.file("short.bin"), bytes(false, ByteOrder::Little)));
    int32_t v[2];
    EXPECT_EQ(r.readArray(v, 2), IoStatus::Error);
    r.close();

    // Small writes, a large block and small writes again come out in order.
    std::vector<char> block(3 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    FileUnit w;
    ASSERT_TRUE(w.open(dir.file("blocks.bin"), bytes(true, ByteOrder::Little)));
    w.writeBlock("head", 4);
    w.writeBlock(block.data(), block.size());
    w.writeBlock("tail", 4);
    w.close();
    std::string raw = readFile(dir.file("blocks.bin"));
    ASSERT_EQ(raw.size(), block.size() + 8);
    EXPECT_EQ(raw.substr(0, 4), "head");
    EXPECT_EQ(0, std::memcmp(raw.data() + 4, block.data(), block.size()));
    EXPECT_EQ(raw.substr(raw.size() - 4), "tail");
    FileUnit r2;
    ASSERT_TRUE(r2.open(dir.file("blocks.bin"), bytes(false, ByteOrder::Little)));
    r2.seek(4);
    std::vector<char> back(block.size());
    EXPECT_EQ(r2.readBlock(back.data(), back.size()), back.size());
    EXPECT_EQ(back, block);
    r2.close();
}

TEST(BinaryFiles, BlocksLargerThanOneWritePieceArriveWhole) {
    // Large blocks go to the file in pieces of a few MB: sizes on both sides of a piece and a
    // block of several pieces at an odd offset, in both byte orders.
    TempDir dir;
    struct Case {
        size_t floats;
        ByteOrder order;
    };
    const Case cases[] = {{(size_t(4) << 20) / 4, ByteOrder::Little},
                          {(size_t(4) << 20) / 4 + 1, ByteOrder::Little},
                          {(size_t(9) << 20) / 4 + 3, ByteOrder::Little},
                          {(size_t(9) << 20) / 4 + 3, ByteOrder::Big}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floats);
        std::vector<float> values(c.floats);
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.37f - 1e5f;
        FileUnit w;
        ASSERT_TRUE(w.open(dir.file("big.bin"), bytes(true, c.order)));
        w.writeBlock("abc", 3);
        w.writeArray(values.data(), values.size());
        w.writeBlock("tail", 4);
        w.close();
        const std::string raw = readFile(dir.file("big.bin"));
        ASSERT_EQ(raw.size(), 3 + values.size() * 4 + 4);
        EXPECT_EQ(raw.substr(0, 3), "abc");
        EXPECT_EQ(raw.substr(raw.size() - 4), "tail");
        size_t wrong = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            unsigned char b[4];
            std::memcpy(b, raw.data() + 3 + 4 * i, 4);
            if (c.order == ByteOrder::Big) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
            float v;
            std::memcpy(&v, b, 4);
            if (std::memcmp(&v, &values[i], 4) != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(SharedFiles, TwoUnitsOnOneFileWriteInOrder) {
    // The shapefile pattern: every field is written as zeros through one unit, then with its
    // value through the other unit; each unit keeps its own position.
    TempDir dir;
    std::string name = dir.file("a.shp");
    writeFile(name, std::string(200, 'J'));  // an older, longer file of the same name
    FileUnit le, be;
    ASSERT_TRUE(le.open(name, bytes(true, ByteOrder::Little, false)));
    ASSERT_TRUE(be.open(name, bytes(true, ByteOrder::Big, false)));
    EXPECT_EQ(le.identity(), be.identity());
    be.write<int32_t>(9994);  // bytes 0-3 big-endian
    le.write<int32_t>(0);     // le catches up with zeros: overwrites the value!
    le.rewind();
    be.rewind();
    le.write<int32_t>(0);
    be.write<int32_t>(9994);  // the value written last at bytes 0-3
    be.write<int32_t>(0);
    le.write<int32_t>(1000);  // bytes 4-7 little-endian
    le.truncateHere();
    le.close();
    be.close();
    std::string raw = readFile(name);
    ASSERT_EQ(raw.size(), 8u);
    EXPECT_EQ(raw.substr(0, 4), std::string("\x00\x00\x27\x0A", 4));
    EXPECT_EQ(raw.substr(4, 4), std::string("\xE8\x03\x00\x00", 4));
}

// Writes text as the whole of an output through a unit of its own.
void writeOutput(const std::string& name, const std::string& text) {
    FileUnit f;
    FileOpenSpec out;
    out.write = out.create = out.truncate = true;
    ASSERT_TRUE(f.open(name, out));
    f.writeText(text);
    f.close();
}

TEST(OutputSets, MembersTakeTheirNamesTogether) {
    TempDir dir;
    writeFile(dir.file("g.hdr"), "earlier hdr");
    writeFile(dir.file("g.flt"), "earlier flt");
    {
        OutputSet set("grid", "g");
        writeOutput(dir.file("g.hdr"), "new hdr");
        // Closed, but not in place before the rest of its set; its name reaches what was written.
        EXPECT_EQ(readFile(dir.file("g.hdr")), "earlier hdr");
        int64_t size = 0;
        EXPECT_TRUE(fileSize(dir.file("g.hdr"), size));
        EXPECT_EQ(size, 7);
        writeOutput(dir.file("g.flt"), "new flt");
        writeOutput(dir.file("g.prj"), "new prj");
        EXPECT_EQ(readFile(dir.file("g.flt")), "earlier flt");
        set.seal();
    }
    EXPECT_EQ(readFile(dir.file("g.hdr")), "new hdr");
    EXPECT_EQ(readFile(dir.file("g.flt")), "new flt");
    EXPECT_EQ(readFile(dir.file("g.prj")), "new prj");
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));

    // Sealed while a member is still open (a layer): in place when that member closes.
    FileUnit mid;
    {
        OutputSet set("grid", "g");
        writeOutput(dir.file("l.mif"), "mif");
        FileOpenSpec out;
        out.write = out.create = out.truncate = true;
        ASSERT_TRUE(mid.open(dir.file("l.mid"), out));
        set.seal();
    }
    mid.writeText("mid");
    EXPECT_FALSE(std::filesystem::exists(dir.file("l.mif")));
    mid.close();
    EXPECT_EQ(readFile(dir.file("l.mif")), "mif");
    EXPECT_EQ(readFile(dir.file("l.mid")), "mid");
}

TEST(OutputSets, ASetThatIsNotFinishedLeavesTheEarlierFiles) {
    struct Case {
        const char* name;
        bool discard;  // the run ends on an error (else the writer drops the set unsealed)
    };
    for (const Case& c : {Case{"set dropped", false}, Case{"staged outputs discarded", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("g.hdr"), "earlier hdr");
        writeFile(dir.file("g.flt"), "earlier flt");
        {
            OutputSet set("grid", "g");
            writeOutput(dir.file("g.hdr"), "new hdr");
            writeOutput(dir.file("g.flt"), "new flt");
            writeOutput(dir.file("g.prj"), "new prj");
            if (c.discard) {
                discardStagedOutputs();
                set.seal();
            }
        }
        EXPECT_EQ(readFile(dir.file("g.hdr")), "earlier hdr");
        EXPECT_EQ(readFile(dir.file("g.flt")), "earlier flt");
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr"}));
    }
}

TEST(SharedFiles, AReaderSeesBufferedWritesOfTheSameRun) {
    TempDir dir;
    std::string name = dir.file("log.txt");
    FileUnit w;
    FileOpenSpec out;
    out.write = out.create = out.truncate = true;
    ASSERT_TRUE(w.open(name, out));
    w.writeLine("first");
    FileUnit r;
    ASSERT_TRUE(r.open(name, textIn()));
    std::string line;
    EXPECT_EQ(r.readLine(line), IoStatus::Ok);
    EXPECT_EQ(line, "first");
    r.close();
    w.close();
}

TEST(DirectRecords, RecordsOfFourBytesRewriteInPlace) {
    TempDir dir;
    std::string name = dir.file("t.dbf");
    writeFile(name, std::string(12, '\0'));
    core::resetUnits();
    core::openDirect(1001, name, ByteOrder::Little, 4);
    core::unitFile(1001).seekRecord(2);
    core::unitFile(1001).write<int32_t>(7);
    core::closeDirect(1001);
    core::openDirect(1001, name, ByteOrder::Big, 4);
    core::unitFile(1001).seekRecord(3);
    core::unitFile(1001).write<int32_t>(50);
    core::closeDirect(1001);
    EXPECT_EQ(readFile(name), std::string("\0\0\0\0\x07\0\0\0\0\0\0\x32", 12));
    core::resetUnits();
}

TEST(CheckedWrites, AFailedWriteEndsTheRunWithAnErrorLine) {
    core::resetUnits();
    core::setExitThrows(true);
    console().reset();
    console().setInputText("");
    console().startCapture();
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", "/dev/full");
    ASSERT_EQ(unit, 1001);
    core::unitFile(unit).writeLine("lost?");
    try {
        core::CLOSER(unit);  // the write reaches the device here and fails
        ADD_FAILURE() << "no fatal exit";
    } catch (const core::FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    std::string out = console().stopCapture();
    EXPECT_NE(
        out.find("\nERROR - Could not write out and close file \"/dev/full\" (No space left on device).\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Press Enter to Close"), std::string::npos);
    EXPECT_EQ(out.find("...Closed File Unit:"), std::string::npos);
    core::setExitThrows(false);
    console().reset();
    core::resetUnits();
}

TEST(FileTimes, ModificationTimeInSeconds) {
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    int64_t t = 0;
    ASSERT_TRUE(fileModificationTime(dir.file("a.txt"), t));
    EXPECT_GT(t, 1500000000);
    EXPECT_FALSE(fileModificationTime(dir.file("none.txt"), t));
}

TEST(Folders, WildcardsListSortedFilesOnly) {
    TempDir dir;
    for (const char* n : {"b_max.asc", "a_max.asc", "a_max.prj", "c.asc", "A_MAX.ASC"})
        writeFile(dir.file(n), "");
    ASSERT_TRUE(createFolders(dir.file("sub_max.asc")));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/*_max.asc"),
              (std::vector<std::string>{dir.file("a_max.asc"), dir.file("b_max.asc")}));
    EXPECT_EQ(listMatchingFiles(dir.str() + "\\*.prj"),
              (std::vector<std::string>{dir.str() + "\\a_max.prj"}));
    EXPECT_EQ(listMatchingFiles(dir.file("c.asc")), (std::vector<std::string>{dir.file("c.asc")}));
    EXPECT_TRUE(listMatchingFiles(dir.file("none*.asc")).empty());
    EXPECT_TRUE(listMatchingFiles(dir.file("missing/*.asc")).empty());

    // As the shell's "*": hidden names only for a pattern whose name begins with "." itself; the
    // order of the bytes ("-" before "0", "Z" before "a"); names that lead to no file (a broken
    // link, a link loop) listed, which fileExists then refuses.
    for (const char* n : {".hidden_max.asc", "._a_max.asc", "v_100.grd", "v_10-yr.grd", "v_a.grd", "v_Z.grd"})
        writeFile(dir.file(n), "");
    std::filesystem::create_symlink("/nonexistent/gone.grd", dir.file("gone.grd"));
    std::filesystem::create_symlink("loop.grd", dir.file("loop.grd"));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/*_max.asc"),
              (std::vector<std::string>{dir.file("a_max.asc"), dir.file("b_max.asc")}));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/.*_max.asc"),
              (std::vector<std::string>{dir.file("._a_max.asc"), dir.file(".hidden_max.asc")}));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/*.grd"),
              (std::vector<std::string>{dir.file("gone.grd"), dir.file("loop.grd"), dir.file("v_10-yr.grd"),
                                        dir.file("v_100.grd"), dir.file("v_Z.grd"), dir.file("v_a.grd")}));
    EXPECT_FALSE(fileExists(dir.file("gone.grd")));
    EXPECT_FALSE(fileExists(dir.file("loop.grd")));

    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},           {"*", "abc", true},      {"a*c", "abc", true},
        {"a*c", "abcd", false},    {"*b*", "abc", true},    {"a**", "a", true},
        {"*.asc", "x.ASC", false}, {"a*a*a", "aaaa", true}, {"a*b", "aaab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Kept listings last for one test; every other test lists folders afresh.
struct KeptListingsForThisTest {
    KeptListingsForThisTest() { keepFolderListings(); }
    ~KeptListingsForThisTest() { stopKeepingFolderListings(); }
};

TEST(Folders, KeptListingsReadEachFolderOnceAndHoldTheRunsOwnFiles) {
    TempDir dir;
    writeFile(dir.file("Grid.HDR"), "");
    writeFile(dir.file("a.asc"), "");
    KeptListingsForThisTest kept;
    const int64_t before = folderListingCount();
    EXPECT_EQ(resolveExistingPath(dir.file("grid.hdr")), dir.file("Grid.HDR"));
    // The same folder however it is written: no second reading.
    EXPECT_EQ(resolveExistingPath(dir.str() + "\\.\\GRID.hdr"), dir.str() + "/./Grid.HDR");
    EXPECT_EQ(resolveExistingPath(dir.file("none.prj")), dir.file("none.prj"));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/*.asc"), (std::vector<std::string>{dir.file("a.asc")}));
    EXPECT_EQ(folderListingCount() - before, 1);

    // Files the run creates join the kept listing, found ignoring case and by wildcards.
    for (const char* name : {"Out.PRJ", "b.asc"}) {
        FileUnit w;
        ASSERT_TRUE(w.open(dir.file(name), bytes(true, ByteOrder::Little)));
        w.close();
    }
    EXPECT_EQ(resolveExistingPath(dir.file("out.prj")), dir.file("Out.PRJ"));
    EXPECT_EQ(listMatchingFiles(dir.str() + "/*.asc"),
              (std::vector<std::string>{dir.file("a.asc"), dir.file("b.asc")}));
    // A name given exactly is found even when others wrote it after the folder was read.
    writeFile(dir.file("Later.hdr"), "");
    EXPECT_EQ(resolveExistingPath(dir.file("Later.hdr")), dir.file("Later.hdr"));
    // An entry that went away since is passed over.
    std::filesystem::remove(dir.file("Grid.HDR"));
    EXPECT_EQ(resolveExistingPath(dir.file("grid.hdr")), dir.file("grid.hdr"));
    EXPECT_EQ(folderListingCount() - before, 1);

    // Without kept listings every search reads its folder again.
    stopKeepingFolderListings();
    EXPECT_EQ(resolveExistingPath(dir.file("later.HDR")), dir.file("Later.hdr"));
    EXPECT_EQ(resolveExistingPath(dir.file("OUT.prj")), dir.file("Out.PRJ"));
    EXPECT_EQ(folderListingCount() - before, 3);
}

TEST(Folders, CreatedWithParents) {
    TempDir dir;
    std::string folder = dir.str() + "\\x\\y\\z";
    EXPECT_FALSE(folderExists(folder));
    EXPECT_TRUE(createFolders(folder));
    EXPECT_TRUE(folderExists(dir.file("x/y/z")));
    writeFile(dir.file("f"), "");
    std::string why;
    EXPECT_FALSE(createFolders(dir.file("f/g"), &why));
    EXPECT_FALSE(why.empty());
}

// The reason a writer outside the FileUnits gives for a file it could not make: the system's, from
// the status of the path and its folder alone (nothing is made), empty where nothing stands in
// the way. The last cases hold only for a user whom permission bits stop (not root).
TEST(Folders, ReasonAPathCannotBeWritten) {
    TempDir dir;
    writeFile(dir.file("plain.txt"), "text\n");
    writeFile(dir.file("locked.txt"), "text\n");
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_directory(dir.file("closed"));
    const struct {
        std::string path;
        std::string reason;
        bool permissions;  // stops only a user whom permission bits stop
    } cases[] = {
        {dir.file("nofolder/x.nc"), std::strerror(ENOENT), false},
        {dir.file("no/such/folder/x.nc"), std::strerror(ENOENT), false},
        {dir.file("plain.txt/x.nc"), std::strerror(ENOTDIR), false},
        {dir.file("plain.txt/deeper/x.nc"), std::strerror(ENOTDIR), false},
        {dir.file("folder"), std::strerror(EISDIR), false},
        {"", std::strerror(ENOENT), false},
        {dir.str() + "\\new.nc", "", false},
        {dir.file("plain.txt"), "", false},
        {dir.file("folder/new.nc"), "", false},
        {dir.file("locked.txt"), std::strerror(EACCES), true},
        {dir.file("closed/new.nc"), std::strerror(EACCES), true},
    };
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::owner_read);
    std::filesystem::permissions(dir.file("closed"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::vector<std::string> before = folderNames(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.permissions && ::geteuid() == 0) continue;
        EXPECT_EQ(reasonPathCannotBeWritten(c.path), c.reason);
    }
    EXPECT_EQ(folderNames(dir), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
    std::filesystem::permissions(dir.file("closed"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace gm::platform::files_test
