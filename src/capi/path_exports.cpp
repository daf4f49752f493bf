// C wrappers of the file-name and path routines.
#include "capi/capi_texts.h"
#include "core/paths.h"
#include "gridmorph/gridmorph.h"

extern "C" {

GM_CAPI_TEXT_TO_TEXT(FILEEXT)
GM_CAPI_TEXT_TO_TEXT(FILEEXTKC)
GM_CAPI_TEXT_TO_TEXT(FILENAME)
GM_CAPI_TEXT_TO_TEXT(FILENAMEEXT)
GM_CAPI_TEXT_TO_TEXT(FILENAMEPATH)
GM_CAPI_TEXT_TO_TEXT(FILEFOLDERPATH)
GM_CAPI_TEXT_TO_TEXT(FILENAMENO_)
GM_CAPI_TEXT_TO_TEXT(FILENAMEPATHNO_)
GM_CAPI_TEXT_TO_TEXT(FILE___EXT)
GM_CAPI_TEXT_TO_TEXT(REMOVEDOTDOT)

// The path itself is left-adjusted in place; the cleaned path goes into the buffer.
GM_EXPORT int64_t CLEANPATH(char* path, int64_t n, char* out, int64_t cap) {
    return gm::capi::editInPlace(
        path, n, [&](std::string& p) { return gm::capi::textOut(gm::core::CLEANPATH(p), out, cap); });
}

GM_EXPORT int64_t ADDFOLDER(const char* folder, int64_t folderLen, const char* file, int64_t fileLen,
                            char* out, int64_t cap) {
    return gm::capi::textOut(
        gm::core::ADDFOLDER(gm::capi::textIn(folder, folderLen), gm::capi::textIn(file, fileLen)), out, cap);
}

}  // extern "C"
