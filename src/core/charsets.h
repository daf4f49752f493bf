#pragma once
// Character sets: how the text of a layer is read, and how a layer written from it says its set.
//
// A layer declares the set of its text in the Charset line of its MIF header, in the .cpg beside
// its shapefile, or (with no .cpg) in the language-driver byte of its .dbf. Its text is carried
// into output layers byte for byte, and each output declares the set in its own format's form:
// one table maps the MapInfo names, the .cpg forms and the converter names of the code pages onto
// each other (see charsets.cpp). Names made from the text (file names, the console lines that
// show them) are UTF-8: valid UTF-8 stays as it is, anything else is converted from the declared
// set, through the C library's converters (platform/codeconv) for every set but Windows-1252,
// which is read here. A set that cannot be read is read as Windows-1252, and a WARNING says so,
// naming the file that declares it and the set as written there.

#include <cstddef>
#include <string>
#include <string_view>

namespace gm::core {

struct LayerCharset {
    // none: nothing declared; mif: a Charset line; cpg: a .cpg; dbf: a .dbf's language driver.
    enum class Form { none, mif, cpg, dbf };
    Form form = Form::none;
    // As declared: the MIF Charset name or the .cpg contents, trimmed; for a language driver the
    // .cpg form of its set ("1251").
    std::string name;
    std::string file;  // the file that declares it (the .mif, .cpg or .dbf); empty when unknown

    bool declared() const { return form != Form::none; }
};

// The set of a MIF header line "Charset "NAME"" (the word in any case, the name with or without
// its quotes) declared in `file`; nothing declared for any other line or an empty name.
LayerCharset mifCharsetOfLine(std::string_view line, std::string_view file = {});
// The set of a .cpg file's first line; nothing declared when it is blank.
LayerCharset cpgCharset(std::string_view contents, std::string_view file = {});
// The set of a .dbf's language-driver byte (byte 29 of its header), as OGR reads it when no .cpg
// stands beside the shapefile (ESRI's table: 0x57 ISO 8859-1, 0xC9 Windows-1251, 0x4D 936, ...);
// nothing declared for 0 and for a byte the table does not hold.
LayerCharset dbfLanguageDriverCharset(unsigned char languageDriver, std::string_view file = {});

// The set as a message names it: its name as declared, in double quotes, and the file that
// declares it ("\"932\" of rivers.cpg", "\"1251\" of the language driver of rivers.dbf").
std::string describedCharset(const LayerCharset& charset);

// The Charset name for a MIF written from text in `charset`: a MIF's own name as it stands, the
// MapInfo name of any other declared set. `saysTheSet` is false when MapInfo has no name for the
// set: the name is then "WindowsLatin1", as for text that declares nothing.
std::string mifCharsetName(const LayerCharset& charset, bool& saysTheSet);
std::string mifCharsetName(const LayerCharset& charset);
// The WARNING that an output does not declare the set of the text written into it, `charset`
// (declared), as its format has no name for it: "WARNING - " + `saying` + " the set of its text (" +
// the set as describedCharset names it + "): " + `format` + " has no name for that set.", after an
// empty line.
void warnSetNotDeclared(std::string_view saying, const LayerCharset& charset, std::string_view format);
// The contents of the .cpg beside a shapefile written from text in `charset`: a .cpg's own
// contents as they stand, the .cpg form of a MapInfo name or a language driver's set; empty (no
// .cpg) when nothing is declared or a MapInfo name has no .cpg form.
std::string cpgContents(const LayerCharset& charset);
// The converter's name of the code page of text in `charset`: empty when nothing is declared;
// "UTF-8" for "Neutral" and the .cpg "UTF-8"; the name as declared for a .cpg or a MIF name
// outside the table (which no converter may know).
std::string codePageOf(const LayerCharset& charset);

// ---- text read in a character set ----

// Whether text is valid UTF-8: no stray or missing continuation byte, no overlong form, no
// surrogate, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// Text read from a layer that declares `charset`, in UTF-8, for the names made from it (and the
// console lines that show them): text that is valid UTF-8 stays as it is; any other text is
// converted from the set. Nothing declared, UTF-8 declared (text that is not UTF-8 after all),
// Windows-1252 and ISO 8859-1 (as web browsers read it) take Windows-1252, read here; any other
// set goes through the C library's converter, emptied at the text's end. A set no converter opens
// for is read as Windows-1252 too, and a WARNING, once a run for each file and set, names the
// file and the set as written there. A byte the set leaves undefined, and a C1 control character,
// become U+FFFD. Text declared UTF-8 whose last letter a writer cut short (a field of so many bytes)
// is read without that letter.
std::string textInUtf8(std::string_view text, const LayerCharset& charset);
// Back to the start of the run: no set warned about (for tests).
void resetCharsetWarnings();

// Valid UTF-8 text cut to at most `letters` characters, between two of them: a combining mark
// stays with the letter before it. Text of fewer characters comes back whole.
std::string utf8Prefix(std::string_view utf8, std::size_t letters);
// A name for files and console lines made from a layer's text: in UTF-8 (textInUtf8), without
// U+FEFF, cut to at most `letters` characters between two of them, without trailing blanks.
std::string nameInUtf8(std::string_view text, const LayerCharset& charset, std::size_t letters);
// Text of a layer that declares `charset`, cut in its own set to at most `letters` characters,
// between two of them, as it is kept for the layers written from it: valid UTF-8 as utf8Prefix
// cuts it (so does text declared UTF-8 that is not, a byte that begins no letter counting as one),
// the text of a set of several bytes a character where its converter finds the characters' ends,
// any other text at a byte. Every name, label and line taken from data up to so many characters
// is cut so; a text of no declared set (a control file's, a table's) with nothing declared: valid
// UTF-8 between letters, any other text at a byte.
std::string prefixInCharset(std::string_view text, const LayerCharset& charset, std::size_t letters);
// The same cut of a text in place; a text of at most `letters` bytes stays as it is, unlooked at.
void cutInCharset(std::string& text, const LayerCharset& charset, std::size_t letters);
// The same cut to at most `bytes` bytes, for the fields of a fixed width in bytes (a .dbf's): the
// characters that fit whole, a combining mark with its letter.
std::string_view bytePrefixInCharset(std::string_view text, const LayerCharset& charset, std::size_t bytes);

}  // namespace gm::core
