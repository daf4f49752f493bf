/*
 * Supplies what the MIF and layer-table tests share. SetUp resets the unit pool, message block,
 * console and GIS state, makes the fatal exit throw, starts console capture and calls
 * gisInitialise with empty names, so no tracking file is opened. TearDown undoes this, and
 * output() drains the capture while leaving it running. writeLayer and readLayer move each object
 * through the shared vertex buffer, data line and layer header that the MIF writer and reader use.
 * toolPath and ogrinfo find and run an outside reader on the written files.
 */
#include "mif_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "gis/mifreader.h"
#include "gis/mifwriter.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace gm::gis {

// The unit pool and message block are reset before the GIS state, so units from an earlier test
// cannot carry over. setExitThrows comes before gisInitialise, so a fatal exit during set-up
// reaches the test as core::FatalExit.
void MifFixture::SetUp() {
    core::resetUnits();
    core::resetDMessages();
    core::setExitThrows(true);
    platform::console().reset();
    // Empty input lets a "Press Enter to Close" prompt after a fatal message read end of input
    // instead of waiting.
    platform::console().setInputText("");
    platform::console().startCapture();
    resetGisCommon();
    gisInitialise(-1, "gridmorph", "", "");
}

// Capture stops first, so nothing printed during the resets is kept; the exit stays throwing until
// the GIS state is reset.
void MifFixture::TearDown() {
    platform::console().stopCapture();
    platform::console().reset();
    core::resetUnits();
    core::resetDMessages();
    resetGisCommon();
    core::setExitThrows(false);
}

// stopCapture hands back the text and capture starts again at once, so each call returns only what
// was printed since the previous call; tests call it just to throw earlier text away.
std::string MifFixture::output() {
    std::string text = platform::console().stopCapture();
    platform::console().startCapture();
    return text;
}

// gisObjectInitialise clears every kind flag first, so only the one named by the member pointer
// ends up set; nr is the number of starts, and part(k) is filled 1-based, so the default {1} gives
// one part starting at vertex 1.
GisObject objectOf(bool GisObject::*kind, std::vector<int> partStarts) {
    GisObject o;
    gisObjectInitialise(o);
    o.*kind = true;
    o.nr = static_cast<int>(partStarts.size());
    for (int k = 1; k <= o.nr; ++k) o.part(k) = partStarts[static_cast<size_t>(k - 1)];
    return o;
}

void writeLayer(const std::string& path, const std::vector<ObjectToWrite>& objects, const std::string& style1,
                const std::string& style2) {
    int mif = 0, mid = 0;
    OpenmifFile(path, mif, mid, "O ", false);
    mifWriteHeader(gisAttributeDefinition(), mif);
    for (const ObjectToWrite& w : objects) {
        // The shared vertex buffer is cleared for each object, and the loop condition drops an odd
        // trailing value in xy.
        GisVertexBuffer& vb = gisVertexBuffer();
        vb.clear();
        for (size_t i = 0; i + 1 < w.xy.size(); i += 2) vb.add(w.xy[i], w.xy[i + 1]);
        // The data line is set before mifWriteObject, which takes a Text object's string from it;
        // the record then goes to the MID file after its object.
        gisDataLine() = w.record;
        mifWriteObject(w.object, mif, style1, style2);
        mifWriteRecord(mid, w.record);
    }
    core::CLOSER(mif);
    core::CLOSER(mid);
}

// Reads until mifReadObjectType reports no further object; each object's MID record is read right
// after its type line, before its coordinates.
std::vector<ObjectRead> readLayer(const std::string& path, GisLayerHeader& header, bool allVertices,
                                  int maxNodes, bool withRecords, bool reuseVectors) {
    std::vector<ObjectRead> result;
    OpenmifFile(path, header.mifUnit, header.midUnit, "I ", false);
    mifReadHeader(header);
    std::vector<double> keptX, keptY;
    for (;;) {
        ObjectRead r;
        gisObjectInitialise(r.object);
        if (!mifReadObjectType(header.mifUnit, header.mifLine, header.mifLineRest, r.object)) break;
        if (withRecords) {
            EXPECT_TRUE(mifReadRecord(header, r.record));
        }
        // With reuseVectors, x and y are the same pair for every object, so whatever the reader
        // leaves from the previous object is still in them; the copy into r afterwards gives each
        // result its own coordinates.
        std::vector<double>& x = reuseVectors ? keptX : r.x;
        std::vector<double>& y = reuseVectors ? keptY : r.y;
        mifReadObject(header.mifUnit, header.mifTransform, header.mifLineRest, r.object, x, y, maxNodes,
                      r.nNodes, r.centreMissing, r.xRef, r.yRef, allVertices);
        if (reuseVectors) {
            r.x = keptX;
            r.y = keptY;
        }
        result.push_back(std::move(r));
    }
    core::CLOSER(header.mifUnit);
    core::CLOSER(header.midUnit);
    return result;
}

// PATH is split on ':' and empty entries are skipped; the first directory where the name exists
// wins, and only existence is checked.
std::string toolPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        auto p = std::filesystem::path(dir) / name;
        if (std::filesystem::exists(p)) return p.string();
    }
    return "";
}

// A missing ogrinfo gives "", which callers turn into a skip; a non-zero exit status fails the
// test but the output is still returned for the checks that follow.
std::string ogrinfo(const std::vector<std::string>& args, const std::string& workdir) {
    std::string exe = toolPath("ogrinfo");
    if (exe.empty()) return "";
    gmtest::RunResult r = gmtest::runProgram(exe, args, workdir, 60.0);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

}  // namespace gm::gis
