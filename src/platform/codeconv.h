// Text in a code page of the C library's converters (iconv) turned into UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gm::platform {

// U+FFFD in UTF-8: what stands for a byte sequence that a code page does not define.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Appends `text`, taken as bytes of `codePage` (a name the C library's converters know, such as
// "CP1251", "ISO-8859-2" or "CP932"), to `out` in UTF-8. A byte sequence the code page does not
// define becomes U+FFFD and the conversion goes on after its first byte. The converter is emptied
// at the end of the text, so a letter it holds back in case an accent follows (Windows-1255,
// Windows-1258) comes out too. False, with `out` as it was and the system's reason in err
// (EINVAL: the converters do not know the code page), when no converter for the code page could
// be opened. Memory that cannot be had is std::bad_alloc.
bool appendConvertedToUtf8(std::string_view text, const std::string& codePage, std::string& out, int& err);

// The end (a byte count from the start of `text`) of each character of `text` in `codePage`, in
// order, as the converter reads them: a byte it does not take as part of a character counts as a
// character of its own. False, with `ends` empty and the reason in err, as above.
bool characterEnds(std::string_view text, const std::string& codePage, std::vector<std::size_t>& ends,
                   int& err);

}  // namespace gm::platform
