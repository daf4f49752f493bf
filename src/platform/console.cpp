#include "platform/console.h"

#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace gm::platform {

namespace {

constexpr size_t kFlushSize = 1 << 16;
constexpr long long kFlushIntervalNs = 100'000'000;  // 0.1 s

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // the console is gone: nothing sensible is left to do with the text
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// A reader of standard output that goes away (a pipe into "head") must not end the run in the
// middle of writing its files: the console's writes then fail quietly instead of raising
// SIGPIPE. A handler that the host process installed is left as it is.
void keepRunningWhenOutputCloses() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

}  // namespace

Console::Console() : terminal_(::isatty(1) == 1), lastFlushNs_(nowNs()) { keepRunningWhenOutputCloses(); }

Console::~Console() {
    if (!held_.empty()) newline();
    flush();
}

Console& console() {
    static Console instance;
    return instance;
}

void Console::emit(std::string_view text) {
    if (!held_.empty()) {
        // The lines held for the end of the open line follow its line break.
        const size_t end = text.find('\n');
        if (end != std::string_view::npos) {
            emitNow(text.substr(0, end + 1));
            emitHeld();
            text.remove_prefix(end + 1);
        }
    }
    emitNow(text);
}

void Console::emitHeld() {
    std::string held;
    held.swap(held_);
    emitNow(held);
}

void Console::emitNow(std::string_view text) {
    if (text.empty()) return;
    lineOpen_ = text.back() != '\n';
    std::string& to = capturing_ ? captured_ : buffer_;
    const std::size_t from = to.size();
    to.append(text);
    // Names and lines taken from data reach the console too: a control character in them (a
    // terminal escape sequence, a carriage return) is shown as "?" and never acts on the
    // terminal. The program's own texts hold no control character but the line break.
    for (std::size_t k = from; k < to.size(); ++k) {
        const auto u = static_cast<unsigned char>(to[k]);
        if ((u < 0x20 && u != '\n') || u == 0x7f) to[k] = '?';
    }
    if (!capturing_) flushIfDue();
}

void Console::flushIfDue() {
    if (terminal_ || buffer_.size() >= kFlushSize) {
        flush();
        return;
    }
    long long now = nowNs();
    if (now - lastFlushNs_ >= kFlushIntervalNs) flush();
}

void Console::write(std::string_view text) { emit(text); }

void Console::line(std::string_view text) {
    emit(text);
    emit("\n");
}

void Console::newline() { emit("\n"); }

void Console::lineAfterEmptyLine(std::string_view text) {
    if (lineOpen_) newline();
    newline();
    line(text);
}

void Console::lineAfterOpenLine(std::string_view text) {
    if (!lineOpen_) {
        line(text);
        return;
    }
    held_.append(text);
    held_.push_back('\n');
}

void Console::flush() {
    if (!buffer_.empty()) {
        writeAll(1, buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    lastFlushNs_ = nowNs();
}

bool Console::readStdinLine(std::string& line) {
    line.clear();
    for (;;) {
        if (inPos_ < inBuf_.size()) {
            size_t nl = inBuf_.find('\n', inPos_);
            if (nl != std::string::npos) {
                line.append(inBuf_, inPos_, nl - inPos_);
                inPos_ = nl + 1;
                return true;
            }
            line.append(inBuf_, inPos_, std::string::npos);
            inBuf_.clear();
            inPos_ = 0;
        }
        if (inEnd_) return !line.empty();
        char chunk[4096];
        ssize_t r = ::read(0, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            inEnd_ = true;
            continue;
        }
        inBuf_.assign(chunk, static_cast<size_t>(r));
        inPos_ = 0;
    }
}

bool Console::readLine(std::string& line) {
    flush();
    bool ok;
    if (batch_ && (scripted_ || ::isatty(0) != 1)) {
        ok = false;
    } else if (scripted_) {
        line.clear();
        if (scriptPos_ >= script_.size()) {
            ok = false;
        } else {
            size_t nl = script_.find('\n', scriptPos_);
            size_t end = nl == std::string::npos ? script_.size() : nl;
            line.assign(script_, scriptPos_, end - scriptPos_);
            scriptPos_ = nl == std::string::npos ? script_.size() : nl + 1;
            ok = true;
        }
    } else {
        ok = readStdinLine(line);
    }
    if (!ok) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lineOpen_ = false;
    emitHeld();
    return true;
}

void Console::startCapture() {
    flush();
    capturing_ = true;
    captured_.clear();
}

std::string Console::stopCapture() {
    capturing_ = false;
    std::string out;
    out.swap(captured_);
    return out;
}

void Console::setInputText(std::string text) {
    scripted_ = true;
    script_ = std::move(text);
    scriptPos_ = 0;
}

void Console::useStandardInput() {
    scripted_ = false;
    script_.clear();
    scriptPos_ = 0;
}

void Console::reset() {
    flush();
    lineOpen_ = false;
    held_.clear();
    batch_ = false;
    capturing_ = false;
    captured_.clear();
    useStandardInput();
}

}  // namespace gm::platform
