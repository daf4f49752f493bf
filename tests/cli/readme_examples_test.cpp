// The example commands of the README's list of operations, taken from README.md itself, run as
// written on a fresh copy of examples/data: each ends normally with "Finished.", leaves the example
// files as they were and writes outputs that GDAL, OGR or ncdump read back (a reader that is not
// installed is skipped with a note). So the README and the example data cannot drift apart.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using namespace gmtest;

// The "## Operations" section of the README, up to the next heading of its level.
std::string operationsSection() {
    const std::string readme = readFile(dataPath("../../README.md"));
    const std::size_t start = readme.find("\n## Operations\n");
    if (start == std::string::npos) return "";
    const std::size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Blanks and line ends inside a code span are single blanks.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The commands of the section: code spans and lines of fenced blocks that start with "gridmorph ".
std::vector<std::string> readmeCommands() {
    const std::string text = operationsSection();
    std::vector<std::string> commands;
    auto take = [&](const std::string& code) {
        const std::string command = oneLine(code);
        if (command.starts_with("gridmorph ")) commands.push_back(command);
    };
    std::size_t at = 0;
    while ((at = text.find('`', at)) != std::string::npos) {
        if (text.compare(at, 3, "```") == 0) {
            const std::size_t body = text.find('\n', at);
            const std::size_t close = text.find("\n```", body);
            if (body == std::string::npos || close == std::string::npos) break;
            std::size_t line = body + 1;
            while (line < close) {
                const std::size_t next = text.find('\n', line);
                take(text.substr(line, next - line));
                line = next + 1;
            }
            at = close + 4;
            continue;
        }
        const std::size_t close = text.find('`', at + 1);
        if (close == std::string::npos) break;
        take(text.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return commands;
}

std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < command.size()) {
        const std::size_t end = command.find(' ', at);
        out.push_back(command.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Every file under a folder with its content, by its path relative to the folder.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = readFile(e.path().string());
    }
    return files;
}

// The reader of an output by its extension ("" for companions such as .hdr, .mid, .dbf, tables).
std::string readerOf(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext == ".asc" || ext == ".flt") return "gdalinfo";
    if (ext == ".mif" || ext == ".shp") return "ogrinfo";
    if (ext == ".nc") return "ncdump";
    return "";
}

class ReadmeExample : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadmeExample, RunsOnAFreshCopyOfTheExampleData) {
    const std::string& command = GetParam();
    // The commands run without a shell: a character the shell would treat would make them differ.
    ASSERT_EQ(command.find_first_of("\"'|&;<>$()\\"), std::string::npos)
        << "a README example a shell would not pass as written: " << command;
    std::vector<std::string> args = words(command);
    args.erase(args.begin());

    TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    std::filesystem::copy(dataPath("../../examples/data"), data, std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> before = filesUnder(data);

    const RunResult r = runProgram(GM_EXE, args, data.string(), 60.0);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nFinished.\n")) << r.out;
    EXPECT_FALSE(r.out.starts_with("ERROR") || contains(r.out, "\nERROR")) << r.out;

    const std::map<std::string, std::string> after = filesUnder(data);
    std::vector<std::string> outputs;
    for (const auto& [name, content] : after) {
        const auto old = before.find(name);
        if (old == before.end())
            outputs.push_back(name);
        else
            EXPECT_EQ(content, old->second) << "an example file changed: " << name;
    }
    for (const auto& [name, content] : before)
        EXPECT_TRUE(after.contains(name)) << "an example file went: " << name;
    ASSERT_FALSE(outputs.empty()) << "no output written:\n" << r.out;

    std::set<std::string> missing;
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        const std::string reader = readerOf(name);
        if (reader.empty()) continue;
        if (!haveTool(reader)) {
            missing.insert(reader);
            continue;
        }
        const std::string path = (data / name).string();
        if (reader == "gdalinfo") {
            const RunResult info = runTool("gdalinfo", {path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "Size is ")) << info.out;
        } else if (reader == "ogrinfo") {
            const RunResult info = runTool("ogrinfo", {"-ro", "-so", "-al", path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "Feature Count: ")) << info.out;
        } else {
            const RunResult info = runTool("ncdump", {"-h", path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "dimensions:")) << info.out;
        }
    }
    for (const std::string& reader : missing)
        std::cout << "[  NOTE    ] " << reader << " is not installed: its outputs were not read back\n";
}

// A test name from the command: its number in the list and its operation flag.
std::string exampleName(const ::testing::TestParamInfo<std::string>& info) {
    std::string flag;
    for (const std::string& word : words(info.param)) {
        if (word.starts_with("-") && word != "-b") {
            flag = word.substr(1);
            break;
        }
    }
    std::string name = std::to_string(info.index + 1);
    if (name.size() < 2) name.insert(name.begin(), '0');
    name += '_';
    for (const char c : flag) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, ::testing::ValuesIn(readmeCommands()), exampleName);

// The list shows every operation with a command that runs.
TEST(ReadmeExamples, ShowEveryOperation) {
    const std::vector<std::string> commands = readmeCommands();
    std::set<std::string> flags;
    for (const std::string& command : commands) {
        EXPECT_TRUE(command.starts_with("gridmorph -b ")) << command;
        for (const std::string& word : words(command)) flags.insert(word);
    }
    for (const char* flag :
         {"-max",     "-min",     "-remap", "-conv",     "-count",     "-dif", "-fuzzy", "-multiply",
          "-egc",     "-damages", "-xs",    "-lp",       "-brkline",   "-rf",  "-cd0.1", "-trans_m0.3048",
          "-fe",      "-resize4", "-xyz",   "-classify", "-histogram", "-cp",  "-na",    "-trim",
          "-statAll", "-nc"}) {
        EXPECT_TRUE(flags.contains(flag)) << flag;
    }
}

}  // namespace
