// UTF-8 read character by character: the one decoder of the program, for the console (which
// shows what a reader could not see by its code) and for the character sets of core.
#pragma once

#include <cstddef>
#include <string_view>

namespace gm::platform {

namespace detail {

// What a lead byte of a UTF-8 sequence of several bytes says: the sequence's length (0 for a byte
// that leads none), the range of its second byte and the bits of the code point it holds.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t bits = 0;
};

constexpr Utf8Lead utf8Lead(unsigned char lead) {
    Utf8Lead l;
    if (lead >= 0xC2 && lead <= 0xDF) {
        l.length = 2;
        l.bits = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        l.length = 3;
        l.bits = lead & 0x0Fu;
        if (lead == 0xE0) l.low = 0xA0;   // no overlong form
        if (lead == 0xED) l.high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        l.length = 4;
        l.bits = lead & 0x07u;
        if (lead == 0xF0) l.low = 0x90;   // no overlong form
        if (lead == 0xF4) l.high = 0x8F;  // nothing beyond U+10FFFF
    }
    return l;
}

// How many of the `wanted` bytes after the lead at text[k] are there and fit the sequence.
constexpr std::size_t utf8BytesThatFit(std::string_view text, std::size_t k, const Utf8Lead& l) {
    std::size_t i = 1;
    for (; i < l.length && k + i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[k + i]);
        if (i == 1 ? (b < l.low || b > l.high) : (b & 0xC0u) != 0x80u) break;
    }
    return i;
}

}  // namespace detail

// The length of the UTF-8 sequence of several bytes that begins at text[k], and its code point in
// `code`; 0 when none begins there: an ASCII character, a stray or continuation byte, a sequence
// cut short, an overlong form, a surrogate, a code beyond U+10FFFF. k must lie inside the text.
constexpr std::size_t utf8SequenceAt(std::string_view text, std::size_t k, char32_t& code) {
    const detail::Utf8Lead l = detail::utf8Lead(static_cast<unsigned char>(text[k]));
    if (l.length == 0 || detail::utf8BytesThatFit(text, k, l) != l.length) return 0;
    char32_t value = l.bits;
    for (std::size_t i = 1; i < l.length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[k + i]) & 0x3Fu);
    code = value;
    return l.length;
}

// Whether the text from text[k] to its end is a UTF-8 sequence of several bytes cut short: a lead
// byte and the bytes of its sequence that a longer text would complete.
constexpr bool utf8CutShortAt(std::string_view text, std::size_t k) {
    const detail::Utf8Lead l = detail::utf8Lead(static_cast<unsigned char>(text[k]));
    return l.length > text.size() - k && detail::utf8BytesThatFit(text, k, l) == text.size() - k;
}

// The length of the character of UTF-8 text at text[k]: 1 for an ASCII character, the sequence's
// length, or 0 where no valid character begins.
constexpr std::size_t utf8CharacterAt(std::string_view text, std::size_t k, char32_t& code) {
    if (static_cast<unsigned char>(text[k]) < 0x80) {
        code = static_cast<unsigned char>(text[k]);
        return 1;
    }
    return utf8SequenceAt(text, k, code);
}

}  // namespace gm::platform
