// Test fixture of the message, control-line and CSV tests: a fresh message block, unit pool
// and console, the libraries free to be called, the fatal exit turned into an exception, console
// output captured and standard input at its end (so the pause of the fatal exit returns).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/exits.h"
#include "core/messages.h"
#include "core/units.h"
#include "platform/console.h"
#include "platform/memory.h"

namespace gm::core {

class MessageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetUnits();
        resetDMessages();
        platform::resetLibrariesMayBeCalled();
        setExitThrows(true);
        platform::console().reset();
        platform::console().setInputText("");
        platform::console().startCapture();
    }
    void TearDown() override {
        platform::console().stopCapture();
        platform::console().reset();
        resetUnits();
        resetDMessages();
        platform::resetLibrariesMayBeCalled();
        setExitThrows(false);
    }
    // What the console received since the last call (capture goes on).
    std::string output() {
        std::string text = platform::console().stopCapture();
        platform::console().startCapture();
        return text;
    }
};

}  // namespace gm::core
