/*
 * Helpers over the shared console: sayAfterBlank ends any open line before its empty line, while
 * sayBetweenBlanks always puts an empty line before and after the text.
 */
#include "network/xsconsole.h"

#include "core/platform/console.h"

namespace gm::network {

void sayAfterBlank(std::string_view text) {
    core::Console& con = core::console();
    if (con.lineOpen()) con.newline();
    con.newline();
    con.line(text);
}

void sayLine(std::string_view text) { core::console().line(text); }

void sayBetweenBlanks(std::string_view text) {
    core::Console& con = core::console();
    con.newline();
    con.line(text);
    con.newline();
}

}  // namespace gm::network
