// The character set a layer declares for its text: the Charset line of a MIF header, the .cpg
// file beside a shapefile. A layer written from another layer's text declares that layer's set,
// in its own format's form; the text itself is copied byte for byte.
//
// The two forms map onto each other by one table (the names OGR's MapInfo driver reads and
// writes, the .cpg contents of ESRI and OGR):
//   WindowsLatin1 1252, WindowsLatin2 1250, WindowsCyrillic 1251, WindowsGreek 1253,
//   WindowsTurkish 1254, WindowsHebrew 1255, WindowsArabic 1256, WindowsBalticRim 1257,
//   WindowsJapanese 932, WindowsSimpChinese 936, WindowsKorean 949, WindowsTradChinese 950,
//   CodePage437 437 (and 850, 852, 855, 857, 860, 861, 863, 864, 865, 869 alike),
//   ISO8859_1 88591 (to ISO8859_9 88599), PackedEUCJapaese EUC-JP,
//   Neutral UTF-8 (OGR writes UTF-8 text into a MIF as "Neutral"; MapInfo's own "UTF-8" is read
//   as UTF-8 too).
// A .cpg is read case-insensitively in the forms "1252", "CP1252", "ANSI 1252", "Windows-1252",
// "UTF-8", "UTF8", "65001", "ISO-8859-1", "8859-1", "88591", "LATIN1".
#pragma once

#include <string>
#include <string_view>

namespace gm::gis {

struct LayerCharset {
    enum class Form { none, mif, cpg };
    Form form = Form::none;  // none: the layer declares no set
    std::string name;        // as declared: the MIF Charset name, or the .cpg contents (trimmed)

    bool declared() const { return form != Form::none; }
};

// The set of a MIF header line "Charset "NAME"" (the word in any case, the name with or without
// its quotes); nothing declared for any other line or an empty name.
LayerCharset mifCharsetOfLine(std::string_view line);
// The set of a .cpg file's first line; nothing declared when it is blank.
LayerCharset cpgCharset(std::string_view contents);

// The name for a MIF written from text in `charset`: a MIF's own name as it stands, the matching
// MapInfo name of a .cpg, "WindowsLatin1" when nothing is declared or a .cpg has no MapInfo name.
std::string mifCharsetName(const LayerCharset& charset);
// The contents of the .cpg beside a shapefile written from text in `charset`: a .cpg's own
// contents as they stand, the matching .cpg of a MapInfo name; empty (no .cpg) when nothing is
// declared or a MapInfo name has no .cpg.
std::string cpgContents(const LayerCharset& charset);
// The code page of text in `charset`, as core::textInUtf8 takes it: empty when nothing is declared
// or a MapInfo name is not in the table ("Neutral" and the .cpg "UTF-8" give "UTF-8"); a .cpg
// that names a set outside the table gives its contents, which a converter may know ("Big5").
std::string codePageOf(const LayerCharset& charset);

}  // namespace gm::gis
