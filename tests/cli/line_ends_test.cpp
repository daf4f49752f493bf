// Text inputs whose lines end in CRLFs (files from Windows) or in CRs alone (old Mac files): the
// README's examples over copies of examples/data whose text files end their lines so run as they
// do over the files as shipped, with line feeds: the same console text, the same exit status and
// the same outputs, byte for byte. Between them they read every kind of text input: control
// files, CSV tables and hyetographs, MIF/MID layers, projection files, grid headers, ASCII grids
// and points files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

// Every text the program reads as lines, by its name's extension.
bool isText(const fs::path& path) {
    for (const char* ext : {".asc", ".hdr", ".prj", ".mif", ".mid", ".csv", ".txt", ".dmg", ".egc", ".xyz"})
        if (path.extension() == ext) return true;
    return false;
}

// What a run printed and wrote, the folder of the copy it ran in named alike in each.
struct Ran {
    RunResult result;
    std::map<std::string, std::string> outputs;
};

std::string withoutFolder(std::string text, const std::string& folder) {
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<data>");
    return text;
}

TEST(TextInputs, LinesEndingInCrLfOrACrAloneGiveTheRunOfLineFeeds) {
    struct Example {
        std::string folder;  // of examples/data, where it runs
        std::vector<std::string> args;
    };
    const std::vector<Example> examples = {
        {"", {"-b", "-xyz", "survey.xyz"}},
        {"rain", {"-b", "-rf", "storm.txt"}},
        {"damages", {"-b", "-damages", "flood.dmg"}},
        {"network", {"-b", "-egc", "creek.egc"}},
        {"", {"-b", "-classify", "classes.csv", "-grc", "depth.asc"}},
        {"",
         {"-b", "-cp", "flood_marks.mif", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv",
          "results_h.asc"}},
        {"", {"-b", "-conv", "results_h.asc", "results_d.flt"}},
        {"", {"-b", "-histogram", "bins.csv", "depth.asc"}},
    };
    std::vector<Ran> withLineFeeds;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            if (!entry.is_regular_file() || !isText(entry.path()) || end == "\n") continue;
            std::string text;
            for (const char c : readFile(entry.path().string())) text += c == '\n' ? end : std::string(1, c);
            writeFile(entry.path().string(), text);
        }
        for (std::size_t k = 0; k < examples.size(); ++k) {
            const Example& e = examples[k];
            SCOPED_TRACE(e.folder + " " + testing::PrintToString(e.args));
            const auto before = filesUnder(data);
            Ran ran;
            ran.result = runGridmorph(e.args, (data / e.folder).string(), 60);
            ran.result.out = withoutFolder(ran.result.out, data.string());
            for (const auto& [name, content] : filesUnder(data))
                if (!before.contains(name)) ran.outputs[name] = withoutFolder(content, data.string());
            if (end == "\n") {
                EXPECT_EQ(ran.result.status, 0) << ran.result.out;
                EXPECT_FALSE(ran.outputs.empty());
                withLineFeeds.push_back(ran);
                continue;
            }
            const Ran& want = withLineFeeds[k];
            EXPECT_EQ(ran.result.status, want.result.status);
            EXPECT_EQ(ran.result.out, want.result.out);
            EXPECT_TRUE(ran.outputs == want.outputs)
                << testing::PrintToString(ran.outputs.size()) << " outputs";
        }
    }
}

}  // namespace
}  // namespace gmtest
