// The command line: keywords, glued values, pending values, statistics and the combination
// checks, read into the run options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exits.h"
#include "driver/arguments.h"
#include "driver/keywords.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "platform/console.h"
#include "support/stop_capture.h"

namespace arguments_test {

using namespace gm;

namespace {

// Fixture for the command-line tests. Each test reads argument lists into options and reads the
// console text written meanwhile from output. Loops that read many lists reset options to a
// default OperationOptions and call startCapture before each read. Otherwise one list's flags or
// text would leak into the next case, because read ends the capture on both of its paths.
class Arguments : public CapturedConsole {
protected:
    // Reads the arguments; returns the exit status when the run ended, -1 otherwise.
    int read(const std::vector<std::string>& args, bool withChecks = false) {
        // readArguments, and checkCombinations when asked, end a run only by throwing FatalExit.
        // The status it carries is what the tests compare: 1 for every ERROR these cases expect.
        try {
            driver::readArguments(args, options);
            // Without the checks, options hold only what the reading itself set. An operation flag
            // can then be read alone, and a name alone is not yet refused. For example, {"a.asc"}
            // ends the run with "No operational flag specified." only when withChecks is true.
            if (withChecks) driver::checkCombinations(options);
        } catch (const core::FatalExit& e) {
            // The capture is stopped before returning, so output holds everything written up to
            // the point where the run ended, including the ERROR line and what follows it.
            output = platform::console().stopCapture();
            return e.status;
        }
        // On the normal path the capture is stopped too. -1 then says the run goes on, a value no
        // FatalExit in these tests carries.
        output = platform::console().stopCapture();
        return -1;
    }
    // Console text of the last read, with every line as written, including the leading newline of
    // each ERROR or WARNING.
    std::string output;
    // Options filled by the last read; read does not clear them, so each case resets them first.
    driver::OperationOptions options;
};

// Each keyword switch, in every accepted spelling, sets its own bool in the options and does not
// end the run.
TEST_F(Arguments, KeywordsSetTheirFlags) {
    struct Case {
        std::vector<std::string> args;
        // Pointer to the bool member that the case's switch should set, read through
        // options.*flag.
        bool driver::OperationOptions::*flag;
    };
    // The leading character may be "-", "/", the byte 0x96, or the three-byte sequence the batch
    // test calls an en dash. Case does not matter, and a longer word such as "-maximum" still
    // finds "max". "-brk" sets b because the search takes the first keyword in the table whose
    // word starts the argument.
    const std::vector<Case> cases = {
        {{"-max"}, &driver::OperationOptions::max},
        {{"-MAX"}, &driver::OperationOptions::max},
        {{"/max"}, &driver::OperationOptions::max},
        {{"\x96max"}, &driver::OperationOptions::max},
        {{"\xE2\x80\x93max"}, &driver::OperationOptions::max},
        {{"-maximum"}, &driver::OperationOptions::max},
        {{"-min"}, &driver::OperationOptions::min},
        {{"-brk"}, &driver::OperationOptions::b},  // "b" is the first keyword it matches
        {{"-nc"}, &driver::OperationOptions::nc},
        {{"-count"}, &driver::OperationOptions::count},
        {{"-statMedian"}, &driver::OperationOptions::statMedian},
        {{"-statmean"}, &driver::OperationOptions::statMean},
        {{"-statFrac"}, &driver::OperationOptions::statFrac},
        {{"-statRankall"}, &driver::OperationOptions::statRankAll},
        {{"-asc"}, &driver::OperationOptions::asc},
    };
    // Options and capture are fresh for each case, so a flag set by an earlier case cannot make
    // this one pass.
    for (const auto& c : cases) {
        options = driver::OperationOptions{};
        platform::console().startCapture();
        EXPECT_EQ(read(c.args), -1) << c.args[0] << output;
        // Only the named flag is checked; the other members are not compared.
        EXPECT_TRUE(options.*(c.flag)) << c.args[0];
    }
    // Every switch but "stat" (which reads its statistic there) typed with more after it: still
    // read as the switch, and said once, with what it is; trailing blanks are no more.
    for (const driver::Keyword& k : driver::keywordTable()) {
        // Switches with a value read their value from the text after the word, and "stat" reads
        // its statistic there, so extra text after them means something else; only plain switches
        // are tried here.
        if (k.value != driver::Value::none || k.word == "stat") continue;
        // For example, the word "max" gives the flag "-max".
        const std::string flag = std::string("-").append(k.word);
        // The flag with "2" glued on must still find this very keyword, not a longer one.
        // Otherwise the warning below would name a different switch, so the test stops at the
        // first keyword where that fails.
        ASSERT_EQ(driver::findKeyword(flag + "2"), &k) << flag;
        // "2" is a tail with no blank. "2x  " also ends in blanks, which must not show in the
        // warning.
        for (const std::string& more : {std::string("2"), std::string("2x  ")}) {
            options = driver::OperationOptions{};
            platform::console().startCapture();
            ASSERT_EQ(read({flag + more}), -1) << flag << output;
            // The switch is recorded exactly once in flagsGiven, so the extra text neither adds a
            // second entry nor drops the switch.
            ASSERT_EQ(options.flagsGiven, std::vector<const driver::Keyword*>{&k}) << flag;
            // The typed form is cut at the first blank. With flag "-max": "2" has no blank, so the
            // whole tail stays and typed is "-max2"; for "2x  ", find(' ') is 2, giving "-max2x".
            const std::string typed = flag + more.substr(0, more.find(' '));
            // at points at the newline that opens the warning line, which quotes the typed form
            // and the switch it is read as.
            const std::size_t at = output.find("\nWARNING - \"" + typed + "\" is read as \"" + flag + "\" (");
            ASSERT_NE(at, std::string::npos) << output;
            // The line runs from at to the next newline. The search starts at at + 1 so it skips
            // the newline the line begins with.
            const std::string line = output.substr(at, output.find('\n', at + 1) - at);
            // The tail quotes only what follows the flag. For "-max2x" that is "): \"2x\" after it
            // is not read.", and the text between the parenthesis holds the switch's own
            // description, which varies.
            const std::string tail = "): \"" + typed.substr(flag.size()) + "\" after it is not read.";
            // std::min keeps the start position from going below zero when the line is shorter
            // than the tail. The comparison then fails instead of substr throwing.
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << output;
            // A second WARNING anywhere after this one fails the case, so the switch is said once
            // and nothing else is warned about.
            EXPECT_EQ(output.find("WARNING", at + 2), std::string::npos) << output;
        }
        // Trailing blanks alone are not extra text: no warning at all.
        options = driver::OperationOptions{};
        platform::console().startCapture();
        ASSERT_EQ(read({flag + "  "}), -1);
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << flag << output;
    }
}

// Numbers glued to their flags with no blank are read as ints or floats into the matching option.
TEST_F(Arguments, GluedValues) {
    ASSERT_EQ(read({"-cd0.25", "-resize5", "-trans_m0.3048", "-trans_c10", "-nc_comp5", "-decimal2",
                    "-cpsd500", "-cpmm100", "-lpmd250", "-idw_npt8", "-default_n0.03"}),
              -1);
    const auto& o = options;
    EXPECT_FLOAT_EQ(o.cutoff, 0.25f);
    EXPECT_EQ(o.resizeFactor, 5);
    EXPECT_FLOAT_EQ(o.transMultiplier, 0.3048f);
    EXPECT_FLOAT_EQ(o.transAdd, 10.0f);
    EXPECT_EQ(o.deflateLevel, 5);
    // "-nc_comp5" matches a longer keyword than "nc"; it sets only the deflate level and leaves
    // the netCDF operation off.
    EXPECT_FALSE(o.nc);  // nc_comp is not the netCDF operation
    EXPECT_EQ(o.decimals, 2);
    EXPECT_FLOAT_EQ(o.searchDistance, 500.0f);
    EXPECT_FLOAT_EQ(o.minMaxSearchDistance, 100.0f);
    EXPECT_FLOAT_EQ(o.longProfileSpacing, 250.0f);
    EXPECT_EQ(o.idwPoints, 8);
    // No "-remap" is given, yet remapMethod is 2: "-idw_npt" sets it, as the next test shows.
    EXPECT_EQ(o.remapMethod, 2);
    EXPECT_FLOAT_EQ(o.defaultN, 0.03f);
    // Of all these flags only "-cd" and "-resize" are operations; the rest are options and do not
    // count.
    EXPECT_EQ(o.operationCount, 2);  // cd and resize
}

// "-remap" sets remapMethod to 3 and "-idw_npt" sets it to 2. Whichever comes later in the list
// decides.
TEST_F(Arguments, RemapMethodLastOneWins) {
    ASSERT_EQ(read({"-remap", "-idw_npt8"}), -1);
    EXPECT_EQ(options.remapMethod, 2);
    options = driver::OperationOptions{};
    ASSERT_EQ(read({"-idw_npt8", "-remap"}), -1);
    EXPECT_EQ(options.remapMethod, 3);
}

// Both switches write the same ncSwitch, so it holds the last value read, 0. The shuffle bool set
// by the first switch stays true.
TEST_F(Arguments, NetcdfSwitchesShareOneValue) {
    ASSERT_EQ(read({"-nc_shuffle1", "-nc_part0"}), -1);
    EXPECT_TRUE(options.nc_shuffle);
    EXPECT_FALSE(options.nc_part);
    EXPECT_EQ(options.ncSwitch, 0);
}

// After "-out" or "-classify" the next argument is taken whole as the value, even when it starts
// with "-". A later argument that is no flag becomes an input name.
TEST_F(Arguments, PendingValuesTakeTheWholeNextArgument) {
    ASSERT_EQ(read({"-out", "-strange.asc", "-classify", "classes.csv", "a.asc"}), -1);
    EXPECT_EQ(options.outName, "-strange.asc");
    EXPECT_EQ(options.classesFile, "classes.csv");
    EXPECT_EQ(options.ArgumentFileList, std::vector<std::string>{"a.asc"});
    // Blanks inside a name, and bytes of a name in Windows-1252 (0x85 an ellipsis, 0xA0 a no-break
    // space there), are the name's own.
    options = driver::OperationOptions{};
    // Bytes of a name are not decoded or checked here; 0xE9 and a blank inside "résultat 2.asc"
    // pass through unchanged.
    ASSERT_EQ(read({"-out", "r\xE9sultat 2.asc", "d\x85pth.asc", "depth\xA0"}), -1) << output;
    EXPECT_EQ(options.outName, "r\xE9sultat 2.asc");
    EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{"d\x85pth.asc", "depth\xA0"}));
}

// Batch mode is known before the arguments are read: from any "-b" the loop would read as such,
// not from a value that follows its flag nor from a flag of another keyword.
TEST_F(Arguments, BatchModeIsKnownBeforeTheArgumentsAreRead) {
    // batchRequested looks only at the raw list, so batch mode is known before readArguments runs.
    // It must skip the value of a flag that takes one, and arguments that are another keyword or
    // no flag at all.
    const struct {
        std::vector<std::string> args;
        bool batch;
    } cases[] = {
        {{"-b", "-max", "a.asc"}, true},
        {{"-max", "a.asc", "-B"}, true},
        {{"-cd", "-b"}, true},  // after a flag whose error ends the run
        {{"\xE2\x80\x93"
          "b",
          "a.asc"},
         true},                                    // en dash
        {{"-out", "-b", "-max", "a.asc"}, false},  // the value of -out
        {{"-max", "-bd20", "a.asc"}, false},       // another keyword
        {{"b", "a.asc"}, false},                   // a name
        {{}, false},
    };
    // Each list is checked on its own; an empty list is printed as "" in the failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(driver::batchRequested(c.args), c.batch) << (c.args.empty() ? "" : c.args[0]);
    }
}

// An argument keeps at most 1000 characters. A name of exactly 1000 stays whole. exact + "bcd"
// (1003) is cut back to equal exact. dashed (1001) becomes "-" followed by 999 'a', though it is
// taken whole as the value of -out.
TEST_F(Arguments, ArgumentsAreCutAtTheirCapacity) {
    const std::string exact(1000, 'a');
    const std::string dashed = std::string(1, '-') + exact;  // 1001 characters
    ASSERT_EQ(read({exact, exact + "bcd", "-out", dashed}), -1);
    EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{exact, exact}));
    EXPECT_EQ(options.outName, dashed.substr(0, 1000));
}

// The name after "-wl" is put first in the input list, ahead of names typed after it.
TEST_F(Arguments, WaterLevelGridIsTheFirstInput) {
    ASSERT_EQ(read({"-remap", "-wl", "b.asc", "a.asc"}), -1);
    EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{"b.asc", "a.asc"}));
    options = driver::OperationOptions{};
    // A name typed before "-wl" is not kept: the list holds the water-level name and then an empty
    // entry, as the test expects.
    ASSERT_EQ(read({"a.asc", "-wl", "b.asc"}), -1);
    EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{"b.asc", ""}));
}

// Beside another operation "-wl" is ignored: the names stay as typed, wherever it stood.
TEST_F(Arguments, WaterLevelGridOfAnotherOperationIsNoInput) {
    // The warning text any of the three orders must produce once the combination checks run.
    const std::string warning = "\nWARNING - \"-wl\" option only used with \"remap\". Flag ignored.\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-max", "a.asc", "-wl", "b.asc", "c.asc"},
          std::vector<std::string>{"-max", "-wl", "b.asc", "a.asc", "c.asc"},
          std::vector<std::string>{"-max", "a.asc", "c.asc", "-wl", "b.asc"}}) {
        // With checks on, "-max" keeps a.asc and c.asc in typed order; b.asc, the name after
        // "-wl", is dropped from the inputs wherever "-wl" stands.
        options = driver::OperationOptions{};
        platform::console().startCapture();
        ASSERT_EQ(read(args, true), -1) << output;
        EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{"a.asc", "c.asc"})) << output;
        EXPECT_NE(output.find(warning), std::string::npos) << output;
    }
    // "-remap" keeps it first.
    options = driver::OperationOptions{};
    platform::console().startCapture();
    // Under "-remap" the same list gives the water-level name first and an empty entry where a.asc
    // was. There is no warning because the option belongs to this operation.
    ASSERT_EQ(read({"-remap", "a.asc", "-wl", "b.asc", "c.asc"}, true), -1) << output;
    EXPECT_EQ(options.ArgumentFileList, (std::vector<std::string>{"b.asc", "", "c.asc"}));
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
}

// Each "-statRank<n>" appends n in order, repeats included, and writes one "Adding Rank" line per
// rank.
TEST_F(Arguments, StatisticRanks) {
    ASSERT_EQ(read({"-statRank3", "-statRank1", "-statRank3"}), -1);
    EXPECT_EQ(options.StatRankList, (std::vector<int>{3, 1, 3}));
    EXPECT_NE(output.find("Adding Rank: 3\nAdding Rank: 1\nAdding Rank: 3\n"), std::string::npos) << output;
}

// Each case must end the run with status 1 and print its message. A message is matched as a
// substring, so a short one such as "ERROR - " only checks that some error was written.
TEST_F(Arguments, ErrorsEndTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Not const: cases generated from the keyword table are appended below.
    std::vector<Case> cases = {
        {{"-ma"}, "\nERROR - Incorrect flag specified: \"-ma\""},
        {{"-cd"},
         "\nERROR - Unable to read value of cutoff depth, ensure no space between flag "
         "and value: \"-cd\""},
        {{"-cpsd"},
         "\nERROR - Unable to read value of calibration point search distance (cpsd).\n"
         "   Please ensure no space exists between flag and value (e.g. cpsd500). Read "
         "argument: \"-cpsd\""},
        {{"-resize"}, "ERROR - "},
        {{"-cdx"}, "ERROR - Unable to read value of cutoff depth"},
        {{"-statRankX"},
         "\nERROR - Reading \"-statRank\" should be followed by \"All\" or integer "
         "rank instead: \"X\""},
        {{"-statFoo"},
         "\nERROR - Expecting  one of \"All\", \"Mean\", \"Median\", \"Min\", "
         "\"Max\", \"Frac\", \"Rank<>\". Found: \"-statFoo\""},
        {{"-fb-1"}, "\nERROR - Freeboard can not be less than 0."},
        {{"-bd0.001"}, "\nERROR - Buffer distance can not be less than or equal to 0."},
        // "nan" and "inf" are no usable values.
        {{"-cdnan"},
         "\nERROR - Unable to read value of cutoff depth, ensure no space between flag "
         "and value: \"-cdnan\""},
        {{"-fbinf"}, "\nERROR - Unable to read the number given with the flag: \"-fbinf\""},
        {{"-trans_mNaN"}, "\nERROR - Unable to read the number given with the flag: \"-trans_mNaN\""},
        // A decimal comma: the free-form reading would stop the number at it.
        {{"-trans_m0,3048"},
         "\nERROR - The number of \"-trans_m0,3048\" holds a decimal comma: write 0.3048."},
        {{"-trans_c1,5"}, "\nERROR - The number of \"-trans_c1,5\" holds a decimal comma: write 1.5."},
        {{"-cd0,1"}, "\nERROR - The number of \"-cd0,1\" holds a decimal comma: write 0.1."},
        {{"-fb0,5"}, "\nERROR - The number of \"-fb0,5\" holds a decimal comma: write 0.5."},
        {{"-bd0,5"}, "\nERROR - The number of \"-bd0,5\" holds a decimal comma: write 0.5."},
        {{"-default_n2,5"}, "\nERROR - The number of \"-default_n2,5\" holds a decimal comma: write 2.5."},
        {{"-cpsd40,5"}, "\nERROR - The number of \"-cpsd40,5\" holds a decimal comma: write 40.5."},
        {{"-cpmm-1,25"}, "\nERROR - The number of \"-cpmm-1,25\" holds a decimal comma: write -1.25."},
        {{"-lpmd7,5"}, "\nERROR - The number of \"-lpmd7,5\" holds a decimal comma: write 7.5."},
        // A flag of whole numbers takes no number written with a point either: no advice to write one.
        {{"-resize2,5"},
         "\nERROR - The number of \"-resize2,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-resize4,0"},
         "\nERROR - The number of \"-resize4,0\" holds a comma: the flag takes a whole number.\n"},
        {{"-idw_npt1,5"},
         "\nERROR - The number of \"-idw_npt1,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-decimal2,5"},
         "\nERROR - The number of \"-decimal2,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-nc_comp1,5"},
         "\nERROR - The number of \"-nc_comp1,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-nc_part0,5"},
         "\nERROR - The number of \"-nc_part0,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-nc_shuffle1,0"},
         "\nERROR - The number of \"-nc_shuffle1,0\" holds a comma: the flag takes a whole number.\n"},
        {{"-statRank2,5"},
         "\nERROR - The number of \"-statRank2,5\" holds a comma: the flag takes a whole number.\n"},
        {{"-statRank1,5"},
         "\nERROR - The number of \"-statRank1,5\" holds a comma: the flag takes a whole number.\n"},
        // Nor where the text before the comma, or after it, is no whole number.
        {{"-cd0.1,5"},
         "\nERROR - The number of \"-cd0.1,5\" holds a comma: the flag takes a number written with one "
         "decimal point.\n"},
        {{"-trans_m1,000.5"},
         "\nERROR - The number of \"-trans_m1,000.5\" holds a comma: the flag takes a number written with "
         "one "
         "decimal point.\n"},
        {{"-fb1e1,5"},
         "\nERROR - The number of \"-fb1e1,5\" holds a comma: the flag takes a number written with one "
         "decimal point.\n"},
        {{"-cpsd40,5m"},
         "\nERROR - The number of \"-cpsd40,5m\" holds a comma: the flag takes a number written with one "
         "decimal point.\n"},
        // The shuffle filter is off or on.
        {{"-nc_shuffle2"}, "\nERROR - The NetCDF shuffle filter is 0 (off) or 1 (on): \"-nc_shuffle2\""},
        {{"-nc_shuffle-1"}, "\nERROR - The NetCDF shuffle filter is 0 (off) or 1 (on): \"-nc_shuffle-1\""},
        {{"-nc_part2"}, "\nERROR - The NetCDF row-by-row writing is 0 (off) or 1 (on): \"-nc_part2\"\n"},
        {{"-nc_part-1"}, "\nERROR - The NetCDF row-by-row writing is 0 (off) or 1 (on): \"-nc_part-1\"\n"},
        // File names are taken as typed: blanks around one, or an empty one after its flag.
        {{"-count", "depth.asc "},
         "\nERROR - The file name \"depth.asc \" ends with a blank: names on the command line cannot "
         "begin or end with one."},
        {{"-count", " depth.asc"}, "\nERROR - The file name \" depth.asc\" begins with a blank"},
        {{"-fe", "depth.asc", "-out", " sortie "},
         "\nERROR - The file name \" sortie \" begins and ends with a blank"},
        {{"-classify", "", "depth.asc"}, "\nERROR - The name given after the -classify switch is empty."},
        {{"-remap", "-dem", ""}, "\nERROR - The name given after the -dem switch is empty."},
        // White space of any kind around a name, named; a control character inside it, named with
        // its place; a name in quotes of its own.
        {{"-count", "depth.asc\r"},
         "\nERROR - The file name \"depth.asc?\" ends with a carriage return: names on the command line "
         "cannot begin or end with one.\n"},
        {{"-fe", "a.asc", "-out", "res.asc\t"}, "\nERROR - The file name \"res.asc?\" ends with a tab: "},
        {{"-max", "a.asc\n"}, "\nERROR - The file name \"a.asc?\" ends with a line feed: "},
        {{"-max", "\xEF\xBB\xBFx.asc"},
         "\nERROR - The file name \"<U+FEFF>x.asc\" begins with a byte-order mark: "},
        {{"-count", "depth.asc\xC2\xA0"},
         "\nERROR - The file name \"depth.asc<U+00A0>\" ends with a no-break space: names on the command "
         "line cannot begin or end with one.\n"},
        {{"-count",
          "\xE2\x80\xAF"
          "depth.asc"},
         "\"<U+202F>depth.asc\" begins with a narrow no-break space: "},
        {{"-count", "depth.asc\xE3\x80\x80"}, "\"depth.asc<U+3000>\" ends with an ideographic space: "},
        {{"-count", "\tdepth.asc\t"}, "\nERROR - The file name \"?depth.asc?\" begins and ends with a tab: "},
        {{"-remap", "-dem",
          "\xE2\x80\x89"
          "dem.asc\r"},
         "\nERROR - The file name \"<U+2009>dem.asc?\" begins with a thin space and ends with a carriage "
         "return: names on the command line cannot begin or end with either.\n"},
        {{"-max", "a.asc\nb.asc"},
         "\nERROR - The file name \"a.asc?b.asc\" holds a line feed at character 6: names on the command "
         "line cannot hold control characters.\n"},
        {{"-cp", "fl\x1Bood.mif"}, "\"fl?ood.mif\" holds an escape character (U+001B) at character 3: "},
        {{"-max",
          "\xC3\xA9t\xC2\x85"
          "a.asc"},
         "\"\xC3\xA9t<U+0085>a.asc\" holds a next-line character at character 3: "},
        {{"-max", "a\x7F.asc"}, "\"a?.asc\" holds a delete character (U+007F) at character 2: "},
        {{"-max", "a\x01.asc"}, "\"a?.asc\" holds a control character (U+0001) at character 2: "},
        {{"-fe", "a.asc", "-out", "\"x.asc\""},
         "\nERROR - The file name \"\"x.asc\"\" begins and ends with a double quote: the quotes are part of "
         "the name; give the name without them.\n"},
        {{"-dif", "a.asc", "b.asc", "'d.asc'"}, "\"'d.asc'\" begins and ends with a single quote: "},
        {{"-max", "\"\""}, "\"\"\"\" begins and ends with a double quote: "},
        // Two quotes alone after a switch (a shell's quotes inside another pair) leave no name.
        {{"-fe", "a.asc", "-out", "''"}, "\nERROR - The name given after the -out switch is empty.\n"},
        {{"-fe", "a.asc", "-out", "\"\""}, "\nERROR - The name given after the -out switch is empty.\n"},
        {{"-remap", "-dem", "''", "a.asc"}, "\nERROR - The name given after the -dem switch is empty.\n"},
        // "=" or ":" between a flag and its name, as other programs' forms have it: left out of the
        // advice.
        {{"-out=", "a.asc"},
         "\nERROR - \"-out=\" holds no name after the -out switch: its value goes after a blank, as the "
         "next argument.\n"},
        {{"/out:x.asc", "a.asc"},
         "\nERROR - \"/out:x.asc\" holds a name glued to the /out switch: its value goes after a blank, as "
         "\"/out x.asc\".\n"},
    };
    // A name glued to a flag that takes the next argument as its value.
    for (const driver::Keyword& k : driver::keywordTable()) {
        // Only keywords whose value is the next argument are of interest: gluing a name onto them
        // is an error, unlike flags that read a glued number.
        if (k.value != driver::Value::next) continue;
        const std::string flag = std::string("-").append(k.word);
        // An "=" between them is left out of the advice.
        for (const char* glued : {"name.asc", "=name.asc"}) {
            // Both "-outname.asc" and "-out=name.asc" give the same advice: the "=" is dropped
            // from the suggested "-out name.asc".
            cases.push_back({{flag + glued, "a.asc"},
                             "\nERROR - \"" + flag + glued + "\" holds a name glued to the " + flag +
                                 " switch: its value goes after a blank, as \"" + flag + " name.asc\".\n"});
        }
    }
    // Each case gets fresh options and capture. The exact status 1 and the presence of the message
    // are both required.
    for (const auto& c : cases) {
        options = driver::OperationOptions{};
        platform::console().startCapture();
        EXPECT_EQ(read(c.args), 1) << c.args[0];
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args[0] << "\n" << output;
    }
}

// These are the limits just inside the errors above: a buffer distance of 0.002 is accepted where
// 0.001 is refused, and a freeboard of 0 where -1 is refused. Reading them leaves remapMethod at 2
// and marks bdGiven.
TEST_F(Arguments, BufferAndFreeboardLimits) {
    ASSERT_EQ(read({"-bd0.002", "-fb0"}), -1);
    EXPECT_TRUE(options.bdGiven);
    EXPECT_EQ(options.remapMethod, 2);
}

// The combination checks run after reading. Each case gives the expected status (-1 for a run that
// goes on) and a message. "" matches any output, so cases with no warning to show only check the
// status.
TEST_F(Arguments, CombinationChecks) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // "-nowetdry" and "-change" are options of "-dif", not operations, so alone they leave no
    // operation. Beside a second operation they leave the "more than one" error.
    const std::vector<Case> cases = {
        {{"a.asc"}, 1, "\nERROR - No operational flag specified."},
        {{"-max", "-fe", "a.asc"}, 1, "\nERROR - More than one operational flag specified."},
        {{"-src", "-statMean", "a.asc"},
         1,
         "\nERROR - The src switch is only used in combination with the min and max commands."},
        {{"-dif", "a.asc"}, 1, "\nERROR - More than one file requried for -dif."},
        {{"-dif", "a", "b", "c", "d"}, 1, "\nERROR - More than three files specified for -dif option."},
        {{"-dif", "-nowetdry", "a", "b"}, -1, ""},
        {{"-change", "-nowetdry", "a", "b"}, 1, "\nERROR - No operational flag specified."},
        // Options of "-dif", no operations of their own.
        {{"-change", "-max", "a", "b"},
         -1,
         "\nWARNING - \"-change\" option only used with \"dif\". Flag ignored."},
        {{"-dif", "-nowetdry", "-cd0.1", "a", "b"}, 1, "\nERROR - More than one operational flag specified."},
        {{"-dif", "-change", "-histogram", "bins.csv", "a", "b"},
         1,
         "\nERROR - More than one operational flag specified."},
        // A third name beside "-out": the two cannot both name the output.
        {{"-dif", "a", "b", "c", "-out", "d"},
         1,
         "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n"},
        {{"-cd0.3", "-out", "d", "a", "b", "c.flt"},
         1,
         "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n"},
        {{"-max", "a.asc", "-out"}, 1, "ERROR - No output file name given after the -out switch."},
        {{"-count", "-cd0.1", "a.asc"}, -1, ""},
        {{"-trans_m2", "-trans_c1", "a.asc"}, -1, ""},
        {{"-dif", "-nowetdry", "-change", "a", "b"},
         1,
         "\nERROR - \"-change\" and \"-nowetdry\" cannot be given together.\n   \"-change\" counts a "
         "missing value as zero; \"-nowetdry\" takes only the cells that hold a value in both grids: give "
         "one of them."},
        {{"-count", "-RGB", "a.asc"},
         -1,
         "\nWARNING - RGB option only valid for classify operation. Flag ignored."},
        // A flag read as "-b" reads nothing after its letter.
        {{"-count", "-bf0.2", "a.asc"},
         -1,
         "\nWARNING - \"-bf0.2\" is read as \"-b\" (batch mode): \"f0.2\" after it is not read.\n"},
        // So does every switch, in its own words.
        {{"-count", "-ascii", "a.asc"},
         -1,
         "\nWARNING - \"-ascii\" is read as \"-asc\" (ASCII grid output): \"ii\" after it is not read.\n"},
        {{"-counts", "a.asc"},
         -1,
         "\nWARNING - \"-counts\" is read as \"-count\" (count of wet cells): \"s\" after it is not read.\n"},
        {{"-remap", "-tin2", "-wl", "w.asc", "-dem", "d.asc"},
         -1,
         "\nWARNING - \"-tin2\" is read as \"-tin\" (triangulation of the remap): \"2\" after it is not "
         "read.\n"},
        {{"-lp", "l.shp", "-check1", "a.asc"},
         -1,
         "\nWARNING - \"-check1\" is read as \"-check\" (check layers): \"1\" after it is not read.\n"},
        {{"-max", "-src5", "a.asc"},
         -1,
         "\nWARNING - \"-src5\" is read as \"-src\" (no source grid): \"5\" after it is not read.\n"},
        {{"-classify", "c.csv", "-GRC1", "a.asc"},
         -1,
         "\nWARNING - \"-GRC1\" is read as \"-GRC\" (classified grid with its legend): \"1\" after it is not "
         "read.\n"},
        // An output name that names no file.
        {{"-fe", "a.asc", "-out", "grids/"},
         1,
         "\nERROR - No file name in the output name \"grids/\": give the name of the file to write.\n"},
        {{"-fe", "a.asc", "-out", "grids/.ASC"},
         1,
         "\nERROR - No file name in the output name \"grids/.ASC\""},
        {{"-fe", "a.asc", "-out", ".."}, 1, "\nERROR - No file name in the output name \"..\""},
        {{"-dif", "a.asc", "b.asc", ""}, 1, "\nERROR - No file name in the output name \"\""},
        {{"-cd0.1", "a.asc", "b.asc", "out\\"}, 1, "\nERROR - No file name in the output name \"out\\\""},
    };
    // The same loop serves the cases that go on and those that end the run. Status and message are
    // checked independently.
    for (const auto& c : cases) {
        options = driver::OperationOptions{};
        platform::console().startCapture();
        EXPECT_EQ(read(c.args, true), c.status) << c.args[0] << "\n" << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args[0] << "\n" << output;
    }
}

// Every keyword that takes the next argument, given last beside an operation, ends the run with an
// ERROR: its own message, or the second operation's for the keywords that are operations.
TEST_F(Arguments, EveryValueThatNeverComesIsAnError) {
    // Each such keyword is given last, after "-count" and a name, so its value never comes. With
    // checks on, the run must end with status 1.
    for (const driver::Keyword& k : driver::keywordTable()) {
        if (k.value != driver::Value::next) continue;
        std::string flag = std::string("-").append(k.word);
        options = driver::OperationOptions{};
        platform::console().startCapture();
        // "-count" supplies an operation. A keyword that is itself an operation then fails as a
        // second operation, not on its missing value.
        EXPECT_EQ(read({"-count", "a.asc", flag}, true), 1) << flag << "\n" << output;
        std::string own = "\nERROR - No ";
        std::string after = " given after the " + flag + " switch.\n";
        // Its own message starts "No " and ends with "given after the <flag> switch."; the words
        // between them vary by keyword.
        bool ownMessage = output.find(own) != std::string::npos && output.find(after) != std::string::npos;
        bool secondOperation =
            output.find("\nERROR - More than one operational flag specified.\n") != std::string::npos;
        // Exactly one of the two messages must appear. Both or neither fails, so a keyword cannot
        // pass on a second-operation error alone if it also reports the missing value.
        EXPECT_TRUE(ownMessage != secondOperation) << flag << "\n" << output;
    }
}

// With "-dif", a third name becomes the output name. Its extension, in any case, chooses the grid
// format and is then removed from outName.
TEST_F(Arguments, OutputNameExtensionChoosesTheFormat) {
    ASSERT_EQ(read({"-dif", "a.asc", "b.asc", "dir/result.FLT"}, true), -1) << output;
    const auto& o = options;
    EXPECT_TRUE(o.outGiven);
    // "dir/result.FLT" is stored without its extension, and the inputs keep only the two grids.
    EXPECT_EQ(o.outName, "dir/result");
    EXPECT_TRUE(o.flt);
    EXPECT_TRUE(o.formatChosen);
    EXPECT_EQ(o.ArgumentFileList.size(), 2u);
    EXPECT_NE(output.find("\nUsing 3rd filename for setting output filename\n"), std::string::npos);
    EXPECT_NE(output.find("\nChecking specified output name: dir/result.FLT includes file "
                          "extension...\n\nOutput file extension is .flt, setting output format "
                          "to -flt.\n"),
              std::string::npos)
        << output;

    options = driver::OperationOptions{};
    platform::console().startCapture();
    // When both formats are given, "-max" ends with flt on and asc off, and says so in a warning.
    ASSERT_EQ(read({"-max", "-asc", "-flt", "a.asc"}, true), -1);
    EXPECT_FALSE(options.asc);
    EXPECT_TRUE(options.flt);
    EXPECT_NE(output.find("WARNING - Both -asc and -flt specified.  Outputting to .flt grid."),
              std::string::npos);
}

// One table says which operation reads which option: every option given beside an operation that
// does not read it is said once in a WARNING and the run goes on; an option the operation reads is
// not said.
TEST_F(Arguments, OptionsTheOperationDoesNotReadAreSaidOnce) {
    // Each case lists arguments and the single warning expected, or "" when the operation reads
    // every option given.
    struct Case {
        std::vector<std::string> args;
        std::string warning;  // "" for none
    };
    // Builds the exact warning line. operations is the already quoted list of operations that read
    // the option, for example "\"lp\" or \"brkline\"".
    auto onlyUsedWith = [](const std::string& option, const std::string& operations) {
        return "\nWARNING - \"-" + option + "\" option only used with " + operations + ". Flag ignored.\n";
    };
    const std::vector<Case> cases = {
        {{"-lpmd10", "-max", "-lpmd20", "a", "b"}, onlyUsedWith("lpmd", "\"lp\"")},
        {{"-lp", "l.shp", "-lpmd10", "-cpsd20", "-check", "-out", "p", "a"}, ""},
        {{"-cp", "p.mif", "-check", "a"}, onlyUsedWith("check", "\"lp\" or \"brkline\"")},
        {{"-cp", "p.mif", "-cpsd40", "-cpmm40", "-config", "t.csv", "-out", "r.mif", "a"}, ""},
        {{"-rf", "storm.txt", "-nc_comp9"}, onlyUsedWith("nc_comp", "\"nc\"")},
        {{"-rf", "storm.txt", "-decimal2"}, ""},
        {{"-nc", "-nc_comp9", "-nc_shuffle0", "-nc_part1", "-out", "s", "a"}, ""},
        {{"-egc", "m.egc", "-branch", "b.shp"}, onlyUsedWith("branch", "\"xs\"")},
        {{"-xs", "x.shp", "-branch", "b.shp", "-mat", "m.asc", "-default_n2", "a"}, ""},
        {{"-xs", "x.shp", "-default_n2", "a"}, onlyUsedWith("default_n", "\"xs\" and \"-mat\"")},
        {{"-max", "-tin", "a"}, onlyUsedWith("tin", "\"remap\"")},
        {{"-remap", "-tin", "-idw_npt4", "-fb0", "-bd20", "-wl", "w", "-dem", "d", "-ext", "e", "-flt"}, ""},
        {{"-fe", "-rm_min", "a"}, onlyUsedWith("rm_min", "\"resize\"")},
        {{"-resize2", "-rm_min", "-asc", "-decimal4", "a"}, ""},
        {{"-count", "-config", "t.csv", "a"}, onlyUsedWith("config", "\"cp\"")},
        {{"-count", "-cd0.1", "-out", "n.txt", "a"}, ""},
        {{"-lp", "l.shp", "-cpmm40", "a"}, onlyUsedWith("cpmm", "\"cp\"")},
        {{"-count", "-flt", "a"},
         onlyUsedWith("flt",
                      "\"max\", \"min\", \"conv\", \"dif\", \"cd\", \"trans_m\", \"fe\", \"fuzzy\", "
                      "\"resize\", \"classify\", \"multiply\", \"xyz\", \"trim\", \"remap\" or \"stat\"")},
        {{"-xyz", "-decimal1", "-asc", "s.xyz"}, ""},
        {{"-classify", "c.csv", "-RGB", "-grc", "a"}, ""},
        {{"-damages", "f.dmg", "-out", "d.mif"}, ""},
        {{"-statAll", "-flt", "-decimal2", "-out", "s", "a", "b"}, ""},
        {{"-na", "r.shp", "-decimal2", "a"},
         onlyUsedWith("decimal",
                      "\"max\", \"min\", \"conv\", \"dif\", \"cd\", \"trans_m\", \"fe\", \"fuzzy\", "
                      "\"resize\", \"classify\", \"multiply\", \"xyz\", \"trim\", \"rf\", \"remap\" or "
                      "\"stat\"")},
    };
    // All cases must go on (-1). An unread option is only warned about, not an error.
    for (const auto& c : cases) {
        std::string shown;
        // The whole argument list, joined with blanks, is attached to any failure in the case.
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        options = driver::OperationOptions{};
        platform::console().startCapture();
        EXPECT_EQ(read(c.args, true), -1) << output;
        // An empty warning means no WARNING may appear at all.
        if (c.warning.empty()) {
            EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
            continue;
        }
        // The expected line must be present. The search for another WARNING starts where that line
        // ends, which is what "once, and no other" checks here.
        const std::size_t at = output.find(c.warning);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find("WARNING", at + c.warning.size()), std::string::npos)
            << output;  // once, and no other
    }
    // Neither "-asc" nor "-flt" read: each said, and no line on which of them wins.
    options = driver::OperationOptions{};
    platform::console().startCapture();
    // "-count" reads neither format option. Both get the "only used with" warning, and the asc/flt
    // conflict line is not printed.
    ASSERT_EQ(read({"-count", "-asc", "-flt", "a"}, true), -1);
    EXPECT_EQ(output.find("Both -asc and -flt"), std::string::npos) << output;
    EXPECT_NE(output.find("\"-asc\" option only used with"), std::string::npos) << output;
    EXPECT_NE(output.find("\"-flt\" option only used with"), std::string::npos) << output;
}

// A leading "/" makes a flag only when the argument is no path. "/tmp/a.asc" holds another slash,
// and "/tmp" is an existing folder, so neither is a flag; "-x" is a flag even though it names no
// keyword.
TEST(FlagArguments, SlashLeadsAFlagOnlyWhenItIsNoPath) {
    EXPECT_TRUE(driver::isFlagArgument("/max"));
    EXPECT_FALSE(driver::isFlagArgument("/tmp/a.asc"));
    EXPECT_FALSE(driver::isFlagArgument("/tmp"));  // an existing folder
    EXPECT_FALSE(driver::isFlagArgument("a.asc"));
    EXPECT_TRUE(driver::isFlagArgument("-x"));
}

// With exactly three typed names, "-multiply" and "-cd" take the third as the output. It is kept
// whole in typedOutputName and is not counted as "-out".
TEST_F(Arguments, ThirdNameOfMultiplyIsSetAsideAsTheOutput) {
    // Three typed names: the third names the output and is not expanded (it need not exist);
    // its extension chooses the format as that of an "-out" name does.
    for (const char* operation : {"-multiply", "-cd0.3"}) {
        options = driver::OperationOptions{};
        platform::console().startCapture();
        // "b*.asc" stays as typed in the input list; no pattern is expanded at this stage.
        ASSERT_EQ(read({operation, "a.asc", "b*.asc", "dir/prod.flt"}, true), -1) << output;
        const auto& o = options;
        // The typed output keeps its extension here, unlike outName, which lost it in the "-dif"
        // case above.
        EXPECT_EQ(o.typedOutputName, "dir/prod.flt");
        EXPECT_EQ(o.ArgumentFileList, (std::vector<std::string>{"a.asc", "b*.asc"}));
        EXPECT_FALSE(o.outGiven);
        EXPECT_TRUE(o.formatChosen);
        EXPECT_TRUE(o.flt);
        EXPECT_NE(output.find("\nOutput file extension is .flt, setting output format to -flt.\n"),
                  std::string::npos)
            << output;
    }
    // Another extension stays part of the name and chooses nothing.
    options = driver::OperationOptions{};
    platform::console().startCapture();
    // ".grd" is no format extension, so it stays in the name and no format is chosen from it.
    ASSERT_EQ(read({"-cd0.3", "a.asc", "b.asc", "prod.grd"}, true), -1) << output;
    EXPECT_EQ(options.typedOutputName, "prod.grd");
    EXPECT_FALSE(options.formatChosen);
    // Two or four typed names stay input names.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-multiply", "a", "b"},
                                                 std::vector<std::string>{"-multiply", "a", "b", "c", "d"},
                                                 std::vector<std::string>{"-max", "a", "b", "c"}}) {
        // Two or four names under "-multiply", and three under "-max", all stay inputs. The list
        // size is the argument count minus the one operation flag, and typedOutputName stays
        // empty.
        options = driver::OperationOptions{};
        platform::console().startCapture();
        ASSERT_EQ(read(args, true), -1) << output;
        EXPECT_EQ(options.typedOutputName, "");
        EXPECT_EQ(options.ArgumentFileList.size(), args.size() - 1);
    }
}

}  // namespace
}  // namespace arguments_test
