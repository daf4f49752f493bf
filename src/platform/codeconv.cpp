// Code page conversion through iconv.
#include "platform/codeconv.h"

#include <iconv.h>
#include <cerrno>
#include <new>

namespace gm::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Closes the converter however the conversion ends.
struct Converter {
    iconv_t cd;
    ~Converter() { iconv_close(cd); }
};

}  // namespace

bool appendConvertedToUtf8(std::string_view text, const std::string& codePage, std::string& out, int& err) {
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        err = errno;
        return false;
    }
    const Converter converter{cd};
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char block[256];
    // Every turn either takes input or gives output, so the loop ends.
    while (inLeft > 0) {
        char* to = block;
        std::size_t toLeft = sizeof block;
        const std::size_t done = iconv(converter.cd, &in, &inLeft, &to, &toLeft);
        out.append(block, static_cast<std::size_t>(to - block));
        if (done != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG && to != block) continue;
        // A sequence the code page does not define (EILSEQ), or one cut short by the end of the
        // text (EINVAL); nothing else stops a converter that is open.
        out.append(kReplacement);
        ++in;
        --inLeft;
    }
    return true;
}

}  // namespace gm::platform
