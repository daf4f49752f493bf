// Test fixture of the network tests: fresh unit pool, message block, console and GIS state; the
// fatal exit turned into an exception; console output captured; standard input at its end; a
// scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/exits.h"
#include "core/messages.h"
#include "core/units.h"
#include "gis/layers.h"
#include "network/layernames.h"
#include "platform/console.h"
#include "support/testutil.h"

namespace gm::network {

class NetworkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetUnits();
        core::resetDMessages();
        core::setExitThrows(true);
        platform::console().reset();
        platform::console().setInputText("");
        platform::console().startCapture();
        gis::resetGisCommon();
        gis::gisInitialise(-1, "gridmorph", "", "");
        resetWrittenLayers();
    }
    void TearDown() override {
        platform::console().stopCapture();
        platform::console().reset();
        core::resetUnits();
        core::resetDMessages();
        gis::resetGisCommon();
        resetWrittenLayers();
        core::setExitThrows(false);
    }
    // What the console received since the last call (capture goes on).
    std::string output() {
        std::string text = platform::console().stopCapture();
        platform::console().startCapture();
        return text;
    }
    // Runs f, which must end the run with status 1; returns the console output.
    template <class F>
    std::string fatal(F&& f) {
        output();
        int status = -1;
        try {
            f();
        } catch (const core::FatalExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1) << "the call did not end the run";
        return output();
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    void write(const std::string& name, const std::string& text) const {
        gmtest::writeFile(file(name), text);
    }

    gmtest::TempDir dir;
};

}  // namespace gm::network
