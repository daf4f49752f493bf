// Character sets: the MIF Charset names, the .cpg contents and the .dbf language drivers mapped
// onto each other and onto code pages; text read in them into UTF-8; names cut between letters.
#include "core/charsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "support/stop_capture.h"

namespace gm::core {
namespace {

using Form = LayerCharset::Form;

TEST(Charsets, MifNamesCpgContentsAndCodePages) {
    struct Case {
        Form form;
        std::string declared;
        std::string mif;       // the Charset of a MIF written from such text
        bool mifSaysTheSet;    // false: MapInfo has no name for the set
        std::string cpg;       // the .cpg of a shapefile written from it ("": none)
        std::string codePage;  // what its names are converted from
    } cases[] = {
        {Form::mif, "WindowsLatin1", "WindowsLatin1", true, "1252", "CP1252"},
        {Form::mif, "windowslatin1", "windowslatin1", true, "1252", "CP1252"},  // carried as it stands
        {Form::mif, "Neutral", "Neutral", true, "UTF-8", "UTF-8"},              // OGR's UTF-8
        {Form::mif, "UTF-8", "UTF-8", true, "UTF-8", "UTF-8"},                  // MapInfo's own
        {Form::mif, "WindowsCyrillic", "WindowsCyrillic", true, "1251", "CP1251"},
        {Form::mif, "WindowsJapanese", "WindowsJapanese", true, "932", "CP932"},
        {Form::mif, "CodePage850", "CodePage850", true, "850", "CP850"},
        {Form::mif, "ISO8859_2", "ISO8859_2", true, "88592", "ISO-8859-2"},
        // The rest of MapInfo's list is read by its own set.
        {Form::mif, "WindowsThai", "WindowsThai", true, "874", "CP874"},
        {Form::mif, "WindowsVietnamese", "WindowsVietnamese", true, "1258", "CP1258"},
        {Form::mif, "WindowsHebrew", "WindowsHebrew", true, "1255", "CP1255"},
        {Form::mif, "CodePage866", "CodePage866", true, "866", "CP866"},
        {Form::mif, "MacRoman", "MacRoman", true, "10000", "MACINTOSH"},
        {Form::mif, "PackedEUCJapaese", "PackedEUCJapaese", true, "EUC-JP", "EUC-JP"},
        {Form::mif, "LICS", "LICS", true, "", "LICS"},  // no .cpg form, no converter
        // A name outside the table goes to a converter as it stands (which may not know it).
        {Form::mif, "WindowsCyrilic", "WindowsCyrilic", true, "", "WindowsCyrilic"},
        {Form::cpg, "UTF-8", "Neutral", true, "UTF-8", "UTF-8"},
        {Form::cpg, "utf8", "Neutral", true, "utf8", "UTF-8"},
        {Form::cpg, "65001", "Neutral", true, "65001", "UTF-8"},
        {Form::cpg, "1252", "WindowsLatin1", true, "1252", "CP1252"},
        {Form::cpg, "CP1252", "WindowsLatin1", true, "CP1252",
         "CP1252"},  // as ogr2ogr -lco ENCODING writes it
        {Form::cpg, "ANSI 1251", "WindowsCyrillic", true, "ANSI 1251", "CP1251"},
        {Form::cpg, "Windows-1250", "WindowsLatin2", true, "Windows-1250", "CP1250"},
        {Form::cpg, "88591", "ISO8859_1", true, "88591", "ISO-8859-1"},
        {Form::cpg, "ISO-8859-1", "ISO8859_1", true, "ISO-8859-1", "ISO-8859-1"},
        {Form::cpg, "8859-5", "ISO8859_5", true, "8859-5", "ISO-8859-5"},
        {Form::cpg, "28592", "ISO8859_2", true, "28592", "ISO-8859-2"},
        {Form::cpg, "LATIN1", "ISO8859_1", true, "LATIN1", "ISO-8859-1"},
        {Form::cpg, "1258", "WindowsVietnamese", true, "1258", "CP1258"},
        {Form::cpg, "874", "WindowsThai", true, "874", "CP874"},
        {Form::cpg, "866", "CodePage866", true, "866", "CP866"},
        // MapInfo's Chinese sets under their other names.
        {Form::cpg, "Big5", "WindowsTradChinese", true, "Big5", "Big5"},
        {Form::cpg, "GBK", "WindowsSimpChinese", true, "GBK", "GBK"},
        {Form::cpg, "GB2312", "WindowsSimpChinese", true, "GB2312", "GB2312"},
        {Form::cpg, "936", "WindowsSimpChinese", true, "936", "CP936"},
        // Sets MapInfo has no name for.
        {Form::cpg, "KOI8-R", "WindowsLatin1", false, "KOI8-R", "KOI8-R"},
        {Form::cpg, "20866", "WindowsLatin1", false, "20866", "KOI8-R"},
        {Form::cpg, "ISO-8859-15", "WindowsLatin1", false, "ISO-8859-15", "ISO-8859-15"},
        {Form::cpg, "28605", "WindowsLatin1", false, "28605", "ISO-8859-15"},
        // A language driver's set, in its .cpg form.
        {Form::dbf, "1251", "WindowsCyrillic", true, "1251", "CP1251"},
        {Form::dbf, "88591", "ISO8859_1", true, "88591", "ISO-8859-1"},
        {Form::dbf, "895", "WindowsLatin1", false, "895", "CP895"},
        {Form::none, "", "WindowsLatin1", true, "", ""},
    };
    for (const Case& c : cases) {
        const LayerCharset charset{c.form, c.declared, "layer"};
        SCOPED_TRACE(c.declared);
        bool saysTheSet = !c.mifSaysTheSet;
        EXPECT_EQ(mifCharsetName(charset, saysTheSet), c.mif);
        EXPECT_EQ(saysTheSet, c.mifSaysTheSet);
        EXPECT_EQ(cpgContents(charset), c.cpg);
        EXPECT_EQ(codePageOf(charset), c.codePage);
    }
}

TEST(Charsets, DeclaredByACharsetLineACpgOrALanguageDriver) {
    struct Case {
        std::string line;
        std::string name;  // "": nothing declared
    } lines[] = {
        {"Charset \"WindowsLatin1\"", "WindowsLatin1"},
        {"  charset\t\"Neutral\"  ", "Neutral"},
        {"CHARSET WindowsCyrillic", "WindowsCyrillic"},
        {"Charset \"WindowsLatin1", "WindowsLatin1"},
        {"Charset \"Windows Cyrillic\"", "Windows Cyrillic"},
        {"Charset \"\"", ""},
        {"Charset", ""},
        {"Charsets \"x\"", ""},
        {"Delimiter \",\"", ""},
    };
    for (const Case& c : lines) {
        const LayerCharset charset = mifCharsetOfLine(c.line, "a.mif");
        EXPECT_EQ(charset.form, c.name.empty() ? Form::none : Form::mif) << c.line;
        EXPECT_EQ(charset.name, c.name) << c.line;
        EXPECT_EQ(charset.file, c.name.empty() ? "" : "a.mif") << c.line;
    }
    EXPECT_EQ(cpgCharset("  UTF-8 ").name, "UTF-8");
    EXPECT_EQ(cpgCharset("  UTF-8 ", "r.cpg").form, Form::cpg);
    EXPECT_EQ(cpgCharset("  UTF-8 ", "r.cpg").file, "r.cpg");
    EXPECT_FALSE(cpgCharset("   ").declared());

    // The language drivers as OGR reads them (ESRI's table); 0 and bytes outside it say nothing.
    struct Driver {
        unsigned char byte;
        std::string codePage;  // "": nothing declared
    } drivers[] = {
        {0x00, ""},       {0x01, "CP437"},  {0x02, "CP850"},      {0x03, "CP1252"}, {0x04, "MACINTOSH"},
        {0x05, ""},       {0x13, "CP932"},  {0x26, "CP866"},      {0x4D, "CP936"},  {0x4E, "CP949"},
        {0x4F, "CP950"},  {0x50, "CP874"},  {0x57, "ISO-8859-1"}, {0x58, "CP1252"}, {0x65, "CP866"},
        {0x68, "CP895"},  {0x7A, "CP936"},  {0x96, "CP10007"},    {0x98, ""},       {0xC8, "CP1250"},
        {0xC9, "CP1251"}, {0xCA, "CP1254"}, {0xCB, "CP1253"},     {0xCC, "CP1257"}, {0xFF, ""},
    };
    for (const Driver& d : drivers) {
        const LayerCharset charset = dbfLanguageDriverCharset(d.byte, "r.dbf");
        EXPECT_EQ(charset.declared(), !d.codePage.empty()) << int(d.byte);
        EXPECT_EQ(codePageOf(charset), d.codePage) << int(d.byte);
    }
    EXPECT_EQ(describedCharset(dbfLanguageDriverCharset(0xC9, "r.dbf")),
              "\"1251\" of the language driver of r.dbf");
    EXPECT_EQ(describedCharset(cpgCharset("KOI8-R", "k.cpg")), "\"KOI8-R\" of k.cpg");
}

TEST(Charsets, ValidUtf8) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"Reach 1", true},
        {"\xc3\x9c"
         "berflutung",
         true},                      // Ü
        {"\xe2\x82\xac", true},      // €
        {"\xf0\x9f\x8c\x8a", true},  // a four-byte character
        {"\xdc"
         "berflutung",
         false},                      // Latin-1 Ü
        {"Br\xc3", false},            // cut short at the end
        {"\xc3(", false},             // a continuation byte missing
        {"\x80", false},              // a stray continuation byte
        {"\xc0\xaf", false},          // an overlong "/"
        {"\xe0\x80\xaf", false},      // an overlong "/" in three bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

// Names made from text read in a declared set (given as a .cpg gives it): UTF-8 kept, anything
// else converted, whole to its last letter.
TEST(Charsets, TextInUtf8) {
    struct Case {
        std::string text;
        std::string codePage;  // as a .cpg declares it
        std::string utf8;
    } cases[] = {
        // Valid UTF-8 stays, whatever is declared.
        {"\xc3\x9c"
         "berflutung",
         "",
         "\xc3\x9c"
         "berflutung"},
        {"\xc3\x9c"
         "berflutung",
         "CP1251",
         "\xc3\x9c"
         "berflutung"},
        {"Reach 1", "CP1252", "Reach 1"},
        // Latin-1 where nothing is declared, and where UTF-8 is declared but the text is not.
        {"\xdc"
         "berflutung",
         "",
         "\xc3\x9c"
         "berflutung"},
        {"Br\xfc"
         "cke",
         "UTF-8",
         "Br\xc3\xbc"
         "cke"},
        // Windows-1252 in the range where ISO 8859-1 has control characters, also when ISO 8859-1
        // is declared; its undefined bytes become U+FFFD.
        {"\x80 \x93x\x94 \x9f", "CP1252", "\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d \xc5\xb8"},
        {"\x96\xe9", "ISO-8859-1", "\xe2\x80\x93\xc3\xa9"},
        {"a\x81"
         "b\x9d",
         "cp1252",
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
        // Control characters are left to dataName.
        {"\xe9\x01", "", "\xc3\xa9\x01"},
        // Other code pages through the C library's converters.
        {"\xcc\xee\xf1\xea\xe2\xe0", "CP1251", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"},  // Москва
        {"\xb3\xf3"
         "d\xbc",
         "ISO-8859-2",
         "\xc5\x82\xc3\xb3"
         "d\xc5\xba"},                          // łódź
        {"\x95\x5c", "CP932", "\xe8\xa1\xa8"},  // 表: its second byte is a backslash
        // A C1 control that a code page defines is no character of a name.
        {"\x85\xe9", "ISO-8859-2", "\xef\xbf\xbd\xc3\xa9"},
        // Converters that hold a letter back in case an accent follows give it at the end.
        {"\xe0\xe6\xe5\xf8 \xe0", "1255", "\xd7\x90\xd7\x96\xd7\x95\xd7\xa8 \xd7\x90"},  // אזור א
        {"S\xf4ng \xd0\xe0", "1258", "S\xc3\xb4ng \xc4\x90\xc3\xa0"},                    // Sông Đà
        {"Da\xec", "1258", "D\xc3\xa1"},  // a and a combining acute: á
        // UTF-8 whose last letter a writer cut short (a field of so many bytes): the letter goes.
        {"\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xb5_\xd0", "UTF-8", "\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xb5_"},  // Поле_
        {"\xe2\x82\xac\xe2\x82", "65001", "\xe2\x82\xac"},
        // ... not where nothing is declared (Br and Ã in Windows-1252), nor where a byte that is
        // not UTF-8 stands before the end.
        {"Br\xc3", "", "Br\xc3\x83"},
        {"\xe2\x82\xac\xe2(", "UTF-8", "\xc3\xa2\xe2\x80\x9a\xc2\xac\xc3\xa2("},
    };
    for (const Case& c : cases) {
        const std::string got = textInUtf8(c.text, cpgCharset(c.codePage));
        EXPECT_EQ(got, c.utf8) << c.text << " in " << c.codePage;
        EXPECT_TRUE(isValidUtf8(got)) << c.text << " in " << c.codePage;
    }
}

// A set no converter of the system opens for is read as Windows-1252, and the run says so once
// for each file and set, naming both; text that is valid UTF-8 needs no converter.
class NoConverter : public CapturedConsole {};

TEST_F(NoConverter, TextIsReadAsWindows1252AndEachSetWarnedAboutOnceNamingItsFile) {
    resetCharsetWarnings();
    EXPECT_EQ(textInUtf8("\xe9t\xe9", cpgCharset("NO-SUCH-PAGE", "a.cpg")), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(textInUtf8("\x80 \x81", cpgCharset(" no-such-page", "a.cpg")), "\xe2\x82\xac \xef\xbf\xbd");
    EXPECT_EQ(textInUtf8("Bach", cpgCharset("99999", "b.cpg")), "Bach");
    EXPECT_EQ(textInUtf8("Stra\xdf"
                         "e",
                         cpgCharset("99999", "b.cpg")),
              "Stra\xc3\x9f"
              "e");
    // A Charset name the program does not know, and one a MIF misspells.
    EXPECT_EQ(textInUtf8("\xd0\xe5\xea\xe0", mifCharsetOfLine("Charset \"WindowsCyrilic\"", "r.mif")),
              "\xc3\x90\xc3\xa5\xc3\xaa\xc3\xa0");
    EXPECT_EQ(textInUtf8("\xe9", mifCharsetOfLine("Charset \"Windows Cyrillic\"", "s.mif")), "\xc3\xa9");
    EXPECT_EQ(textInUtf8("\xe9", dbfLanguageDriverCharset(0x68, "k.dbf")), "\xc3\xa9");
    const std::string warning = ": names made from its text are read as Windows-1252.\n";
    EXPECT_EQ(platform::console().stopCapture(),
              "\nWARNING - No converter for the character set \"NO-SUCH-PAGE\" of a.cpg" + warning +
                  "\nWARNING - No converter for the character set \"99999\" of b.cpg (code page CP99999)" +
                  warning + "\nWARNING - No converter for the character set \"WindowsCyrilic\" of r.mif" +
                  warning + "\nWARNING - No converter for the character set \"Windows Cyrillic\" of s.mif" +
                  warning +
                  "\nWARNING - No converter for the character set \"895\" of the language driver of k.dbf "
                  "(code page CP895)" +
                  warning);
}

// A name cut to its field keeps whole letters: UTF-8 between two characters, a combining mark with
// its letter; the text of a layer in its own set, a character of several bytes whole.
TEST(Charsets, NamesAreCutBetweenLetters) {
    const std::string e = "\xc3\xa9";  // é
    const std::string e30 = [&] {
        std::string s;
        for (int k = 0; k < 30; ++k) s += e;
        return s;
    }();
    struct Utf8Case {
        std::string text;
        std::size_t letters;
        std::string kept;
    } utf8[] = {
        {"na_" + e30 + ".csv", 50, "na_" + e30 + ".csv"},  // 37 letters in 67 bytes
        {"na_" + e30, 10, "na_" + e30.substr(0, 14)},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"", 5, ""},
        {"\xe4\xb8\xad\xe6\x96\x87", 1, "\xe4\xb8\xad"},              // 中文
        {"\xf0\x9f\x8c\x8a\xf0\x9f\x8c\x8a", 1, "\xf0\x9f\x8c\x8a"},  // four-byte characters
        // a, combining grave, b: the mark stays with its letter or goes with it.
        {"xa\xcc\x80"
         "b",
         2, "x"},
        {"xa\xcc\x80"
         "b",
         3, "xa\xcc\x80"},
        {"\xd7\x90\xd6\xb8\xd7\x91", 1, ""},  // Hebrew alef with a qamats point, then bet
    };
    for (const Utf8Case& c : utf8) {
        EXPECT_EQ(utf8Prefix(c.text, c.letters), c.kept) << c.text << " to " << c.letters;
        EXPECT_TRUE(isValidUtf8(utf8Prefix(c.text, c.letters))) << c.text;
    }

    struct SetCase {
        std::string text;
        LayerCharset charset;
        std::size_t letters;
        std::string kept;
    } sets[] = {
        // Valid UTF-8 is cut as UTF-8, whatever is declared.
        {"na_" + e30, cpgCharset("1252"), 5, "na_" + e + e},
        // Windows-1252 and sets of one byte a character at a byte.
        {"S\xfc\xfc\xfc", cpgCharset("1252"), 2, "S\xfc"},
        {"\xd0\xe5\xea\xe0", cpgCharset("1251"), 3, "\xd0\xe5\xea"},
        // GBK: "a" and 中文 in two bytes each; a cut at 2 keeps "a" and 中.
        {"a\xd6\xd0\xce\xc4", cpgCharset("936"), 2, "a\xd6\xd0"},
        {"a\xd6\xd0\xce\xc4", cpgCharset("936"), 3, "a\xd6\xd0\xce\xc4"},
        // Windows-1258: a combining acute after "a" stays with it.
        {"Da\xec"
         "b",
         cpgCharset("1258"), 2, "D"},
        {"Da\xec"
         "b",
         cpgCharset("1258"), 3, "Da\xec"},
    };
    for (const SetCase& c : sets)
        EXPECT_EQ(prefixInCharset(c.text, c.charset, c.letters), c.kept) << c.text << " to " << c.letters;
}

// Names, labels and lines taken from data up to so many characters are cut in place, between two
// letters of their set: every cut of a UTF-8 text is UTF-8; a text declared UTF-8 that is not
// counts a byte that begins no letter as one; a text of no declared set (a control file's) is cut
// as UTF-8 when it is, else at a byte; a text no longer than the count stays as it is.
TEST(Charsets, TextsFromDataAreCutInPlaceBetweenLetters) {
    std::string euros;
    for (int k = 0; k < 40; ++k) euros += "\xe2\x82\xac";  // 40 x €: 120 bytes
    for (std::size_t letters = 0; letters <= 41; ++letters) {
        std::string text = euros;
        cutInCharset(text, cpgCharset("1252"), letters);
        EXPECT_EQ(text, euros.substr(0, 3 * std::min<std::size_t>(letters, 40))) << letters;
        EXPECT_TRUE(isValidUtf8(text)) << letters;
    }
    struct Case {
        std::string text;
        LayerCharset charset;
        std::size_t letters;
        std::string kept;
    } cases[] = {
        {euros, {}, 100, euros},                  // 40 letters: whole, as the property ID of -damages
        {"P-" + euros, {}, 3, "P-\xe2\x82\xac"},  // nothing declared: UTF-8 between letters
        {"S\xfc\xfc\xfc", {}, 2, "S\xfc"},        // nothing declared, not UTF-8: at a byte
        {"S\xfc\xfc\xfc", cpgCharset("1252"), 3, "S\xfc\xfc"},
        // Declared UTF-8 with a Windows-1252 byte in it: the byte is one letter, € another.
        {"\xfc\xe2\x82\xac\xe2\x82\xac", cpgCharset("UTF-8"), 2, "\xfc\xe2\x82\xac"},
        {"\xfc\xe2\x82\xac\xe2\x82\xac", mifCharsetOfLine("Charset \"Neutral\""), 1, "\xfc"},
        // GBK (936) and Shift JIS (932): letters of two bytes whole.
        {"a\xd6\xd0\xce\xc4\xd6\xd0", cpgCharset("936"), 3, "a\xd6\xd0\xce\xc4"},
        {"\x93\xfa\x96\x7b\x8c\xea", mifCharsetOfLine("Charset \"WindowsJapanese\""), 2,
         "\x93\xfa\x96\x7b"},  // 日本語 to 日本: the second byte of 本 is "{"
        {"abc", cpgCharset("936"), 3, "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        cutInCharset(text, c.charset, c.letters);
        EXPECT_EQ(text, c.kept) << c.text << " to " << c.letters;
        EXPECT_EQ(prefixInCharset(c.text, c.charset, c.letters), c.kept) << c.text << " to " << c.letters;
    }
}

// A text cut to a field of so many bytes (a .dbf's) keeps the characters that fit whole, in the
// set of its layer, and a combining mark with its letter.
TEST(Charsets, TextsAreCutToBytesBetweenCharacters) {
    const std::string e = "\xc3\xa9";  // é
    struct Case {
        std::string text;
        LayerCharset charset;
        std::size_t bytes;
        std::string kept;
    } cases[] = {
        {"x" + e + e, {}, 4, "x" + e},  // UTF-8: the second é would be split
        {"x" + e + e, {}, 5, "x" + e + e},
        {"x" + e + e, {}, 1, "x"},
        {e, {}, 1, ""},
        {"abc", cpgCharset("UTF-8"), 2, "ab"},
        {"\xe4\xb8\xad\xe6\x96\x87", {}, 5, "\xe4\xb8\xad"},  // 中文 in UTF-8
        {"xa\xcc\x80"
         "b",
         {},
         3,
         "x"},  // a combining grave goes with its letter
        // Windows-1252 and sets of one byte a character at a byte.
        {"S\xfc\xfc\xfc", cpgCharset("1252"), 2, "S\xfc"},
        // GBK, Big5, Korean and Japanese: "a" and two letters of two bytes each.
        {"a\xd6\xd0\xce\xc4", cpgCharset("936"), 4, "a\xd6\xd0"},
        {"a\xd6\xd0\xce\xc4", cpgCharset("936"), 2, "a"},
        {"a\xa4\xa4\xa4\xe5", cpgCharset("950"), 4, "a\xa4\xa4"},
        {"a\xc7\xd1\xb1\xdb", cpgCharset("949"), 4, "a\xc7\xd1"},
        {"a\x93\xfa\x96\x7b", cpgCharset("932"), 4, "a\x93\xfa"},  // 日本 in Shift JIS
        {"a\x93\xfa\x96\x7b", mifCharsetOfLine("Charset \"WindowsJapanese\""), 3, "a\x93\xfa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytePrefixInCharset(c.text, c.charset, c.bytes), c.kept) << c.text << " to " << c.bytes;
}

}  // namespace
}  // namespace gm::core
