// Fixture of the driver tests that read and write grids in-process: units and projection fresh,
// the fatal exit throwing core::FatalExit, the console captured and reading no input, and small
// ASCII grids written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/exits.h"
#include "core/units.h"
#include "gis/layers.h"
#include "platform/console.h"
#include "support/stop_capture.h"
#include "support/testutil.h"

namespace gm::driver {

class GridFixture : public CapturedConsole {
protected:
    void SetUp() override {
        core::resetUnits();
        gis::shpProjection().clear();
        CapturedConsole::SetUp();
    }
    void TearDown() override {
        CapturedConsole::TearDown();
        core::resetUnits();
    }
    // A 2 x 3 ASCII grid at (xll, 200), cell size 10.
    std::string grid(const std::string& name, const std::string& rows, const std::string& nodata = "-9999",
                     const std::string& xll = "100") {
        std::string path = dir.file(name);
        gmtest::writeFile(path, "ncols 3\nnrows 2\nxllcorner " + xll +
                                    "\nyllcorner 200\ncellsize 10\nNODATA_value " + nodata + "\n" + rows);
        return path;
    }
    gmtest::TempDir dir;
};

}  // namespace gm::driver
