// Text inputs as other tools write them: lines ending in CRLFs (files from Windows), in CR CR LFs
// (a CRLF text written again through a text-mode stream), in CRs alone (old Mac files), or begun
// with the UTF-8 byte-order mark (a "UTF-8" CSV from a spreadsheet). Each of the README's examples
// runs over copies of examples/data whose every text input is so rewritten as it runs over the
// files as shipped: the same console text, the same exit status, outputs of the same names, binary
// outputs byte for byte and text outputs alike once their line ends are read alike. Between them
// the examples read every kind of text input: control files, CSV tables and hyetographs, MIF/MID
// layers, projection files, grid headers, ASCII grids and points files. And a reply to a prompt,
// piped in, reads the same in each form.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"
#include "support/readme_examples.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

const std::string kMark = "\xEF\xBB\xBF";

// Every text input, by its name's extension (.flt, .shp, .shx, .dbf and .nc are bytes).
bool isText(const fs::path& path) {
    for (const char* ext : {".asc", ".hdr", ".prj", ".mif", ".mid", ".csv", ".txt", ".dmg", ".egc", ".xyz"})
        if (path.extension() == ext) return true;
    return false;
}

bool isBinaryOutput(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    return ext == ".flt" || ext == ".shp" || ext == ".shx" || ext == ".dbf" || ext == ".nc";
}

// A text with each line end (a LF, CRs and a LF, a CR alone) made a LF.
std::string lineEndsReadAlike(const std::string& text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\r') {
            out += text[k];
            continue;
        }
        std::size_t after = k;
        while (after < text.size() && text[after] == '\r') ++after;
        out += '\n';
        if (after < text.size() && text[after] == '\n') k = after;
    }
    return out;
}

// How the text inputs of a copy are rewritten: each line feed made `end`, the mark put first.
struct Form {
    const char* name;
    std::string end;
    bool mark;
};
const Form kForms[] = {
    {"LF", "\n", false},
    {"CRLF", "\r\n", false},
    {"CR", "\r", false},
    {"CR CR LF", "\r\r\n", false},
    {"CR CR CR LF", "\r\r\r\n", false},
    {"mark, CRLF", "\r\n", true},
};

void rewriteTextInputs(const fs::path& data, const Form& form) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || !isText(entry.path())) continue;
        std::string text = form.mark ? kMark : "";
        for (const char c : readFile(entry.path().string())) text += c == '\n' ? form.end : std::string(1, c);
        writeFile(entry.path().string(), text);
    }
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

// An example run on a fresh copy of examples/data, its text inputs rewritten in `form` (as shipped
// when there is none).
Ran runOver(const Example& example, const Form* form) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
    if (form != nullptr) rewriteTextInputs(data, *form);
    const auto before = filesUnder(data);
    Ran ran;
    ran.result = runGridmorph(words(example.command.substr(std::string("gridmorph ").size())),
                              (data / example.folder).string(), 60);
    ran.result.out = withoutFolder(ran.result.out, data.string());
    for (const auto& [name, content] : filesUnder(data)) {
        if (before.contains(name)) continue;
        const std::string kept = withoutFolder(content, data.string());
        ran.outputs[name] = isBinaryOutput(name) ? kept : lineEndsReadAlike(kept);
    }
    return ran;
}

// Each example's forms shared out to parts (support/parts.h), each part with its run over the
// files as shipped.
class ReadmeExampleOverRewrittenText : public ::testing::TestWithParam<std::tuple<Example, Part>> {};

TEST_P(ReadmeExampleOverRewrittenText, RunsAsOverTheFilesAsShipped) {
    const Example& example = std::get<0>(GetParam());
    ASSERT_TRUE(example.command.starts_with("gridmorph ")) << example.command;
    const Ran shipped = runOver(example, nullptr);
    ASSERT_FALSE(shipped.result.timedOut) << shipped.result.out;
    EXPECT_EQ(shipped.result.status, 0) << shipped.result.out;
    EXPECT_FALSE(shipped.outputs.empty());
    for (const Form& form : casesOf(kForms, std::get<1>(GetParam()))) {
        SCOPED_TRACE(form.name);
        const Ran ran = runOver(example, &form);
        EXPECT_EQ(ran.result.status, shipped.result.status);
        EXPECT_EQ(ran.result.out, shipped.result.out);
        for (const auto& [name, content] : ran.outputs) {
            const auto want = shipped.outputs.find(name);
            if (want == shipped.outputs.end())
                ADD_FAILURE() << "an output of another name: " << testing::PrintToString(name);
            else
                EXPECT_TRUE(content == want->second) << name << " differs";
        }
        for (const auto& [name, content] : shipped.outputs)
            EXPECT_TRUE(ran.outputs.contains(name)) << "not written: " << name;
    }
}

constexpr int kFormParts = 2;

// The example's name as the README's list numbers it, and the part.
std::string examplePartName(const ::testing::TestParamInfo<std::tuple<Example, Part>>& info) {
    const auto& [example, part] = info.param;
    return exampleName(::testing::TestParamInfo<Example>(example, info.index / kFormParts)) + "_" +
           partName(::testing::TestParamInfo<Part>(part, info.index));
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleOverRewrittenText,
                         ::testing::Combine(::testing::ValuesIn(readmeExamples()), parts(kFormParts)),
                         examplePartName);

// A file a control file names that is not there is asked for; the reply, piped in, names the file
// in any of the forms, and the run goes on as with a plain reply. The pause at the end meets the
// end of the input.
TEST(TextInputs, AReplyPipedInReadsAlikeInEachForm) {
    Ran plain;
    const std::vector<std::string> replies = {"res2.csv\n", "res2.csv\r\n",         "res2.csv\r\r\n",
                                              "res2.csv\r", kMark + "res2.csv\r\n", kMark + "res2.csv"};
    for (const std::string& reply : replies) {
        SCOPED_TRACE(testing::PrintToString(reply));
        TempDir dir;
        const fs::path data = dir.path() / "damages";
        fs::copy(dataPath("../../examples/data/damages"), data, fs::copy_options::recursive);
        fs::rename(data / "residential.csv", data / "res2.csv");
        const auto before = filesUnder(data);
        RunOptions options;
        options.silentPipeInput = true;
        ChildProcess child = startGridmorph({"-damages", "flood.dmg"}, data.string(), options);
        child.writeInput(reply);
        child.closeInput();
        Ran ran;
        ran.result = child.finish(60);
        ran.result.out = withoutFolder(ran.result.out, data.string());
        for (const auto& [name, content] : filesUnder(data))
            if (!before.contains(name)) ran.outputs[name] = content;
        if (reply == "res2.csv\n") {
            EXPECT_EQ(ran.result.status, 0) << ran.result.out;
            EXPECT_TRUE(contains(ran.result.out, "\nTrying to open file res2.csv...OK.")) << ran.result.out;
            EXPECT_FALSE(ran.outputs.empty());
            plain = ran;
            continue;
        }
        EXPECT_EQ(ran.result.status, plain.result.status);
        EXPECT_EQ(ran.result.out, plain.result.out);
        EXPECT_TRUE(ran.outputs == plain.outputs);
    }
}

}  // namespace
}  // namespace gmtest
