// The projection lookup: .prj lines of shapefile layers, CoordSys lines of MIF layers (named by
// .mif, .mid or no extension), long lines, the other format's text left alone, and each failure.
#include "gis/projection.h"
#include "network/nwk_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "gis/layers.h"
#include "unit/network/network_fixture.h"

namespace gm::network {
namespace {

using gis::gis_get_projection;

using ProjectionLookup = NetworkFixture;

// kGeog holds a GEOGCS line with no PROJCS, so a .prj made only of it must fail. kProj is the line
// every shapefile case expects back.
const std::string kGeog = "GEOGCS[\"GCS_GDA_1994\",DATUM[\"D_GDA_1994\"]]";
const std::string kProj = "PROJCS[\"GDA_1994_MGA_Zone_56\",GEOGCS[\"GCS_GDA_1994\"]]";
const std::string kCoordSys = "CoordSys Earth Projection 8, 33, \"m\", 153, 0, 0.9996, 500000, 10000000";

// Builds a minimal MIF header with the given text as its fourth line; an empty argument leaves
// that line blank, so the file then has no CoordSys line at all.
std::string mifText(const std::string& coordSysLine) {
    return "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n" + coordSysLine +
           "\nColumns 1\n  Name Char(10)\nData\n\nLine 0 0 1 1\n";
}

TEST_F(ProjectionLookup, ShapefileTakesTheFirstProjcsLineOfItsPrj) {
    // The GEOGCS line is skipped, the indented PROJCS line with trailing spaces and CRLF comes
    // back trimmed, and the later PROJCS line is ignored.
    write("creek.prj", kGeog + "\n  " + kProj + "  \r\n" + "PROJCS[\"second\"]\n");
    // Preset so the check below shows that a shapefile lookup leaves the MIF text untouched.
    gis::mifCoordSys() = "kept";
    gis_get_projection(file("creek.shp"));
    EXPECT_EQ(gis::shpProjection(), kProj);
    EXPECT_EQ(gis::mifCoordSys(), "kept");
    const std::string out = output();
    EXPECT_NE(out.find("\nGetting Projection...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nUsing " + file("creek.prj") + " for setting projection.\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n\nshp Projection: " + kProj + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("...Closed File Unit:"), std::string::npos) << out;
}

// Both the .SHP extension and the companion .prj are matched without regard to case.
TEST_F(ProjectionLookup, CapitalExtensionsAndCompanionFoundWithoutRegardToCase) {
    write("CREEK.PRJ", kProj + "\n");
    gis_get_projection(file("CREEK.SHP"));
    EXPECT_EQ(gis::shpProjection(), kProj);
    // A lowercase projcs keyword still counts as the PROJCS line.
    write("Other.Prj", "projcs[\"lower\"]\n");
    gis_get_projection(file("Other.shp"));
    EXPECT_EQ(gis::shpProjection(), "projcs[\"lower\"]");
}

TEST_F(ProjectionLookup, MifLayerByAnyOfItsNames) {
    // The CoordSys line may stand anywhere, the data included.
    write("a.mif", mifText("") + "Pline 2\n0 0\n1 1\n" + kCoordSys + "\n");
    // A .mid name leads to the .mif beside it; the .mid's own content plays no part.
    write("a.mid", "\"x\"\n");
    // Text after the CoordSys words on the same line is kept as part of the result.
    write("B.MIF", mifText(kCoordSys + " Bounds (0, 0) (1, 1)"));
    struct Case {
        std::string name;
        std::string expected;
    };
    // The cases cover the .mif itself, its .mid, the bare stem, a padded name with a different
    // case, and a capitalised stem.
    for (const Case& c :
         {Case{file("a.mif"), kCoordSys}, Case{file("a.mid"), kCoordSys}, Case{file("a"), kCoordSys},
          Case{"  " + file("B.mid"), kCoordSys + " Bounds (0, 0) (1, 1)"},
          Case{file("B"), kCoordSys + " Bounds (0, 0) (1, 1)"}}) {
        // Cleared before each case so a value left by the previous case cannot pass the check.
        gis::mifCoordSys().clear();
        gis::shpProjection() = "kept";
        gis_get_projection(c.name);
        EXPECT_EQ(gis::mifCoordSys(), c.expected) << c.name;
        EXPECT_EQ(gis::shpProjection(), "kept") << c.name;
    }
    EXPECT_NE(output().find("\n\nmif Projection: " + kCoordSys + "\n"), std::string::npos);
}

TEST_F(ProjectionLookup, LongLinesAreKeptWhole) {
    // Over 2500 characters long, so the line must be read whole rather than cut at any fixed
    // width.
    const std::string longProj = "PROJCS[\"" + std::string(2500, 'p') + "\"]";
    write("long.prj", longProj + "\n");
    gis_get_projection(file("long.shp"));
    EXPECT_EQ(gis::shpProjection(), longProj);
    // ... and reaches the layers written afterwards whole.
    xs_write_nwk(NetworkLineTable{}, file("out.shp"));
    EXPECT_EQ(gmtest::readFile(file("out_L.prj")), longProj + "\n");
    // A word found only past the first 1000 characters still counts.
    const std::string lateWord = std::string(1200, ' ') + "x " + kCoordSys;
    write("late.mif", mifText(lateWord));
    gis_get_projection(file("late.mif"));
    EXPECT_EQ(gis::mifCoordSys(), "x " + kCoordSys);
}

TEST_F(ProjectionLookup, TwoLayersOfDifferentFormatsFillBothTexts) {
    write("n.prj", kProj + "\n");
    write("x.mif", mifText(kCoordSys));
    gis_get_projection(file("n.shp"));
    gis_get_projection(file("x.mif"));
    EXPECT_EQ(gis::shpProjection(), kProj);
    EXPECT_EQ(gis::mifCoordSys(), kCoordSys);
    write("m.prj", "PROJCS[\"other\"]\n");
    gis_get_projection(file("m.shp"));
    EXPECT_EQ(gis::shpProjection(), "PROJCS[\"other\"]");
    EXPECT_EQ(gis::mifCoordSys(), kCoordSys);
}

// The overload with explicit strings fills only the projection passed in. The global shapefile
// text stays empty, and the coordSys argument keeps its value.
TEST_F(ProjectionLookup, ExplicitTextsAreTheOnesFilled) {
    write("n.prj", kProj + "\n");
    std::string coordSys = "c", projection = "p";
    gis_get_projection(file("n.shp"), coordSys, projection);
    EXPECT_EQ(projection, kProj);
    EXPECT_EQ(coordSys, "c");
    EXPECT_TRUE(gis::shpProjection().empty());
}

TEST_F(ProjectionLookup, Failures) {
    write("geog.prj", kGeog + "\n");
    write("empty.prj", "");
    write("plain.mif", mifText(""));
    struct Case {
        std::string name;
        std::string message;
    };
    // Some messages are checked only as fragments, since the test only needs each fragment to
    // appear in the output.
    for (const Case& c : {
             Case{file("t.csv"),
                  "\n\nERROR - Unable to determine gis file type, expecting .mif or .shp. File: " +
                      file("t.csv") + "\n\n"},
             Case{file("t.tab"), "ERROR - Unable to determine gis file type, expecting .mif or .shp. File: "},
             Case{"", "ERROR - Unable to determine gis file type, expecting .mif or .shp. File: \n"},
             Case{file("none.shp"),
                  "\n\nERROR - Projection file does not exist in folder: " + file("none.prj") + "\n"},
             Case{file("geog.shp"), "\n\nERROR - Unable to find PROJCS line in " + file("geog.prj") + "\n"},
             Case{file("empty.shp"), "ERROR - Unable to find PROJCS line in " + file("empty.prj") + "\n"},
             Case{file("plain.mif"),
                  "\n\nERROR - Unable to find CoordSys line in " + file("plain.mif") + "\n"},
             // A missing .mif is asked for again; with no more input the run ends.
             Case{file("missing.mif"), "Check file exists and press enter or enter another file name: "},
         }) {
        // fatal runs the lookup expecting it to end the run and returns what was printed up to
        // that point.
        const std::string out = fatal([&] { gis_get_projection(c.name); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        // Resets the file units between cases so a unit left open by an aborted lookup does not
        // carry into the next case.
        core::resetUnits();
    }
}

}  // namespace
}  // namespace gm::network
