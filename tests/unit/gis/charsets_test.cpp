// Character sets of layers: the set an input layer declares (its Charset line, its .cpg, its
// .dbf's language driver), and the set an output layer made from it declares (its Charset line,
// its .cpg, which goes in place with the rest of its set).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/charsets.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "shp_fixture.h"
#include "support/testutil.h"

namespace gm::gis::shptest {
namespace {

using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

using core::LayerCharset;
using Form = LayerCharset::Form;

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
        const char* mifOut;                // the Charset of the MIF output
        const char* cpgOut;                // the .cpg of the shapefile output (nullptr: none)
        unsigned char languageDriver = 0;  // byte 29 of a shapefile input's .dbf
        std::string warning = {};          // what writing the MIF output says
    } cases[] = {
        {"MIF as OGR writes UTF-8", "Charset \"Neutral\"\n", nullptr, nullptr, "Neutral", "UTF-8"},
        {"MIF in Windows-1251", "Charset \"WindowsCyrillic\"\n", nullptr, nullptr, "WindowsCyrillic", "1251"},
        {"MIF without Charset", "", nullptr, nullptr, "WindowsLatin1", nullptr},
        {"MIF set without .cpg", "Charset \"LICS\"\n", nullptr, nullptr, "LICS", nullptr},
        {".cpg in upper case", nullptr, "IN_P.CPG", "UTF-8", "Neutral", "UTF-8"},
        {".cpg of mixed case", nullptr, "in_P.Cpg", "CP1252", "WindowsLatin1", "CP1252"},
        {".cpg of a Chinese set", nullptr, "in_P.cpg", "Big5", "WindowsTradChinese", "Big5"},
        {".cpg without MapInfo name", nullptr, "in_P.cpg", "KOI8-R", "WindowsLatin1", "KOI8-R", 0,
         "\nWARNING - The Charset line of OUT says \"WindowsLatin1\", not the set of its text (\"KOI8-R\" of "
         "IN_P.cpg): MapInfo has no name for that set.\n"},
        {"MIF in Windows-874", "Charset \"WindowsThai\"\n", nullptr, nullptr, "WindowsThai", "874"},
        {"shapefile without .cpg", nullptr, nullptr, nullptr, "WindowsLatin1", nullptr},
        {"language driver of Windows-1251", nullptr, nullptr, nullptr, "WindowsCyrillic", "1251", 0xC9},
        {"language driver of ISO 8859-1", nullptr, nullptr, nullptr, "ISO8859_1", "88591", 0x57},
        {".cpg beside a language driver", nullptr, "in_P.cpg", "UTF-8", "Neutral", "UTF-8", 0xC9},
        {"language driver outside the table", nullptr, nullptr, nullptr, "WindowsLatin1", nullptr, 0x05},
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
            std::string dbf = readFile(dir.file("in_P.dbf"));
            dbf[29] = static_cast<char>(c.languageDriver);
            writeFile(dir.file("in_P.dbf"), dbf);
        }
        const LayerCharset charset = declaredBy(input);
        output();
        writePoint(dir.file("out.mif"), "", charset, latin1);
        std::string warning = c.warning;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"OUT", dir.file("out.mif")},
                                       {"IN_P.cpg", c.cpgName ? dir.file(c.cpgName) : ""}}) {
            if (const std::size_t at = warning.find(from); at != std::string::npos)
                warning.replace(at, from.size(), to);
        }
        const std::string said = output();
        if (warning.empty())
            EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
        else
            EXPECT_NE(said.find(warning), std::string::npos) << said;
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
    int id = gisOpenLayer(dir.file("out.shp"), "P", "O ", false, {Form::mif, "WindowsCyrillic", ""});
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
