// Text in a code page of the C library's converters (iconv) turned into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace gm::platform {

// Appends `text`, taken as bytes of `codePage` (a name the C library's converters know, such as
// "CP1251", "ISO-8859-2" or "CP932"), to `out` in UTF-8. A byte sequence the code page does not
// define becomes U+FFFD and the conversion goes on after its first byte. False, with `out` as it
// was and the system's reason in err (EINVAL: the converters do not know the code page), when no
// converter for the code page could be opened. Memory that cannot be had is std::bad_alloc.
bool appendConvertedToUtf8(std::string_view text, const std::string& codePage, std::string& out, int& err);

}  // namespace gm::platform
