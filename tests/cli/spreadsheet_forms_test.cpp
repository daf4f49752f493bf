// Text inputs as a spreadsheet or a hand leaves them: a table with a cleared cell or a cleared row,
// an index column in front (R's write.csv, pandas' to_csv), no header row, decimal commas under a European
// locale
// (";" between the cells, or tabs), a control-file line written twice, "=" typed for "==", a switch
// given a word it does not take, a .hdr whose lines stand in another order. Each of the README's
// examples runs over copies of examples/data so rewritten: it ends as over the files as shipped (the
// same status, console text and outputs), or a WARNING or ERROR says which file it is about. It never
// writes other outputs with nothing said. Over the files as shipped it says no WARNING.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/readme_examples.h"
#include "support/testutil.h"

namespace gmtest::spreadsheet_forms_test {
namespace {

namespace fs = std::filesystem;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Cells separated by `separator` instead of commas, a point between digits made a comma.
std::string withDecimalCommas(const std::string& text, char separator) {
    std::string out = text;
    for (char& c : out)
        if (c == ',') c = separator;
    for (std::size_t k = 1; k + 1 < out.size(); ++k)
        if (out[k] == '.' && isDigit(out[k - 1]) && isDigit(out[k + 1])) out[k] = ',';
    return out;
}

// Each form rewrites the files of one kind; a rewrite returns the text unchanged where the form
// does not apply to it.
enum class Kind { table, control, header };

struct Form {
    const char* name;
    Kind kind;
    std::function<std::string(const std::string&)> rewrite;
};

// The table's second data row, a row of the header and two data rows at least.
constexpr std::size_t kRow = 2;

const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"a cleared cell", Kind::table,
         [](const std::string& text) {
             auto lines = linesOf(text);
             if (lines.size() <= kRow || lines[kRow].find(',') == std::string::npos) return text;
             lines[kRow] = lines[kRow].substr(lines[kRow].find(','));
             return joined(lines);
         }},
        {"a cleared row", Kind::table,
         [](const std::string& text) {
             auto lines = linesOf(text);
             if (lines.size() <= kRow) return text;
             const auto commas = std::count(lines[kRow].begin(), lines[kRow].end(), ',');
             lines[kRow] = std::string(std::max<std::size_t>(1, static_cast<std::size_t>(commas)), ',');
             return joined(lines);
         }},
        {"an index column", Kind::table,
         [](const std::string& text) {
             auto lines = linesOf(text);
             for (std::size_t k = 0; k < lines.size(); ++k)
                 if (!lines[k].empty())
                     lines[k] = (k == 0 ? std::string("\"\"") : std::to_string(k)) + "," + lines[k];
             return joined(lines);
         }},
        {"saved without its header row", Kind::table,
         [](const std::string& text) {
             const std::size_t end = text.find('\n');
             return end == std::string::npos ? text : text.substr(end + 1);
         }},
        {"decimal commas between semicolons", Kind::table,
         [](const std::string& text) { return withDecimalCommas(text, ';'); }},
        {"decimal commas between tabs", Kind::table,
         [](const std::string& text) { return withDecimalCommas(text, '\t'); }},
        {"a command written twice", Kind::control,
         [](const std::string& text) {
             std::vector<std::string> out;
             for (const std::string& line : linesOf(text)) {
                 out.push_back(line);
                 if (line.find("==") != std::string::npos) out.push_back(line);
             }
             return joined(out);
         }},
        {"= for ==", Kind::control,
         [](const std::string& text) {
             const std::size_t at = text.rfind("==");
             return at == std::string::npos ? text : text.substr(0, at) + "=" + text.substr(at + 2);
         }},
        {"a switch word it does not take", Kind::control,
         [](const std::string& text) {
             std::string out;
             for (std::string line : linesOf(text)) {
                 for (const auto& [word, other] :
                      {std::pair{"== On", "== Yes"}, std::pair{"== Off", "== No"}})
                     if (line.ends_with(word))
                         line = line.substr(0, line.size() - std::string(word).size()) + other;
                 out += line + "\n";
             }
             return out;
         }},
        {"a .hdr in another order", Kind::header,
         [](const std::string& text) {
             auto lines = linesOf(text);
             std::reverse(lines.begin(), lines.end());
             return joined(lines);
         }},
    };
    return all;
}

bool isOfKind(const fs::path& path, Kind kind) {
    const std::string ext = path.extension().string();
    switch (kind) {
        case Kind::table: return ext == ".csv";
        case Kind::control:
            return ext == ".dmg" || ext == ".egc" ||
                   (ext == ".txt" && contains(readFile(path.string()), "=="));
        case Kind::header: return ext == ".hdr";
    }
    return false;
}

// Rewrites the files of the form's kind under `data`; the names of those it changed.
std::vector<std::string> rewriteCopy(const fs::path& data, const Form& form) {
    std::vector<std::string> changed;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || !isOfKind(entry.path(), form.kind)) continue;
        const std::string text = readFile(entry.path().string());
        const std::string rewritten = form.rewrite(text);
        if (rewritten == text) continue;
        writeFile(entry.path().string(), rewritten);
        changed.push_back(entry.path().filename().string());
    }
    return changed;
}

// Whether a WARNING or ERROR line of the console names one of the files, on that line or on the
// few lines that go with it (the line quoted, "(line N of FILE)").
bool saidOfAFile(const std::string& console, const std::vector<std::string>& files) {
    const auto lines = linesOf(console);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].starts_with("WARNING") && !lines[k].starts_with("ERROR")) continue;
        for (std::size_t j = k; j < std::min(lines.size(), k + 5); ++j)
            for (const std::string& file : files)
                if (contains(lines[j], file)) return true;
    }
    return false;
}

class ReadmeExampleOverSpreadsheetForms : public ::testing::TestWithParam<Example> {};

TEST_P(ReadmeExampleOverSpreadsheetForms, RunsAsShippedOrSaysWhichFile) {
    const Example& example = GetParam();
    ASSERT_TRUE(example.command.starts_with("gridmorph ")) << example.command;
    const Outcome shipped = runOverCopy(example, {});
    ASSERT_FALSE(shipped.result.timedOut) << shipped.result.out;
    EXPECT_EQ(shipped.result.status, 0) << shipped.result.out;
    EXPECT_FALSE(contains(shipped.result.out, "WARNING")) << shipped.result.out;
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        std::vector<std::string> changed;
        const Outcome ran =
            runOverCopy(example, [&](const fs::path& data) { changed = rewriteCopy(data, form); });
        ASSERT_FALSE(ran.result.timedOut) << ran.result.out;
        EXPECT_NE(ran.result.status, -1) << ran.result.out;
        const bool asShipped = ran.result.status == shipped.result.status &&
                               ran.result.out == shipped.result.out && ran.outputs == shipped.outputs;
        if (asShipped) continue;
        EXPECT_TRUE(saidOfAFile(ran.result.out, changed))
            << "ends otherwise than over the files as shipped, and no WARNING or ERROR names a file of "
            << testing::PrintToString(changed) << ":\n"
            << ran.result.out;
        if (ran.result.status != 0) {
            EXPECT_TRUE(contains(ran.result.out, "ERROR")) << ran.result.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleOverSpreadsheetForms, ::testing::ValuesIn(readmeExamples()),
                         exampleName);

}  // namespace
}  // namespace gmtest::spreadsheet_forms_test
