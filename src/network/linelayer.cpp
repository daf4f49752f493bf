#include "network/linelayer.h"

#include "core/exits.h"
#include "core/say.h"
#include "core/text.h"

namespace gm::network {

void attributeReadFailure(std::string_view heading, std::string_view line) {
    core::sayAfterEmptyLine(heading);
    core::sayBetweenBlanks(core::TRIMF(line));
    core::EXITS();
}

}  // namespace gm::network
