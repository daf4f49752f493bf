// Code page conversion through iconv.
#include "platform/codeconv.h"

#include <iconv.h>
#include <cerrno>
#include <new>

namespace gm::platform {

namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
// The most bytes a converter may need to read one character (an escape sequence and a character
// of two bytes in the ISO 2022 sets, a character of four in GB 18030).
constexpr std::size_t kLongestCharacter = 8;

// A converter to UTF-8, closed however its use ends.
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);

    // False, with the reason in err, when no converter for the code page opens.
    bool open(const std::string& codePage, int& err) {
        cd = iconv_open("UTF-8", codePage.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) return true;
        if (errno == ENOMEM) throw std::bad_alloc();
        err = errno;
        return false;
    }
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

}  // namespace

bool appendConvertedToUtf8(std::string_view text, const std::string& codePage, std::string& out, int& err) {
    Converter converter;
    if (!converter.open(codePage, err)) return false;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char block[256];
    // Every turn either takes input or gives output, so the loop ends.
    while (inLeft > 0) {
        char* to = block;
        std::size_t toLeft = sizeof block;
        const std::size_t done = iconv(converter.cd, &in, &inLeft, &to, &toLeft);
        out.append(block, static_cast<std::size_t>(to - block));
        if (done != kFailed) continue;
        if (errno == E2BIG && to != block) continue;
        // A sequence the code page does not define (EILSEQ), or one cut short by the end of the
        // text (EINVAL); nothing else stops a converter that is open.
        out.append(kUtf8Replacement);
        ++in;
        --inLeft;
    }
    // What the converter still holds (a letter kept back in case a combining accent follows, the
    // return of a shifting set to its first state) comes out with a null input.
    for (;;) {
        char* to = block;
        std::size_t toLeft = sizeof block;
        const std::size_t done = iconv(converter.cd, nullptr, nullptr, &to, &toLeft);
        out.append(block, static_cast<std::size_t>(to - block));
        if (done != kFailed || errno != E2BIG || to == block) break;
    }
    return true;
}

bool characterEnds(std::string_view text, const std::string& codePage, std::vector<std::size_t>& ends,
                   int& err) {
    ends.clear();
    Converter converter;
    if (!converter.open(codePage, err)) return false;
    std::size_t at = 0;
    while (at < text.size()) {
        // The fewest bytes from `at` that the converter takes whole: one character.
        std::size_t taken = 1;
        for (std::size_t length = 1; length <= kLongestCharacter && at + length <= text.size(); ++length) {
            char* in = const_cast<char*>(text.data() + at);
            std::size_t inLeft = length;
            char block[64];
            char* to = block;
            std::size_t toLeft = sizeof block;
            if (iconv(converter.cd, &in, &inLeft, &to, &toLeft) != kFailed || inLeft == 0) {
                taken = length;
                break;
            }
            if (errno == EINVAL) continue;  // a character longer than `length` bytes
            // Bytes the code page does not define: the first counts alone, from the first state.
            iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
            break;
        }
        at += taken;
        ends.push_back(at);
    }
    return true;
}

}  // namespace gm::platform
