// The read-failure report of the branch and cross-section layer readers.
#pragma once

#include <string_view>

namespace gm::network {

// The read failure of a layer reader: the heading after an empty line, then the data line
// between empty lines; ends the run.
[[noreturn]] void attributeReadFailure(std::string_view heading, std::string_view line);

}  // namespace gm::network
