#pragma once
// The program's one free-form ("list") reader of numbers and text values.
//
// Items and separators
//   - Items are separated by one or more blanks, tabs, carriage returns or line ends, or by one
//     comma with any of those around it. Line ends are blanks: a list may run over several lines.
//   - A comma that follows another comma (blanks between them allowed), or a comma before the
//     first item of a list, gives an empty ("null") item: its target is left as it was.
//     A comma followed only by blanks up to the end of the input gives one last null item
//     ("a,b," read into three targets leaves the third as it was).
//   - A slash outside quotes ends the list: this and every later target are left as they were.
//     The slash is not consumed, so every later read reports it again until skipLine().
//   - Numbers: an optional sign, then digits with an optional decimal point (".5", "5." and
//     "5" are fine), then optionally an exponent letter e, E, d or D with an optional sign and
//     digits ("1.5D3" = 1500). An integer target takes only an optional sign and digits within
//     its range. Real targets also take "NaN", "Inf" and "Infinity" (any case, Inf with a sign),
//     the words the formatter writes for values that are not finite.
//   - Decimal text is converted straight to the target type, correctly rounded (a float is
//     never rounded through double). Real values beyond the type's range become +-Inf; values
//     below its smallest magnitude round to a subnormal or a signed zero.
//   - Text values: in double quotes or apostrophes they may hold blanks, commas and slashes, and
//     a doubled quote character inside stands for one; unquoted they end at the first blank,
//     comma or slash. A text longer than the caller's capacity keeps its first characters.
//   - Refused (the item is "bad"): repeat counts ("3*1.0"), hexadecimal numbers, an exponent
//     without its letter ("1.5+3"), "q" exponents, a point or exponent in an integer, numbers in
//     quotes, a quoted text followed directly by other characters, semicolons as separators,
//     and an integer beyond its type's range. A bad item is not consumed.
//
// Buffers and streaming
//   The scanner works over one memory buffer [begin, end). When `final` is false (more input
//   follows, e.g. a chunk of a big file), an item that touches the end of the buffer is not
//   read: the call returns Scan::needMore with the position at the item's start, so the caller
//   keeps the bytes from position() on, appends the next chunk and calls refill(). The scanner
//   keeps its separator state (a pending comma) across refill(). FreeFormChunkReader below does
//   this bookkeeping for file-sized inputs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Helpers used only inside the library: not interposable, so calls to them inline.
#if defined(__GNUC__)
#define GM_INTERNAL __attribute__((visibility("hidden")))
#else
#define GM_INTERNAL
#endif

namespace gm::core {

// The outcome of reading one item.
enum class Scan : unsigned char {
    value,     // a value was read into the target
    null,      // an empty item: the target was left as it was
    slash,     // a slash ends the list: the target was left as it was
    end,       // the input holds no further item (only blanks are left)
    bad,       // the next item is no value of the target's kind; the position stays at it
    needMore,  // the next item (or separator) reaches the end of a buffer that is not final
};

class FreeFormScanner {
public:
    FreeFormScanner() = default;
    // A scanner over [begin, end); `final` says that no input follows the buffer.
    FreeFormScanner(const char* begin, const char* end, bool final = true)
        : p_(begin), end_(end), final_(final) {}
    explicit FreeFormScanner(std::string_view text, bool final = true)
        : FreeFormScanner(text.data(), text.data() + text.size(), final) {}

    // A new buffer that continues the input (the pending separator state is kept).
    void refill(const char* begin, const char* end, bool final) {
        p_ = begin;
        end_ = end;
        final_ = final;
    }
    // Starts a new list at the current position: the next leading comma gives a null item.
    void startList() { sep_ = Sep::listStart; }

    // One item into the target. Integer targets take only integers; real targets take integers
    // and reals.
    Scan scanFloat(float& v);
    Scan scanDouble(double& v);
    Scan scanInt(int& v);
    Scan scanInt64(std::int64_t& v);
    // A text item; at most `capacity` characters are kept.
    Scan scanText(std::string& v, std::size_t capacity = std::string::npos);

    // Up to n floats into values (the fast way to read a grid row). Returns Scan::value when all
    // n were read; otherwise the outcome of the item that stopped the read, with `done` the
    // number of values read before it. A null item stops the read too.
    Scan scanFloats(float* values, std::size_t n, std::size_t& done);

    // Conveniences: true exactly when a value was read (Scan::value).
    bool nextFloat(float& v) { return scanFloat(v) == Scan::value; }
    bool nextDouble(double& v) { return scanDouble(v) == Scan::value; }
    bool nextInt(int& v) { return scanInt(v) == Scan::value; }
    bool nextInt64(std::int64_t& v) { return scanInt64(v) == Scan::value; }

    // Skips everything up to and including the next line end, and starts a new list there.
    // False when the buffer ended first (the rest of the buffer is consumed; when the buffer is
    // not final, call skipLine() again after refill()).
    bool skipLine();
    // skipLine() that adds to `items` the number of items it passes over: runs of characters
    // other than blanks, line ends and commas (a slash or text counts as one too). When a buffer
    // that is not final ends inside an item, the position stays at that item's start, so that it
    // is counted once after refill().
    bool skipLine(std::int64_t& items);

    // True when only separators (blanks, line ends) are left in a final buffer.
    bool atEnd();

    // The next unread character. (After a value, blanks that follow it may already be passed
    // over, but never a line end.)
    const char* position() const { return p_; }
    const char* bufferEnd() const { return end_; }
    bool isFinal() const { return final_; }

private:
    enum class Sep : unsigned char { listStart, none, comma };
    // Moves to the start of the next item; returns Scan::value when there is one, or the
    // separator outcome (null, slash, end, needMore).
    GM_INTERNAL Scan findItem();
    // Reads the unquoted token at the position through convert(begin, end) -> bool.
    template <class Convert>
    GM_INTERNAL Scan takeToken(Convert&& convert);
    template <class T>
    GM_INTERNAL Scan scanReal(T& v);
    template <class T>
    GM_INTERNAL Scan scanRealGeneral(T& v);
    template <class T>
    GM_INTERNAL Scan scanInteger(T& v);

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool final_ = true;
    Sep sep_ = Sep::listStart;
};

// ---- Reading a list of targets from one text (a line, or the text after a keyword) ----

// How a list read ended.
enum class ListStatus : unsigned char {
    ok,       // every target was read, or left as it was by a null item or a slash
    missing,  // the text ended before the last target
    bad,      // an item is no value of its target's kind
};

struct ListRead {
    ListStatus status = ListStatus::ok;
    int item = 0;  // the target (from 1) where the read stopped; 0 when status is ok
    explicit operator bool() const { return status == ListStatus::ok; }
};

// A text target with a capacity (the first `capacity` characters of a longer value are kept).
struct TextTarget {
    std::string& text;
    std::size_t capacity = std::string::npos;
};

namespace detail {
inline Scan scanTarget(FreeFormScanner& s, float& v) { return s.scanFloat(v); }
inline Scan scanTarget(FreeFormScanner& s, double& v) { return s.scanDouble(v); }
inline Scan scanTarget(FreeFormScanner& s, int& v) { return s.scanInt(v); }
inline Scan scanTarget(FreeFormScanner& s, long& v) {
    std::int64_t x = 0;
    Scan r = s.scanInt64(x);
    if (r == Scan::value) v = static_cast<long>(x);
    return r;
}
inline Scan scanTarget(FreeFormScanner& s, long long& v) {
    std::int64_t x = 0;
    Scan r = s.scanInt64(x);
    if (r == Scan::value) v = static_cast<long long>(x);
    return r;
}
inline Scan scanTarget(FreeFormScanner& s, std::string& v) { return s.scanText(v); }
inline Scan scanTarget(FreeFormScanner& s, TextTarget v) { return s.scanText(v.text, v.capacity); }
}  // namespace detail

// Reads the targets in order from `s`, as readList below; `s` is left after the last item read
// (at the slash that ended the list, or where the read stopped).
template <class... T>
ListRead readListFrom(FreeFormScanner& s, T&&... targets) {
    ListRead r;
    int k = 0;
    bool stopped = false;
    auto one = [&](auto&& target) {
        if (stopped) return;
        ++k;
        Scan res = detail::scanTarget(s, target);
        if (res == Scan::value || res == Scan::null) return;
        stopped = true;
        if (res == Scan::slash) return;
        r.status = (res == Scan::bad) ? ListStatus::bad : ListStatus::missing;
        r.item = k;
    };
    (one(std::forward<T>(targets)), ...);
    return r;
}

// Reads the targets in order from `text` (one list; line ends inside the text are blanks).
// Null items and a slash leave targets as they were; items after the last target are ignored.
template <class... T>
ListRead readList(std::string_view text, T&&... targets) {
    FreeFormScanner s(text);
    return readListFrom(s, std::forward<T>(targets)...);
}

// Reads the targets in order from `text`, each from an item of its own: true only when every
// target got a value. A null item (a cleared cell: ",5" or "16,"), a slash or the end of the text
// before the last target is no value, unlike readList, which leaves such targets as they were.
// readEachFrom leaves `s` after the last item read.
template <class... T>
bool readEachFrom(FreeFormScanner& s, T&... targets) {
    return ((detail::scanTarget(s, targets) == Scan::value) && ...);
}
template <class... T>
bool readEach(std::string_view text, T&... targets) {
    FreeFormScanner s(text);
    return readEachFrom(s, targets...);
}

// How a number read by scanWhole stands to the whole numbers of int's range.
enum class Whole : unsigned char { yes, fraction, beyondRange };

// One item as a whole number, written as an integer or as a real whose value is whole ("255",
// "255.0", "2.55e2", "3.400000000000000000e+01": as pandas and numpy write whole numbers). The
// outcome is that of scanDouble, but a number that is not finite is Scan::bad (and not consumed).
// For Scan::value, `whole` says whether the number is whole and within int's range (`v` then
// takes it), a fraction, or beyond the range (`v` is left as it was).
Scan scanWhole(FreeFormScanner& s, int& v, Whole& whole);

// Whether an item (a value, or one that cannot be read) follows in the scanner's text before its
// end or a slash; empty items between commas are passed over.
bool moreItemsFollow(FreeFormScanner& scanner);

// Reads n floats (or doubles) from `text`; the same rules as readList.
ListRead readFloats(std::string_view text, float* values, int n);
ListRead readDoubles(std::string_view text, double* values, int n);

// ---- Streaming a large input in chunks ----

// Reads items from an input that arrives in chunks through `read`, which fills at most `max`
// bytes at `dst` and returns how many it wrote (0 at the end of the input). An item split
// between two chunks is read whole. Its lines may end in LF, CRs and a LF, or a CR alone, and a
// line may begin with byte-order marks, which are passed over (platform/lineends.h); the input
// begins a line. Memory: one buffer of the chunk size (it grows only for an item, or a run of
// CRs, longer than a chunk).
class FreeFormChunkReader {
public:
    using ReadFn = std::function<std::size_t(char* dst, std::size_t max)>;
    explicit FreeFormChunkReader(ReadFn read, std::size_t chunkSize = 1u << 20);

    // Reads n floats into values. Returns Scan::value when all were read; otherwise the outcome
    // of the item that stopped the read (null, slash, end or bad), with `done` set to the number
    // of values read before it.
    Scan readFloats(float* values, std::size_t n, std::size_t& done);

    // One item of each kind (never Scan::needMore).
    Scan scanFloat(float& v);
    Scan scanDouble(double& v);
    Scan scanInt(int& v);
    Scan scanInt64(std::int64_t& v);
    Scan scanText(std::string& v, std::size_t capacity = std::string::npos);

    // Skips the rest of the current line (the next item is read from the next line) and starts
    // a new list. False when the input ended before a line end.
    bool skipLine();
    // The same, adding the items passed over to `items` (see FreeFormScanner::skipLine).
    bool skipLine(std::int64_t& items);
    // Passes over the rest of the input, adding its items to `items`.
    void skipRest(std::int64_t& items);

    // True when only separators are left in the input.
    bool atEnd();

    // How many bytes of the input come before the next one to be read (as the input gave them:
    // the line ends and marks made ready for reading keep their length).
    std::int64_t consumed() const {
        return delivered_ - static_cast<std::int64_t>(s_.bufferEnd() - s_.position()) -
               static_cast<std::int64_t>(heldBack_);
    }

private:
    GM_INTERNAL bool more();  // keeps the unread bytes, appends a chunk; false at the end of the input
    template <class F>
    GM_INTERNAL Scan withRefill(F&& f);

    ReadFn read_;
    std::size_t chunk_;
    // Not set first: a chunk is written before it is read, and only the pages a read fills are
    // touched (a small file costs a few pages, not the chunk).
    std::unique_ptr<char[]> buf_;
    std::size_t bufSize_ = 0;
    std::size_t heldBack_ = 0;     // CRs after the scanner's buffer, not yet known to end lines alone,
                                   // or a mark cut by the chunk's end
    bool heldAtLineStart_ = true;  // the bytes held back (or the next chunk) begin a line
    bool eof_ = false;
    std::int64_t delivered_ = 0;  // bytes the input has given
    FreeFormScanner s_;
};

}  // namespace gm::core
