// The program's console: standard output and standard input.
//
// Every console line of the program goes through the one Console object. Text may be written
// without ending the line: the line then stays "open" and the next write continues it. A text
// that begins with a line break ("\n...") therefore ends an open line, or leaves an empty line
// when none is open; newline() does the same on its own.
//
// Output is buffered. It is flushed before standard input is read, when the process ends through
// the run's exits (exits.h), and on its own when the buffer grows or some time has passed since
// the last flush (at once after every write when standard output is a terminal). When the
// reader of standard output has gone, console text is dropped and the run goes on (SIGPIPE is
// ignored unless the host process handles it itself).
#pragma once

#include <string>
#include <string_view>

namespace gm::platform {

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes text as it is; the line stays open unless the text ends with a line break.
    void write(std::string_view text);
    // Writes text and ends the line.
    void line(std::string_view text);
    // Ends the open line, or writes an empty line when none is open.
    void newline();
    // Ends an open line, writes one empty line, then text as a line.
    void lineAfterEmptyLine(std::string_view text);
    // Writes text as a line (as line does) once the open line has ended, so that it never breaks
    // it; at once when no line is open.
    void lineAfterOpenLine(std::string_view text);
    // Whether the last text written did not end with a line break.
    bool lineOpen() const { return lineOpen_; }

    // Reads one line from standard input into line, without its line break and without a
    // trailing carriage return. Returns false at the end of input (line is then empty). Output
    // is flushed first. A line read ends the open console line (the user's Enter ends it).
    bool readLine(std::string& line);

    // Batch runs: while on, and standard input is not a terminal (or is test input), readLine
    // reads nothing and answers as at the end of input, so that no pause or prompt waits for a
    // person on a pipe or file that nobody writes to. At a terminal a line is read as before.
    void setBatch(bool on) { batch_ = on; }

    // Writes out buffered output.
    void flush();

    // Test support. While capturing, output goes into a string instead of standard output.
    void startCapture();
    // Returns what was captured since startCapture() and stops capturing.
    std::string stopCapture();
    // Input from a text instead of standard input: lines are taken from it, then end of input.
    void setInputText(std::string text);
    // Input from standard input again (the default).
    void useStandardInput();
    // Forgets the open-line state, batch mode and any test input or capture (tests).
    void reset();

private:
    void emit(std::string_view text);
    void emitNow(std::string_view text);
    void emitHeld();  // the lines held for the end of the open line
    void flushIfDue();
    bool readStdinLine(std::string& line);

    std::string buffer_;
    bool lineOpen_ = false;
    std::string held_;  // lines waiting for the open line to end
    bool terminal_ = false;
    long long lastFlushNs_ = 0;
    bool capturing_ = false;
    std::string captured_;
    bool batch_ = false;
    bool scripted_ = false;
    std::string script_;
    size_t scriptPos_ = 0;
    std::string inBuf_;
    size_t inPos_ = 0;
    bool inEnd_ = false;
};

// The one console of the process.
Console& console();

}  // namespace gm::platform
