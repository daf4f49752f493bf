// Text inputs as other tools write them: lines ending in CRLFs (files from Windows), in CR CR LFs
// (a CRLF text written again through a text-mode stream), in CRs alone (old Mac files), begun
// with the UTF-8 byte-order mark (a "UTF-8" CSV from a spreadsheet), or with the mark at every
// line's start (texts joined from files saved "with BOM", the first written twice). Each of the README's
// examples runs over copies of examples/data whose every text input is so rewritten as it runs over the files
// as shipped: the same console text, the same exit status, outputs of the same names, binary outputs byte for
// byte and text outputs alike once their line ends are read alike. Between them the examples read every kind
// of text input: control files, CSV tables and hyetographs, MIF/MID layers, projection files, grid headers,
// ASCII grids and points files. And a reply to a prompt, piped in, reads the same in each form. A text input
// saved as UTF-16 ("Unicode" in Notepad or Excel) ends the run at its open with one ERROR naming it, whatever
// reads it, and nothing is written.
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

// How the text inputs of a copy are rewritten: each line feed made `end`, the mark put first, or
// at every line's start (two on the first).
enum class Marks { none, first, everyLine };
struct Form {
    const char* name;
    std::string end;
    Marks marks;
};
const Form kForms[] = {
    {"LF", "\n", Marks::none},
    {"CRLF", "\r\n", Marks::none},
    {"CR", "\r", Marks::none},
    {"CR CR LF", "\r\r\n", Marks::none},
    {"CR CR CR LF", "\r\r\r\n", Marks::none},
    {"mark, CRLF", "\r\n", Marks::first},
    {"marks at every line's start, CRLF", "\r\n", Marks::everyLine},
};

void rewriteTextInputs(const fs::path& data, const Form& form) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || !isText(entry.path())) continue;
        const std::string before = readFile(entry.path().string());
        std::string text = form.marks == Marks::none    ? ""
                           : form.marks == Marks::first ? kMark
                                                        : kMark + kMark;
        for (std::size_t k = 0; k < before.size(); ++k) {
            if (before[k] != '\n') {
                text += before[k];
                continue;
            }
            text += form.end;
            if (form.marks == Marks::everyLine && k + 1 < before.size()) text += kMark;
        }
        writeFile(entry.path().string(), text);
    }
}

// An example run on a fresh copy of examples/data, its text inputs rewritten in `form` (as shipped
// when there is none), its text outputs with their line ends read alike.
Outcome runOver(const Example& example, const Form* form) {
    Outcome ran = runOverCopy(example, [&](const fs::path& data) {
        if (form != nullptr) rewriteTextInputs(data, *form);
    });
    for (auto& [name, content] : ran.outputs)
        if (!isBinaryOutput(name)) content = lineEndsReadAlike(content);
    return ran;
}

// Each example's forms shared out to parts (support/parts.h), each part with its run over the
// files as shipped.
class ReadmeExampleOverRewrittenText : public ::testing::TestWithParam<std::tuple<Example, Part>> {};

TEST_P(ReadmeExampleOverRewrittenText, RunsAsOverTheFilesAsShipped) {
    const Example& example = std::get<0>(GetParam());
    ASSERT_TRUE(example.command.starts_with("gridmorph ")) << example.command;
    const Outcome shipped = runOver(example, nullptr);
    ASSERT_FALSE(shipped.result.timedOut) << shipped.result.out;
    EXPECT_EQ(shipped.result.status, 0) << shipped.result.out;
    EXPECT_FALSE(shipped.outputs.empty());
    for (const Form& form : casesOf(kForms, std::get<1>(GetParam()))) {
        SCOPED_TRACE(form.name);
        const Outcome ran = runOver(example, &form);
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
    Outcome plain;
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
        Outcome ran;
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

// A UTF-8 text as UTF-16, in either byte order, begun with the byte-order mark: as Notepad saves
// a text as "Unicode" (little-endian) or "Unicode big endian".
std::string utf16(const std::string& text, bool bigEndian) {
    std::string out;
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    unit(0xFEFF);
    for (std::size_t k = 0; k < text.size();) {
        const auto b = static_cast<unsigned char>(text[k]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned code = n == 1 ? b : b & (0x3Fu >> (n - 1));
        for (int i = 1; i < n; ++i) code = (code << 6) | (static_cast<unsigned char>(text[k + i]) & 0x3Fu);
        k += std::size_t(n);
        if (code < 0x10000) {
            unit(code);
        } else {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

TEST(TextInputs, AUtf16TextEndsTheRunWithOneErrorNamingIt) {
    // Every kind of text input, saved as UTF-16 in either byte order, in a run that reads it: the
    // run ends at the file's open with status 1 and one ERROR that names it as the run does, and
    // writes nothing (the first leaves the outputs of an earlier run as they were).
    struct Case {
        std::string folder;             // where the run starts, under the copy
        std::vector<std::string> args;  // after "-b"
        std::string file;               // the input saved as UTF-16, under the copy
        std::string named;              // its name in the ERROR
    };
    const std::vector<std::string> egc = {"-egc", "model.egc"};
    const std::vector<std::string> damages = {"-damages", "flood.dmg"};
    const std::vector<std::string> rain = {"-rf", "storm.txt"};
    const std::vector<std::string> areas = {"-na", "storage_areas.shp", "grids/dem_5m.asc"};
    const std::vector<Case> cases = {
        {"", egc, "model.egc", "model.egc"},
        {"", egc, "network/1d_cut_creek.mid", "network/1d_cut_creek.mid"},
        {"", damages, "flood.dmg", "flood.dmg"},
        {"", damages, "damages/residential.csv", "damages/residential.csv"},
        {"", damages, "damages/buildings.mif", "damages/buildings.mif"},
        {"rain", rain, "rain/storm.txt", "storm.txt"},
        {"rain", rain, "rain/mill_st.csv", "mill_st.csv"},
        {"", {"-trim", "areas.mif", "depth.asc", "-flt"}, "areas.mid", "areas.mid"},
        {"", {"-count", "depth.asc"}, "depth.asc", "depth.asc"},
        {"", {"-resize4", "-rm_max", "depth.flt"}, "depth.hdr", "depth.hdr"},
        {"", areas, "grids/dem_5m.prj", "grids/dem_5m.prj"},
        {"", areas, "storage_areas.cpg", "storage_areas.cpg"},
        {"", {"-lp", "rivers.shp", "grids/dem_5m.asc", "-lpmd10"}, "rivers.prj", "rivers.prj"},
        {"", {"-classify", "classes.csv", "depth.asc"}, "classes.csv", "classes.csv"},
        {"", {"-histogram", "bins.csv", "depth.asc"}, "bins.csv", "bins.csv"},
        {"",
         {"-cp", "flood_marks.mif", "-cpsd40", "-config", "cp_thresholds.csv", "results_h.asc"},
         "cp_thresholds.csv",
         "cp_thresholds.csv"},
        {"", {"-xyz", "survey.xyz"}, "survey.xyz", "survey.xyz"},
    };
    for (const Case& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(c.file + (bigEndian ? ", big-endian" : ", little-endian"));
            TempDir dir;
            const fs::path data = dir.path() / "data";
            fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
            std::vector<std::string> args = {"-b"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (&c == &cases.front()) {
                ASSERT_EQ(runGridmorph(args, data.string(), 60).status, 0);
            }
            const fs::path file = data / c.file;
            if (!fs::exists(file)) writeFile(file.string(), "UTF-8");  // a .cpg the layer did not have
            writeFile(file.string(), utf16(readFile(file.string()), bigEndian));
            const auto before = filesUnder(data);
            const RunResult r = runGridmorph(args, (data / c.folder).string(), 60);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_TRUE(contains(r.out, "\nERROR - The file \"" + c.named +
                                            "\" is UTF-16 text: save it as UTF-8 and run again.\n"))
                << r.out;
            EXPECT_EQ(occurrences(r.out, "ERROR"), 1) << r.out;
            EXPECT_TRUE(filesUnder(data) == before);
        }
    }
}

}  // namespace
}  // namespace gmtest
