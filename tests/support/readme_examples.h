// The example commands of the README, taken from README.md itself: those of the list of operations
// (run at the top of examples/data) and each "cd <folder> && gridmorph ..." (run in that folder),
// and the run of one on a fresh copy of examples/data as a user runs it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace gmtest {

// The README's text.
std::string readme();

// The "## Operations" section of the README, up to the next heading of its level.
std::string operationsSection();

// The code of a text: its code spans and the lines of its fenced blocks, each on one line.
std::vector<std::string> codeOf(const std::string& text);

// A command of the README and the folder of examples/data it runs in ("" for the top).
struct Example {
    std::string folder;
    std::string command;
    bool operator==(const Example&) const = default;
};

// As the test lists show it: the command as the README writes it.
void PrintTo(const Example& e, std::ostream* os);

// The commands of the list of operations (code that starts with "gridmorph ").
std::vector<std::string> readmeCommands();

// Those commands, run at the top of examples/data, and every "cd <folder> && gridmorph ..." of the
// whole README, run in that folder (each once).
std::vector<Example> readmeExamples();

// The lines of a text, each without its line feed, and lines joined again, each ended by one.
std::vector<std::string> linesOf(const std::string& text);
std::string joined(const std::vector<std::string>& lines);

// The words of a command (split at blanks).
std::vector<std::string> words(const std::string& command);

// A README example run on a fresh copy of examples/data (in dir/data), as a user runs it after
// the README's `export PATH="$PWD/build:$PATH"`: the program named "gridmorph" and found through
// PATH, whose first folder is the one of the program under test.
struct ExampleRun {
    std::filesystem::path data;
    RunResult result;
    std::vector<std::string> outputs;  // the new files, relative to data
    std::vector<std::string> changed;  // example files changed or gone
};

// Runs an example, with entries "NAME=value" added to its environment.
ExampleRun runExample(const Example& example, const TempDir& dir,
                      const std::vector<std::string>& environment = {});

// The text with every occurrence of `folder` made "<data>".
std::string withoutFolder(std::string text, const std::string& folder);

// What an example printed and wrote over a fresh copy of examples/data whose files `rewrite` changed
// first (the copy as shipped when it is empty), called with the copy's top folder: the run's status
// and console text, and each new file under its name relative to that folder. The copy's folder
// reads "<data>" in the console text and in the files, so that two runs compare alike.
struct Outcome {
    RunResult result;
    std::map<std::string, std::string> outputs;
};
Outcome runOverCopy(const Example& example, const std::function<void(const std::filesystem::path&)>& rewrite);

// A test name from the command: its number in the list, its operation flag and the folder it
// runs in.
std::string exampleName(const ::testing::TestParamInfo<Example>& info);

}  // namespace gmtest
