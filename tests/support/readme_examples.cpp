/*
 * Reads the code of the README and runs its commands as tests. Inline spans and the lines of
 * fenced blocks become single-spaced code strings. Commands beginning "gridmorph " in the
 * Operations section, and "cd FOLDER && gridmorph ..." lines anywhere in the README, become
 * Examples. Each example runs over a fresh copy of examples/data, and the files it adds, changes
 * or removes are listed. Temporary paths are masked in the output so that results can be compared
 * between runs.
 */
#include "support/readme_examples.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace gmtest {

namespace {

// Blanks and line ends inside a code span are single blanks.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        // Leading blanks and runs of blanks are dropped: "  a \n b" becomes "a b".
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string readme() { return readFile(dataPath("../../README.md")); }

std::string operationsSection() {
    const std::string text = readme();
    const std::size_t start = text.find("\n## Operations\n");
    if (start == std::string::npos) return "";
    // The section runs up to the next level-two heading, or to the end of the README. The returned
    // text keeps the newline before its heading.
    const std::size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> codeOf(const std::string& text) {
    std::vector<std::string> code;
    auto take = [&](const std::string& span) { code.push_back(oneLine(span)); };
    std::size_t at = 0;
    while ((at = text.find('`', at)) != std::string::npos) {
        if (text.compare(at, 3, "```") == 0) {
            // Any language tag after the opening fence is skipped. Each line of the block's body
            // is taken as a code item of its own.
            const std::size_t body = text.find('\n', at);
            const std::size_t close = text.find("\n```", body);
            if (body == std::string::npos || close == std::string::npos) break;
            std::size_t line = body + 1;
            while (line < close) {
                const std::size_t next = text.find('\n', line);
                take(text.substr(line, next - line));
                line = next + 1;
            }
            // This skips the newline and the closing fence.
            at = close + 4;
            continue;
        }
        const std::size_t close = text.find('`', at + 1);
        // An unmatched backtick ends the scan.
        if (close == std::string::npos) break;
        take(text.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return code;
}

void PrintTo(const Example& e, std::ostream* os) {
    *os << (e.folder.empty() ? "" : "cd " + e.folder + " && ") << e.command;
}

std::vector<std::string> readmeCommands() {
    std::vector<std::string> commands;
    for (const std::string& code : codeOf(operationsSection()))
        if (code.starts_with("gridmorph ")) commands.push_back(code);
    return commands;
}

std::vector<Example> readmeExamples() {
    std::vector<Example> examples;
    auto add = [&](const Example& e) {
        if (std::find(examples.begin(), examples.end(), e) == examples.end()) examples.push_back(e);
    };
    for (const std::string& command : readmeCommands()) add({"", command});
    const std::string andThen = " && gridmorph ";
    for (const std::string& code : codeOf(readme())) {
        const std::size_t split = code.find(andThen);
        if (code.starts_with("cd ") && split != std::string::npos)
            add({code.substr(3, split - 3), code.substr(split + 4)});
    }
    return examples;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // A final line end adds no empty line, so "a\nb\n" gives {"a", "b"}, and joined turns that
        // back into the same text.
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < command.size()) {
        const std::size_t end = command.find(' ', at);
        // The split is on single blanks. Commands from codeOf have already had their blank runs
        // collapsed, so no empty words arise from them.
        out.push_back(command.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

ExampleRun runExample(const Example& example, const TempDir& dir,
                      const std::vector<std::string>& environment) {
    ExampleRun run;
    run.data = dir.path() / "data";
    std::filesystem::copy(dataPath("../../examples/data"), run.data,
                          std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> before = filesUnder(run.data);

    std::vector<std::string> args = words(example.command);
    const char* path = std::getenv("PATH");
    // The folder of the built program goes first on PATH, so the command's first word "gridmorph"
    // runs that build. If PATH is unset, /usr/bin:/bin is used.
    args.insert(args.begin(), "PATH=" + std::filesystem::path(GM_EXE).parent_path().string() + ":" +
                                  (path ? path : "/usr/bin:/bin"));
    RunOptions options;
    options.timeoutSeconds = 60.0;
    options.environment = environment;
    run.result = runProgram("/usr/bin/env", args, (run.data / example.folder).string(), options);

    const std::map<std::string, std::string> after = filesUnder(run.data);
    for (const auto& [name, content] : after) {
        const auto old = before.find(name);
        if (old == before.end())
            run.outputs.push_back(name);
        else if (content != old->second)
            run.changed.push_back(name);
    }
    // Files that the run removed also count as changed.
    for (const auto& [name, content] : before)
        if (!after.contains(name)) run.changed.push_back(name);
    return run;
}

std::string withoutFolder(std::string text, const std::string& folder) {
    // Every occurrence is replaced, so output does not depend on the temporary path.
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<data>");
    return text;
}

Outcome runOverCopy(const Example& example,
                    const std::function<void(const std::filesystem::path&)>& rewrite) {
    TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    std::filesystem::copy(dataPath("../../examples/data"), data, std::filesystem::copy_options::recursive);
    // An optional rewrite edits the copy before the run. Only files added after the rewrite count
    // as outputs.
    if (rewrite) rewrite(data);
    const std::set<std::string> before = fileNamesUnder(data);
    Outcome ran;
    // The leading "gridmorph " is cut off, and the remaining words are passed to runGridmorph.
    ran.result = runGridmorph(words(example.command.substr(std::string("gridmorph ").size())),
                              (data / example.folder).string(), 60);
    ran.result.out = withoutFolder(ran.result.out, data.string());
    for (const auto& [name, content] : filesUnderExcept(data, before))
        ran.outputs[name] = withoutFolder(content, data.string());
    return ran;
}

std::string exampleName(const ::testing::TestParamInfo<Example>& info) {
    std::string flag = info.param.folder.empty() ? "" : info.param.folder + "_";
    for (const std::string& word : words(info.param.command)) {
        // The first flag other than -b names the example. For index 2, folder "flood" and
        // "gridmorph -b -fill x", the name is "03_flood_fill".
        if (word.starts_with("-") && word != "-b") {
            flag += word.substr(1);
            break;
        }
    }
    std::string name = std::to_string(info.index + 1);
    // Indices are padded to two digits, so names up to 99 sort in README order.
    if (name.size() < 2) name.insert(name.begin(), '0');
    name += '_';
    for (const char c : flag) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace gmtest
