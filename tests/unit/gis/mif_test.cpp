// MIF/MID round trips: every object kind the writer knows and six attribute types, written
// through the writer, read back through the reader, and read by an independent reader (OGR).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gis/mifwriter.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis {
namespace {

using gmtest::TempDir;

using MifRoundTrip = MifFixture;

// Written as the CoordSys line by defineSampleAttributes; the OGR test checks that the reader
// finds a projection in it.
const char* const kCoordSys =
    "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000 Bounds (0, 0) (1000000, "
    "10000000)";

// The layer of the round trip: one object of each kind written by the writer.
std::vector<ObjectToWrite> sampleObjects() {
    // Each record lists Name, Count, Depth, Cost, Survey and Wet in the order
    // defineSampleAttributes declares them.
    std::vector<ObjectToWrite> v;
    v.push_back({objectOf(&GisObject::point), {512345.25, 6789012.5}, "\"pt one\",3,1.5,1234567,20200131,T"});
    v.push_back({objectOf(&GisObject::line), {0, 0, 3, 4}, "\"line\",4,-2.25,0,19991231,F"});
    // Quotes and a comma inside the Name field check that the string is written and read back
    // whole; OGR shows it as say "hi" twice, ok.
    v.push_back({objectOf(&GisObject::pline),
                 {0, 0, 10, 0, 10, 10},
                 "\"say \"hi\" twice, ok\",5,3.125,42,20000229,T"});
    // Starts 1, 3 and 6 over seven vertices give sections of 2, 3 and 2 vertices, the three parts
    // OGR reports.
    v.push_back({objectOf(&GisObject::plineMultiple, {1, 3, 6}),
                 {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
                 "\"Smith, J\",-6,0.001,7,20210101,F"});
    // Starts 1 and 6 give a closed outer ring of 5 vertices and a closed hole of 4.
    v.push_back({objectOf(&GisObject::region, {1, 6}),
                 {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 4, 2, 4, 4, 2, 2},
                 "\"region with hole\",7,1e-3,8,20220315,T"});
    // Large x values with a half check that no precision is lost in writing or reading.
    v.push_back({objectOf(&GisObject::region),
                 {1234567890.5, 2.0, 1234567891.5, 2.0, 1234567891.5, 3.0, 1234567890.5, 2.0},
                 "\"wide\",8,99999.5,9,20230704,F"});
    v.push_back({objectOf(&GisObject::multiPoint), {1, 2, 3, 4}, "\"mp\",9,6,10,20240229,T"});
    // The data line is also the string of a Text object.
    v.push_back({objectOf(&GisObject::text), {0, 0, 1, 2, 3, 4}, "\"label\",12,0,0,20000101,T"});
    v.push_back({objectOf(&GisObject::none), {}, "\"nothing\",11,0,0,20000101,F"});
    return v;
}

// Zero widths leave the type bare when read back (Integer), while Char 40 reads back as Char(40)
// and Decimal 12 as Decimal(12,0).
void defineSampleAttributes() {
    GisAttributeDefinition& def = gisAttributeDefinition();
    def.clear();
    def.add("Name", "Char", 40);
    def.add("Count", "Integer", 0);
    def.add("Depth", "Float", 0);
    def.add("Cost", "Decimal", 12);
    def.add("Survey", "Date", 0);
    def.add("Wet", "Logical", 1);
    mifCoordSys() = kCoordSys;
}

// The region layout of rings given by their first vertices: each ring followed by a copy of
// its second vertex; ir(k) the position of the ring's last vertex.
void regionLayout(const std::vector<double>& xy, const std::vector<int>& starts, std::vector<double>& x,
                  std::vector<double>& y, std::vector<int>& ends) {
    // For starts {1, 6} over 9 vertices: ring 1 fills positions 1 to 5 and ends at 5, its copy of
    // vertex 2 takes 6; ring 2 fills 7 to 10 and ends at 10, its copy of vertex 7 takes 11. So
    // ends = {5, 10}.
    const int n = static_cast<int>(xy.size() / 2);
    for (size_t k = 0; k < starts.size(); ++k) {
        const int first = starts[k];
        const int last = k + 1 < starts.size() ? starts[k + 1] - 1 : n;
        for (int p = first; p <= last; ++p) {
            x.push_back(xy[2 * (p - 1)]);
            y.push_back(xy[2 * (p - 1) + 1]);
        }
        ends.push_back(static_cast<int>(x.size()));
        // first is 1-based, so xy[2 * first] is the x of the ring's second vertex.
        x.push_back(xy[2 * first]);
        y.push_back(xy[2 * first + 1]);
    }
}

// The writer is given no extension and the layer is read back from layer.MIF.
TEST_F(MifRoundTrip, EveryKindAndAttributeTypeReadsBackEqual) {
    TempDir dir;
    defineSampleAttributes();
    const std::vector<ObjectToWrite> written = sampleObjects();
    writeLayer(dir.file("layer"), written, "    Pen (1,2,0)", "    Brush (1,0,16777215)");

    GisLayerHeader header;
    const std::vector<ObjectRead> read = readLayer(dir.file("layer.MIF"), header);
    ASSERT_EQ(header.nAttr, 6);
    const std::vector<std::string> names = {"Name", "Count", "Depth", "Cost", "Survey", "Wet"};
    const std::vector<std::string> types = {"Char(40)",      "Integer", "Float",
                                            "Decimal(12,0)", "Date",    "Logical"};
    EXPECT_EQ(header.attrName, names);
    EXPECT_EQ(header.attrType, types);
    // Reading the header prints a summary of the fields, each with its number and type.
    EXPECT_NE(output().find("6 MIF Fields: Name [#/Type]: Name [1/Char(40)]  Count [2/Integer]  "
                            "Depth [3/Float]  Cost [4/Decimal(12,0)]  Survey [5/Date]  Wet [6/Logical]  \n"),
              std::string::npos);

    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const ObjectToWrite& w = written[i];
        const ObjectRead& r = read[i];
        SCOPED_TRACE("object " + std::to_string(i + 1) + " " + r.object.keyword);
        // The record is compared in the form mifRecordLine gives it, not as the raw string that
        // was written.
        EXPECT_EQ(r.record, mifRecordLine(w.record));
        for (auto kind : {&GisObject::point, &GisObject::line, &GisObject::pline, &GisObject::plineMultiple,
                          &GisObject::region, &GisObject::multiPoint, &GisObject::text, &GisObject::none}) {
            EXPECT_EQ(r.object.*kind, w.object.*kind);
        }
        std::vector<double> ex, ey;
        std::vector<int> ends;
        if (w.object.region) {
            std::vector<int> starts(w.object.ir.begin(), w.object.ir.begin() + w.object.nr);
            regionLayout(w.xy, starts, ex, ey, ends);
            EXPECT_EQ(r.object.nr, w.object.nr);
            // After reading, the part entries hold each ring's last position, not the first
            // vertices written.
            EXPECT_EQ(std::vector<int>(r.object.ir.begin(), r.object.ir.begin() + r.object.nr), ends);
        } else if (w.object.text || w.object.none) {
            // No coordinates are read for these.
        } else {
            // A multiple polyline gives its first section, a multipoint its first point.
            size_t count = w.xy.size() / 2;
            // With starts {1, 3, 6}, partAt(2) - 1 = 2, so the expected coordinates are the first
            // section's two vertices.
            if (w.object.plineMultiple) count = static_cast<size_t>(w.object.partAt(2) - 1);
            if (w.object.multiPoint) count = 1;
            for (size_t p = 0; p < count; ++p) {
                ex.push_back(w.xy[2 * p]);
                ey.push_back(w.xy[2 * p + 1]);
            }
        }
        if (w.object.plineMultiple) {
            // itemCount reads back as the number of sections of a multiple polyline and the number
            // of points of a multipoint.
            EXPECT_EQ(r.object.itemCount, w.object.nr);
        }
        if (w.object.multiPoint) {
            EXPECT_EQ(r.object.itemCount, 2);
        }
        ASSERT_EQ(r.nNodes, static_cast<int>(ex.size()));
        for (size_t p = 0; p < ex.size(); ++p) {
            EXPECT_EQ(r.x[p], ex[p]) << "x at " << p + 1;
            EXPECT_EQ(r.y[p], ey[p]) << "y at " << p + 1;
        }
    }
}

// "Point of interest" begins with an object keyword; the reader keeps it as text, and the real
// point after it still reads with its coordinates.
TEST_F(MifRoundTrip, TextStringThatBeginsWithAnObjectKeywordStaysText) {
    TempDir dir;
    defineSampleAttributes();
    writeLayer(dir.file("t.mif"), {{objectOf(&GisObject::text), {0, 0, 1, 2, 3, 4}, "Point of interest"},
                                   {objectOf(&GisObject::point), {5, 6}, "x"}});
    GisLayerHeader header;
    const std::vector<ObjectRead> read = readLayer(dir.file("t.mif"), header);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].object.text);
    EXPECT_TRUE(read[1].object.point);
    EXPECT_EQ(read[1].x[0], 5);
}

TEST_F(MifRoundTrip, IndependentReaderSeesTheSameLayer) {
    // Skipped rather than failed when GDAL's ogrinfo is not installed.
    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    defineSampleAttributes();
    // Written with only a Pen line and read through "-al -q", which lists every feature of every
    // layer.
    writeLayer(dir.file("layer.mif"), sampleObjects(), "    Pen (1,2,0)");
    const std::string out = ogrinfo({"-al", "-q", dir.file("layer.mif")}, dir.str());
    // Each feature as OGR lists it: attributes, then the geometry (OGR shows the style line
    // in between).
    struct Feature {
        std::vector<std::string> lines;
    };
    // Each list holds only the lines checked, so some features leave attributes out.
    const std::vector<Feature> features = {
        {{"Name (String) = pt one", "Count (Integer) = 3", "Depth (Real) = 1.5", "Cost (Real) = 1234567",
          "Survey (Date) = 2020/01/31", "Wet (String) = T", "POINT (512345.25 6789012.5)"}},
        {{"Name (String) = line", "Count (Integer) = 4", "Depth (Real) = -2.25", "Cost (Real) = 0",
          "Survey (Date) = 1999/12/31", "Wet (String) = F", "LINESTRING (0 0,3 4)"}},
        {{"Name (String) = say \"hi\" twice, ok", "Count (Integer) = 5", "Depth (Real) = 3.125",
          "LINESTRING (0 0,10 0,10 10)"}},
        {{"Name (String) = Smith, J", "Count (Integer) = -6", "Depth (Real) = 0.001",
          "MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4),(5 5,6 6))"}},
        {{"Name (String) = region with hole", "Count (Integer) = 7",
          "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 2))"}},
        {{"Name (String) = wide", "Depth (Real) = 99999.5",
          "POLYGON ((1234567890.5 2.0,1234567891.5 2.0,1234567891.5 3.0,1234567890.5 2.0))"}},
        {{"Name (String) = mp", "Survey (Date) = 2024/02/29", "MULTIPOINT ((1 2),(3 4))"}},
        {{"Name (String) = label", "Count (Integer) = 12", "LABEL(t:\"", "POINT (1 2)"}},
        {{"Name (String) = nothing", "Count (Integer) = 11"}},
    };
    // Each block runs from its feature's header to the next header, and pos moves past the header,
    // so features are found in order and a line cannot match in a neighbour's block.
    size_t pos = 0;
    for (size_t i = 0; i < features.size(); ++i) {
        const std::string head = "OGRFeature(layer):" + std::to_string(i + 1) + "\n";
        size_t start = out.find(head, pos);
        ASSERT_NE(start, std::string::npos) << head << out;
        size_t end = out.find("OGRFeature(layer):", start + head.size());
        const std::string block =
            out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const std::string& line : features[i].lines)
            EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
        pos = start + head.size();
    }
    // No tenth feature: the nine objects written, including the one with no geometry, are all OGR
    // sees.
    EXPECT_EQ(out.find("OGRFeature(layer):10"), std::string::npos);
    // The CoordSys line: GDA94, Transverse Mercator about 147 degrees, the false northing.
    const std::string srs = ogrinfo({"-al", "-so", dir.file("layer.mif")}, dir.str());
    for (const char* part :
         {"DATUM[\"GDA94\"", "Transverse Mercator", "PARAMETER[\"Longitude of natural origin\",147",
          "PARAMETER[\"Scale factor at natural origin\",0.9996", "PARAMETER[\"False easting\",500000",
          "PARAMETER[\"False northing\",10000000"}) {
        EXPECT_NE(srs.find(part), std::string::npos) << part << "\n" << srs;
    }
}

// Char and Decimal are given width 0, and Integer and Float widths they do not use, while no
// CoordSys is written; OGR must read all four columns without printing an error.
TEST_F(MifRoundTrip, ColumnsWithoutUsableWidthsAreWrittenInAFormStandardReadersTake) {
    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    GisAttributeDefinition& def = gisAttributeDefinition();
    def.clear();
    def.add("Note", "Char", 0);
    def.add("Code", "Decimal", 0);
    def.add("N", "Integer", 8);
    def.add("Level", "Float", 16);
    mifCoordSys() = "";
    // Inside the quoted string, a doubled quote stands for one quote, which OGR shows as a "b" c.
    writeLayer(dir.file("cols.mif"), {{objectOf(&GisObject::point), {1, 2}, "\"a \"\"b\"\" c\",123,4,2.5"}});
    const std::string out = ogrinfo({"-al", "-q", dir.file("cols.mif")}, dir.str());
    for (const char* line : {"Note (String) = a \"b\" c", "Code (Real) = 123", "N (Integer) = 4",
                             "Level (Real) = 2.5", "POINT (1 2)"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

}  // namespace
}  // namespace gm::gis
