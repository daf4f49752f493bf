// Character sets of layers: the MIF Charset names and .cpg contents mapped onto each other and
// onto code pages, the set an input layer declares, and the set an output layer made from it
// declares (its Charset line, its .cpg, which goes in place with the rest of its set).
#include "gis/charsets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "shp_fixture.h"
#include "support/testutil.h"

namespace gm::gis::shptest {
namespace {

using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

using Form = LayerCharset::Form;

TEST(Charsets, MifNamesCpgContentsAndCodePages) {
    struct Case {
        Form form;
        std::string declared;
        std::string mif;       // the Charset of a MIF written from such text
        std::string cpg;       // the .cpg of a shapefile written from it ("": none)
        std::string codePage;  // what its names are converted from
    } cases[] = {
        {Form::mif, "WindowsLatin1", "WindowsLatin1", "1252", "CP1252"},
        {Form::mif, "windowslatin1", "windowslatin1", "1252", "CP1252"},  // carried as it stands
        {Form::mif, "Neutral", "Neutral", "UTF-8", "UTF-8"},              // OGR's UTF-8
        {Form::mif, "UTF-8", "UTF-8", "UTF-8", "UTF-8"},                  // MapInfo's own
        {Form::mif, "WindowsCyrillic", "WindowsCyrillic", "1251", "CP1251"},
        {Form::mif, "WindowsJapanese", "WindowsJapanese", "932", "CP932"},
        {Form::mif, "CodePage850", "CodePage850", "850", "CP850"},
        {Form::mif, "ISO8859_2", "ISO8859_2", "88592", "ISO-8859-2"},
        {Form::mif, "LICS", "LICS", "", ""},  // no .cpg counterpart: none, names as Latin-1
        {Form::cpg, "UTF-8", "Neutral", "UTF-8", "UTF-8"},
        {Form::cpg, "utf8", "Neutral", "utf8", "UTF-8"},
        {Form::cpg, "65001", "Neutral", "65001", "UTF-8"},
        {Form::cpg, "1252", "WindowsLatin1", "1252", "CP1252"},
        {Form::cpg, "CP1252", "WindowsLatin1", "CP1252", "CP1252"},  // as ogr2ogr -lco ENCODING writes it
        {Form::cpg, "ANSI 1251", "WindowsCyrillic", "ANSI 1251", "CP1251"},
        {Form::cpg, "Windows-1250", "WindowsLatin2", "Windows-1250", "CP1250"},
        {Form::cpg, "88591", "ISO8859_1", "88591", "ISO-8859-1"},
        {Form::cpg, "ISO-8859-1", "ISO8859_1", "ISO-8859-1", "ISO-8859-1"},
        {Form::cpg, "8859-5", "ISO8859_5", "8859-5", "ISO-8859-5"},
        {Form::cpg, "28592", "ISO8859_2", "28592", "ISO-8859-2"},
        {Form::cpg, "LATIN1", "ISO8859_1", "LATIN1", "ISO-8859-1"},
        {Form::cpg, "1258", "WindowsLatin1", "1258", "CP1258"},  // no MapInfo name: as now
        {Form::cpg, "Big5", "WindowsLatin1", "Big5", "Big5"},    // for a converter to know
        {Form::none, "", "WindowsLatin1", "", ""},
    };
    for (const Case& c : cases) {
        const LayerCharset charset{c.form, c.declared};
        SCOPED_TRACE(c.declared);
        EXPECT_EQ(mifCharsetName(charset), c.mif);
        EXPECT_EQ(cpgContents(charset), c.cpg);
        EXPECT_EQ(codePageOf(charset), c.codePage);
    }
}

TEST(Charsets, DeclaredByACharsetLineOrACpg) {
    struct Case {
        std::string line;
        std::string name;  // "": nothing declared
    } lines[] = {
        {"Charset \"WindowsLatin1\"", "WindowsLatin1"},
        {"  charset\t\"Neutral\"  ", "Neutral"},
        {"CHARSET WindowsCyrillic", "WindowsCyrillic"},
        {"Charset \"WindowsLatin1", "WindowsLatin1"},
        {"Charset \"\"", ""},
        {"Charset", ""},
        {"Charsets \"x\"", ""},
        {"Delimiter \",\"", ""},
    };
    for (const Case& c : lines) {
        const LayerCharset charset = mifCharsetOfLine(c.line);
        EXPECT_EQ(charset.form, c.name.empty() ? Form::none : Form::mif) << c.line;
        EXPECT_EQ(charset.name, c.name) << c.line;
    }
    EXPECT_EQ(cpgCharset("  UTF-8 ").name, "UTF-8");
    EXPECT_EQ(cpgCharset("  UTF-8 ").form, Form::cpg);
    EXPECT_FALSE(cpgCharset("   ").declared());
}

class LayerCharsets : public ShpFixture {
protected:
    void SetUp() override {
        ShpFixture::SetUp();
        defineAttributes({{"Name", "Char", 20}});
        mifCoordSys() = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)";
        shpProjection() = kMgaProjection;
    }
    // The set an input layer declares once its header is read.
    LayerCharset declaredBy(const std::string& path) {
        int id = gisOpenLayer(path, "", "I ", false);
        gisReadHeader(id);
        const LayerCharset charset = gisLayerCharset(id);
        gisCloseLayer(id);
        return charset;
    }
    // Writes one point whose Name holds `text` into an output layer declaring `charset`.
    void writePoint(const std::string& path, const std::string& letters, const LayerCharset& charset,
                    const std::string& text) {
        int id = gisOpenLayer(path, letters, "O ", false, charset);
        gisWriteHeader(id);
        GisObject& o = gisO_();
        gisObjectInitialise(o);
        o.point = true;
        gisVertexBuffer().clear();
        gisVertexBuffer().add(1, 2);
        gisDataLine() = "\"" + text + "\"";
        gisWriteObject(id, o);
        gisWriteRecord(id, o);
        gisCloseLayer(id);
    }
};

// An output made from an input layer's text declares the input's set in its own form, and
// carries the text's bytes unchanged; an input that declares nothing gives outputs as before.
TEST_F(LayerCharsets, AnOutputDeclaresTheSetOfTheLayerItCarries) {
    const std::string latin1 =
        "Br\xfc"
        "cke";
    struct Case {
        const char* what;
        const char* charsetLine;  // of a MIF input; nullptr: a shapefile input
        const char* cpgName;      // the .cpg beside a shapefile input (nullptr: none)
        const char* cpg;
        const char* mifOut;  // the Charset of the MIF output
        const char* cpgOut;  // the .cpg of the shapefile output (nullptr: none)
    } cases[] = {
        {"MIF as OGR writes UTF-8", "Charset \"Neutral\"\n", nullptr, nullptr, "Neutral", "UTF-8"},
        {"MIF in Windows-1251", "Charset \"WindowsCyrillic\"\n", nullptr, nullptr, "WindowsCyrillic", "1251"},
        {"MIF without Charset", "", nullptr, nullptr, "WindowsLatin1", nullptr},
        {"MIF set without .cpg", "Charset \"LICS\"\n", nullptr, nullptr, "LICS", nullptr},
        {".cpg in upper case", nullptr, "IN_P.CPG", "UTF-8", "Neutral", "UTF-8"},
        {".cpg of mixed case", nullptr, "in_P.Cpg", "CP1252", "WindowsLatin1", "CP1252"},
        {".cpg without MapInfo name", nullptr, "in_P.cpg", "Big5", "WindowsLatin1", "Big5"},
        {"shapefile without .cpg", nullptr, nullptr, nullptr, "WindowsLatin1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string input;
        if (c.charsetLine) {
            input = dir.file("in.mif");
            writeFile(input, std::string("Version 300\n") + c.charsetLine +
                                 "Delimiter \",\"\nColumns 1\n  Name Char(20)\nData\n\nPoint 1 2\n");
            writeFile(dir.file("in.mid"), "\"" + latin1 + "\"\n");
        } else {
            writeGisLayer(dir.file("in.shp"), "P", {item(&GisObject::point, {1, 2}, "\"" + latin1 + "\"")});
            input = dir.file("in_P.shp");
            if (c.cpgName) writeFile(dir.file(c.cpgName), c.cpg);
        }
        const LayerCharset charset = declaredBy(input);
        writePoint(dir.file("out.mif"), "", charset, latin1);
        writePoint(dir.file("out.shp"), "P", charset, latin1);

        const std::string mif = readFile(dir.file("out.mif"));
        EXPECT_EQ(mif.substr(0, mif.find("Delimiter")),
                  std::string("Version 300\nCharset \"") + c.mifOut + "\"\n");
        EXPECT_EQ(readFile(dir.file("out.mid")), "\"" + latin1 + "\"\n");
        if (c.cpgOut) {
            EXPECT_EQ(readFile(dir.file("out_P.cpg")), c.cpgOut);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out_P.cpg")));
        }
        EXPECT_NE(readFile(dir.file("out_P.dbf")).find(latin1), std::string::npos);
    }
}

// The .cpg is a member of its set: it keeps its earlier content until the whole set goes in
// place, and it goes in place with the rest.
TEST_F(LayerCharsets, ACpgGoesInPlaceWithItsSet) {
    TempDir dir;
    writeFile(dir.file("out_P.cpg"), "UTF-8");
    int id = gisOpenLayer(dir.file("out.shp"), "P", "O ", false, {Form::mif, "WindowsCyrillic"});
    gisWriteHeader(id);
    EXPECT_EQ(readFile(dir.file("out_P.cpg")), "UTF-8");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out_P.shp")));
    gisCloseLayer(id);
    EXPECT_EQ(readFile(dir.file("out_P.cpg")), "1251");
    EXPECT_TRUE(std::filesystem::exists(dir.file("out_P.shp")));
}

// An output whose .cpg is (through a link) the .cpg of a layer read in the run is refused, and
// nothing of its set is left.
TEST_F(LayerCharsets, AnOutputCpgThatWouldReplaceAnInputCpgEndsTheRun) {
    TempDir dir;
    writeGisLayer(dir.file("in.shp"), "P", {item(&GisObject::point, {1, 2}, "\"a\"")});
    writeFile(dir.file("in_P.cpg"), "1252");
    std::filesystem::create_hard_link(dir.file("in_P.cpg"), dir.file("linked_P.cpg"));
    const LayerCharset charset = declaredBy(dir.file("in_P.shp"));
    EXPECT_NE(fatal([&] { gisOpenLayer(dir.file("linked.shp"), "P", "O ", false, charset); })
                  .find("ERROR - The output file \"" + dir.file("linked_P.cpg") +
                        "\" would replace a file read earlier in this run."),
              std::string::npos);
    EXPECT_EQ(readFile(dir.file("linked_P.cpg")), "1252");
    EXPECT_FALSE(std::filesystem::exists(dir.file("linked_P.shp")));
}

}  // namespace
}  // namespace gm::gis::shptest
