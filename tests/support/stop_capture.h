// Test fixture for routines that end the run: the fatal exit throws core::FatalExit, the
// console is captured and reads no input, and what an end noted of the libraries (that they may
// not be called again) is forgotten after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/exits.h"
#include "platform/console.h"
#include "platform/memory.h"

namespace gm {

// The fatal exit throws core::FatalExit, the console reads no input and is captured from the
// start of each test.
class CapturedConsole : public ::testing::Test {
protected:
    void SetUp() override {
        core::setExitThrows(true);
        platform::console().reset();
        platform::console().setInputText("");
        platform::console().startCapture();
    }
    void TearDown() override {
        platform::console().stopCapture();
        platform::console().reset();
        platform::resetLibrariesMayBeCalled();
        core::setExitThrows(false);
    }
};

}  // namespace gm

namespace gm::grids {

class StopCapture : public ::testing::Test {
protected:
    void SetUp() override {
        core::setExitThrows(true);
        platform::console().reset();
        platform::console().setInputText("");
    }
    void TearDown() override {
        platform::console().reset();
        platform::resetLibrariesMayBeCalled();
        core::setExitThrows(false);
    }
    // Runs the call, which must end the run, and returns what it printed.
    template <class F>
    std::string stops(F&& call) {
        platform::console().startCapture();
        EXPECT_THROW(call(), core::FatalExit);
        return platform::console().stopCapture();
    }
};

}  // namespace gm::grids
