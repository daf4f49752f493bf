// The console: open lines, lines that begin with a line break, input lines and end of input.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_run.h"
#include "support/testutil.h"

// Under AddressSanitizer, the leak check at a process's exit locks the sanitizer's allocator. A
// child forked while another thread of its parent held that lock (the console's thread, writing)
// has the lock held for ever, so its check would never end: such a child turns the check off
// before it ends. The sanitizer asks for this answer at the exit.
namespace {
volatile int leakCheckOff = 0;
}  // namespace
extern "C" int __lsan_is_turned_off() { return leakCheckOff; }

namespace gm::platform {
namespace {

TEST(Console, OpenLinesAndLeadingBreaks) {
    Console& con = console();
    con.reset();
    con.startCapture();
    con.write("Trying to open file a.asc...");
    EXPECT_TRUE(con.lineOpen());
    con.line("OK.");
    EXPECT_FALSE(con.lineOpen());
    con.write("\nReading ASCII grid...");  // begins with a break: leaves an empty line
    con.write("    1000");
    con.write("\nDone.");  // ends the open progress line
    con.newline();
    con.newline();  // none open: an empty line
    EXPECT_EQ(con.stopCapture(),
              "Trying to open file a.asc...OK.\n\nReading ASCII grid...    1000\nDone.\n\n");
    con.reset();
}

// A line that must not break the open line waits for its end: the next line break written, or
// the Enter that answers a prompt. With no line open it is written at once.
TEST(Console, LinesAfterTheOpenLineWaitForItsEnd) {
    struct Case {
        const char* name;
        void (*run)(Console&);
        const char* expected;
    };
    const Case cases[] = {
        {"ended by a line",
         [](Console& con) {
             con.write("Trying to open file a.hdr...");
             con.lineAfterOpenLine("\nWARNING - first");
             con.lineAfterOpenLine("second");
             con.write("OK.");
             con.write("  File Unit:1001\n...Closed");
             con.newline();
         },
         "Trying to open file a.hdr...OK.  File Unit:1001\n\nWARNING - first\nsecond\n...Closed\n"},
        {"none open",
         [](Console& con) {
             con.lineAfterOpenLine("\nWARNING - now");
             con.line("next");
         },
         "\nWARNING - now\nnext\n"},
        {"ended by the answer to a prompt",
         [](Console& con) {
             con.write("Name? ");
             con.lineAfterOpenLine("WARNING - after");
             std::string reply;
             con.readLine(reply);
             con.line("next");
         },
         "Name? WARNING - after\nnext\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console& con = console();
        con.reset();
        con.setInputText("x\n");
        con.startCapture();
        c.run(con);
        EXPECT_EQ(con.stopCapture(), c.expected);
        con.reset();
    }
}

// Text from data may hold control characters: each is shown as "?" and never acts on the
// terminal; line breaks stay.
TEST(Console, ControlCharactersAreShownAsQuestionMarks) {
    Console& con = console();
    con.reset();
    con.startCapture();
    con.line(
        std::string("name a\x01"
                    "b\x1b[31m\r\t\x7f end"));
    con.write("\nx\ny");
    EXPECT_EQ(con.stopCapture(), "name a?b?[31m??? end\n\nx\ny");
    con.reset();
}

// Characters of UTF-8 text that a reader cannot tell from a blank or from nothing (no-break and
// other spaces, zero widths, direction marks, the byte-order mark, C1 control characters) are
// shown by their code, so that a quoted name holding one does not look like another name; so is
// each byte that is no part of a UTF-8 character (text in another set, a letter cut short), by its
// value. Letters of any script stay as they are.
TEST(Console, InvisibleCharactersAndBytesThatAreNotUtf8AreShownByTheirCode) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"no-break space after ==",
         "\"\xC2\xA0"
         "damages/levels_50yr_5m.asc\"",
         "\"<U+00A0>damages/levels_50yr_5m.asc\""},
        {"figure and narrow no-break spaces",
         "1\xE2\x80\x87"
         "000\xE2\x80\xAF"
         "m",
         "1<U+2007>000<U+202F>m"},
        {"zero widths and the word joiner",
         "a\xE2\x80\x8B"
         "b\xE2\x80\x8C"
         "c\xE2\x80\x8D"
         "d\xE2\x81\xA0"
         "e",
         "a<U+200B>b<U+200C>c<U+200D>d<U+2060>e"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "name.csv",
         "<U+FEFF>name.csv"},
        {"direction marks and isolates",
         "\xE2\x80\x8F"
         "x\xE2\x80\xAE"
         "y\xE2\x81\xA6",
         "<U+200F>x<U+202E>y<U+2066>"},
        {"soft hyphen, ideographic space, Hangul filler",
         "a\xC2\xAD"
         "b\xE3\x80\x80"
         "c\xE3\x85\xA4",
         "a<U+00AD>b<U+3000>c<U+3164>"},
        {"C1 control character",
         "a\xC2\x9B"
         "31m",
         "a<U+009B>31m"},
        {"en space and line separator",
         "a\xE2\x80\x82"
         "b\xE2\x80\xA8",
         "a<U+2002>b<U+2028>"},
        {"tag character, beyond the first plane", "a\xF3\xA0\x80\x81", "a<U+E0001>"},
        {"letters and symbols stay", "Wei\xC3\x9F \xD0\x96 \xE6\xB0\xB4 \xE2\x82\xAC \xF0\x9F\x8C\x8A",
         "Wei\xC3\x9F \xD0\x96 \xE6\xB0\xB4 \xE2\x82\xAC \xF0\x9F\x8C\x8A"},
        {"Windows-1252 no-break space after ==", "==\xA0rain.csv", "==<0xA0>rain.csv"},
        {"Windows-1252 letters",
         "\xDC"
         "berflutung Stra\xDF"
         "e",
         "<0xDC>berflutung Stra<0xDF>e"},
        {"a letter cut short, at the end and before others", "\xE2\x82\xAC\xE2\x82 \xE2\x82\xAC\xD0",
         "\xE2\x82\xAC<0xE2><0x82> \xE2\x82\xAC<0xD0>"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a<0x80><0xBF>b"},
        {"overlong form of a blank, a surrogate, beyond U+10FFFF",
         "\xC0\xA0|\xED\xA0\x80|\xF4\x90\x80\x80|\xFF",
         "<0xC0><0xA0>|<0xED><0xA0><0x80>|<0xF4><0x90><0x80><0x80>|<0xFF>"},
        {"a byte that is not UTF-8 before a no-break space", "\xA0\xC2\xA0", "<0xA0><U+00A0>"},
        {"with control characters", "\x1b[0m\xC2\xA0\t", "?[0m<U+00A0>?"},
    };
    Console& con = console();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con.reset();
        con.startCapture();
        con.line(c.text);
        EXPECT_EQ(con.stopCapture(), c.shown + "\n");
    }
    con.reset();
}

// Replies end their lines as text files do, a byte-order mark at the start passed over; the end
// of input is false, again and again.
TEST(Console, InputLinesDropLineEndsAndEndOfInputIsFalse) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"first\r\n\nlast", {"first", "", "last"}},
        {"a\r\r\nb\r\r\r\n\r\r\nc\r\r\n", {"a", "b", "", "c"}},
        {"a\r\rb\r", {"a", "", "b"}},
        {"a\rb\r\n\r", {"a", "b", ""}},
        {mark + "yes\r\n", {"yes"}},
        {mark + "\r\n", {""}},
        {mark, {}},
        {mark + mark + "x", {mark + "x"}},
        {"no" + mark + "\n", {"no" + mark}},
        {"", {}},
    };
    Console& con = console();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        con.reset();
        con.setInputText(c.input);
        std::string line;
        for (const std::string& want : c.lines) {
            ASSERT_TRUE(con.readLine(line));
            EXPECT_EQ(line, want);
        }
        EXPECT_FALSE(con.readLine(line));
        EXPECT_EQ(line, "");
        EXPECT_FALSE(con.readLine(line));
    }
    con.reset();
}

// Through a pipe, a reply that ends in a CR is taken at once: the byte after it, which would tell
// a CR alone from CRs and a LF, is not waited for (the writer may wait for the prompt that
// follows). CRs and a LF that come next are the rest of that line end; a CR, then another byte,
// an empty line.
TEST(Console, AReplyEndingInACrThroughAPipeIsTakenAtOnce) {
    gmtest::ChildProcess child = gmtest::startInChild(
        [] {
            std::string line;
            while (console().readLine(line)) console().line("[" + line + "]");
        },
        true);
    child.writeInput("\xEF\xBB\xBFname\r");
    EXPECT_TRUE(child.waitForOutput("[name]\n"));
    ASSERT_TRUE(child.waitUntilReadingInput());
    child.writeInput("\r\nnext\r");
    EXPECT_TRUE(child.waitForOutput("[next]\n"));
    ASSERT_TRUE(child.waitUntilReadingInput());
    child.writeInput("\rlast\r\n");
    child.closeInput();
    const gmtest::ChildResult r = child.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("[name]\n[next]\n[]\n[last]\n")) << r.out;
}

// Batch mode reads no line from an input that is not a terminal: the answer is the end of input.
TEST(Console, BatchModeAnswersAsAtTheEndOfInput) {
    Console& con = console();
    con.reset();
    con.setInputText("a line\n");
    con.setBatch(true);
    con.write("Press Enter to Close");
    std::string line = "kept?";
    EXPECT_FALSE(con.readLine(line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(con.lineOpen());  // no line was read, so none was ended
    con.reset();                  // batch mode ends with the reset
    con.setInputText("a line\n");
    ASSERT_TRUE(con.readLine(line));
    EXPECT_EQ(line, "a line");
    con.reset();
}

// A wait on the closed input would show as the child's time-out (status -1).
TEST(Console, ReadingAClosedStandardInputGivesTheEndOfInputAndOutputIsFlushedAtTheEnd) {
    auto r = gmtest::runInChild([] {
        console().write("Press Enter to Continue");
        std::string line;
        if (console().readLine(line)) console().line("read a line?");
        console().write("after");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Press Enter to Continueafter\n");
}

// A pipe whose reader has gone (a run piped into "head") must not kill the run half way through
// writing its files: the console's text is lost, the run goes on.
TEST(Console, AClosedStandardOutputDoesNotEndTheRun) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads standard output
    console().flush();
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);  // as in a fresh process
        dup2(fds[1], 1);
        close(fds[1]);
        {
            Console con;
            con.line("Processing Row: 1");
            con.flush();
            con.line("Processing Row: 2");
            con.flush();
        }
        _exit(7);  // reached only when the writes did not end the process
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Lines of a burst, as a layer's read prints them: "Building 1 is a point." to n.
std::string buildingLines(int n) {
    std::string lines;
    for (int k = 1; k <= n; ++k) lines += "Building " + std::to_string(k) + " is a point.\n";
    return lines;
}

// What the console prints reaches standard output (a pipe here) without waiting for a later write:
// a call that ends a line at once (or, in a burst, soon after the burst), an open line soon after.
// The child does nothing more once it has printed: it waits for its input, which the test holds
// open until it has seen the text.
TEST(Console, PrintedTextReachesThePipeWithoutALaterWrite) {
    struct Case {
        std::string name;
        void (*print)(Console&);
        std::string seen;  // while the child waits
        std::string all;   // once it has ended (the end ends the open line)
    };
    const Case cases[] = {
        {"a burst of lines",
         [](Console& con) {
             for (int k = 1; k <= 3000; ++k) con.line("Building " + std::to_string(k) + " is a point.");
         },
         buildingLines(3000), buildingLines(3000)},
        {"a line", [](Console& con) { con.line("Processing Row: 1"); }, "Processing Row: 1\n",
         "Processing Row: 1\n"},
        {"an open line", [](Console& con) { con.write("\nReading ASCII grid..."); },
         "\nReading ASCII grid...", "\nReading ASCII grid...\n"},
        {"a line, then an open line",
         [](Console& con) {
             con.line("   Done.");
             con.write("Trying to open file a.asc...");
             con.write("OK.  File Unit:1001");
         },
         "   Done.\nTrying to open file a.asc...OK.  File Unit:1001",
         "   Done.\nTrying to open file a.asc...OK.  File Unit:1001\n"},
        {"an open line after the console's first writes, which go out at once",
         [](Console& con) {
             for (int k = 1; k <= 200; ++k) con.line("Building " + std::to_string(k) + " is a point.");
             con.write("Trying to open file a.asc...");
         },
         buildingLines(200) + "Trying to open file a.asc...",
         buildingLines(200) + "Trying to open file a.asc...\n"},
        {"an open line with a line kept for its end",
         [](Console& con) {
             con.write("Trying to open file a.hdr...");
             con.lineAfterOpenLine("WARNING - kept");
         },
         "Trying to open file a.hdr...", "Trying to open file a.hdr...\nWARNING - kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gmtest::ChildProcess child = gmtest::startInChild(
            [&c] {
                console().serveProgramRun();
                c.print(console());
                char ignored;
                while (::read(0, &ignored, 1) > 0) {
                }
            },
            true);
        EXPECT_TRUE(child.waitForOutput(c.seen)) << child.output();
        child.closeInput();
        const auto r = child.finish();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.all);
    }
}

// Runs appending to one log ("job.log 2>&1", opened with O_APPEND): a line another run writes
// while this one has a line open, which it ends well within 0.1 s, never lands inside that line,
// whether it was opened among the run's first calls or later, after lines written a moment
// before it. A round in which the line took 0.1 s or more to end (a busy machine) shows nothing
// and is taken again.
TEST(Console, ALineOpenForLessThanATenthOfASecondStaysWholeInASharedLog) {
    const std::string other = "Other run: a line of its own.";
    for (const int before : {0, 3, 200}) {
        SCOPED_TRACE(std::to_string(before) + " lines before the open line");
        std::string expected;
        for (int k = 1; k <= before; ++k) expected += "Building " + std::to_string(k) + " is a point.\n";
        expected += "Trying to open file a.asc...OK.  File Unit:1001\n" + other + "\n";
        bool shown = false;
        for (int round = 0; round < 20 && !shown; ++round) {
            gmtest::TempDir dir;
            const std::string log = dir.file("shared.log");
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            console().flush();
            std::fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                dup2(fd, 1);
                int status = 0;
                {
                    Console con;
                    con.serveProgramRun();
                    for (int k = 1; k <= before; ++k)
                        con.line("Building " + std::to_string(k) + " is a point.");
                    con.write("Trying to open file a.asc...");
                    const auto opened = std::chrono::steady_clock::now();
                    char c = 'r';
                    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) status = 2;
                    con.write("OK.  File Unit:1001");
                    con.newline();
                    if (std::chrono::steady_clock::now() - opened >= std::chrono::milliseconds(90))
                        status = 3;
                }
                _exit(status);
            }
            close(ready[1]);
            close(go[0]);
            char c = 0;
            ASSERT_EQ(::read(ready[0], &c, 1), 1);
            // Later than the 10 ms for which lines are held together.
            ::usleep(30000);
            const std::string line = other + "\n";
            ASSERT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
            ASSERT_EQ(::write(go[1], &c, 1), 1);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            for (const int f : {fd, ready[0], go[1]}) close(f);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2);
            if (WEXITSTATUS(status) == 3) continue;
            shown = true;
            const std::string written = gmtest::readFile(log);
            EXPECT_EQ(gmtest::sortedLines(written), gmtest::sortedLines(expected)) << written;
        }
        EXPECT_TRUE(shown) << "no line ended within 0.1 s in 20 rounds";
    }
}

// The console's thread writes what is due with the console's lock let go, while the run goes on
// printing; text the run writes itself (a full buffer, the end) waits for that write, so every
// line arrives once and in order, whoever writes it. The reader of the pipe (4 KB) is slow, so
// that both sides' writes wait for it: a few lines then a pause leave their writing to the
// console's thread, and a long burst after it fills the buffer while that thread still writes.
TEST(Console, LinesKeepTheirOrderWhicheverThreadWritesThem) {
    const auto print = [](auto&& line) {
        int number = 0;
        for (int burst = 0; burst < 21; ++burst) {
            const int lines = burst % 7 == 6 ? 3500 : 3;
            for (int k = 0; k < lines; ++k) line("Processing Row: " + std::to_string(++number));
            ::usleep(static_cast<useconds_t>(burst % 7 == 5 ? 12000 : burst % 2 * 1000));
        }
    };
    std::string expected;
    print([&expected](const std::string& text) { expected += text + "\n"; });
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    (void)fcntl(fds[0], F_SETPIPE_SZ, 4096);
    console().flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        console().serveProgramRun();
        print([](const std::string& text) { console().line(text); });
        std::exit(0);  // the process's console is written out at exit
    }
    close(fds[1]);
    std::string out;
    char chunk[1024];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            ASSERT_EQ(errno, EINTR);
            continue;
        }
        out.append(chunk, static_cast<size_t>(n));
        ::usleep(2000);  // a slow reader
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(out == expected) << "lines lost, doubled or out of order: " << out.size() << " bytes of "
                                 << expected.size();
}

// The end of a run by a signal: the console takes no more text (what the run prints while it is
// ended), what it holds goes out at once, and the console keeps its lock, so that nothing written
// later follows (a second try finds the lock held). The child then ends at once, as the signal
// would end it.
TEST(Console, TheSignalSideWritesTheHeldTextAndKeepsTheLock) {
    struct Case {
        const char* name;
        bool (*writeHeld)();
    };
    const Case cases[] = {
        {"the thread that ends the run", &Console::writeHeldAtSignal},
        {"a signal handler", &Console::writeHeldInSignalHandler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = gmtest::runInChild([&c] {
            console().line("Processing File: 1");
            console().write("Reading ASCII grid...");
            Console::takeNoMoreText();
            console().line("Can't Open");
            console().lineAfterEmptyLine("ERROR - not shown");
            const bool wrote = c.writeHeld();
            const bool again = Console::writeHeldInSignalHandler();
            ::_exit(wrote && !again ? 3 : 4);
        });
        EXPECT_EQ(r.status, 3);
        // The open line is ended, so that the signal's line starts a line of its own in a log
        // that takes standard output and standard error both.
        EXPECT_EQ(r.out, "Processing File: 1\nReading ASCII grid...\n");
    }
}

// Bytes written so far by every thread of this process: "wchar" of /proc/self/io; -1 unread.
long long bytesWrittenByThisProcess() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr) return -1;
    long long written = -1;
    char name[32];
    long long value = 0;
    while (written < 0 && std::fscanf(io, "%31s %lld", name, &value) == 2)
        if (std::string(name) == "wchar:") written = value;
    std::fclose(io);
    return written;
}

// Once a run's console has its thread (after its first 128 calls, output to a pipe), the run's
// own signal handling holds as if there were none: a signal the run blocks and reads from a
// signalfd is read there, never taken by the console's thread; and a child the run forks, which
// only ends, writes none of the lines its parent held.
// The cases go on once the console's thread has written the lines out, and so has started: under
// AddressSanitizer a thread's start allocates, and that allocator takes no account of a fork, so
// a child forked meanwhile could find its lock held for good.
TEST(Console, ARunsConsoleThreadTakesNoSignalAndStaysWithTheParent) {
    struct Case {
        const char* name;
        void (*after)();  // what the child does once its lines are printed
        std::string last;
    };
    const Case cases[] = {
        {"a signal read from a signalfd",
         [] {
             sigset_t term;
             sigemptyset(&term);
             sigaddset(&term, SIGTERM);
             if (::sigprocmask(SIG_BLOCK, &term, nullptr) != 0) ::_exit(5);
             const int fd = ::signalfd(-1, &term, SFD_CLOEXEC);
             if (fd < 0 || ::kill(::getpid(), SIGTERM) != 0) ::_exit(6);
             struct pollfd wait {
                 fd, POLLIN, 0
             };
             struct signalfd_siginfo info {};
             if (::poll(&wait, 1, 5000) != 1 || ::read(fd, &info, sizeof info) != ssize_t(sizeof info))
                 ::_exit(7);
             console().line("read SIGTERM");
         },
         "read SIGTERM\n"},
        {"a fork",
         [] {
             console().write("before fork");
             const pid_t child = ::fork();
             if (child < 0) ::_exit(5);
             if (child == 0) {
                 if (gmtest::kAddressSanitizer) leakCheckOff = 1;
                 std::exit(0);
             }
             int status = 0;
             if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) ::_exit(6);
             console().line(", after fork");
         },
         "before fork, after fork\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = gmtest::runInChild([&c] {
            console().serveProgramRun();
            const long long before = bytesWrittenByThisProcess();
            for (int k = 1; k <= 300; ++k) console().line("Building " + std::to_string(k) + " is a point.");
            const auto lines = static_cast<long long>(buildingLines(300).size());
            for (int waited = 0; bytesWrittenByThisProcess() - before < lines; ++waited) {
                if (before < 0 || waited == 60'000) ::_exit(8);
                ::usleep(1000);
            }
            c.after();
            std::exit(0);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == buildingLines(300) + c.last)
            << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    }
}

}  // namespace
}  // namespace gm::platform
