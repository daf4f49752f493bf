#pragma once
// Moving texts across the exported C interface (see include/gridmorph/gridmorph.h):
// a text comes in as pointer and length, a text result goes out into a caller's buffer, and a
// text changed in place (ended by its length or a NUL) is rewritten within its own length and
// padded with blanks.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gm::capi {

// The text given as pointer and length (a null pointer or a negative length is an empty text).
inline std::string_view textIn(const char* s, int64_t n) {
    if (s == nullptr || n <= 0) return {};
    return std::string_view(s, static_cast<std::size_t>(n));
}

// Writes at most cap bytes of `text` into out, adds a NUL when it fits, and returns the full
// length of the text.
inline int64_t textOut(std::string_view text, char* out, int64_t cap) {
    const int64_t length = static_cast<int64_t>(text.size());
    if (out != nullptr && cap > 0) {
        const int64_t copied = std::min(length, cap);
        std::memcpy(out, text.data(), static_cast<std::size_t>(copied));
        if (copied < cap) out[copied] = '\0';
    }
    return length;
}

// Rewrites the caller's text of n bytes with `text`, cut at n and padded with blanks.
inline void textInPlace(std::string_view text, char* s, int64_t n) {
    if (s == nullptr || n <= 0) return;
    const std::size_t size = static_cast<std::size_t>(n);
    const std::size_t copied = std::min(text.size(), size);
    std::memmove(s, text.data(), copied);
    std::memset(s + copied, ' ', size - copied);
}

// A text that the routine changes in place: its n bytes, ended early by a NUL.
inline std::string_view inPlaceTextIn(const char* s, int64_t n) {
    std::string_view text = textIn(s, n);
    return text.substr(0, text.find('\0'));
}

// Runs `edit` on the caller's in/out text of n bytes and writes the edited text back.
template <class Edit>
auto editInPlace(char* s, int64_t n, Edit edit) {
    std::string text(inPlaceTextIn(s, n));
    auto result = edit(text);
    textInPlace(text, s, n);
    return result;
}

}  // namespace gm::capi

// Defines the exported C routine `name` as (text in, caller's buffer out) over gm::core::name.
#define GM_CAPI_TEXT_TO_TEXT(name)                                                  \
    GM_EXPORT int64_t name(const char* s, int64_t n, char* out, int64_t cap) {      \
        return gm::capi::textOut(gm::core::name(gm::capi::textIn(s, n)), out, cap); \
    }

// Defines the exported C routine `name` as a logical test of two texts over gm::core::name.
#define GM_CAPI_TWO_TEXT_TEST(name)                                                          \
    GM_EXPORT int32_t name(const char* a, int64_t aLen, const char* b, int64_t bLen) {       \
        return gm::core::name(gm::capi::textIn(a, aLen), gm::capi::textIn(b, bLen)) ? 1 : 0; \
    }
