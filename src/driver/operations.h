// The operation blocks of the driver.
#pragma once

#include <string_view>

namespace gm::driver {

// Maximum and minimum of grids ("-max", "-min").
void runMaxMin();

// An operation that this build does not carry yet: says so and ends the run with an error.
[[noreturn]] void runNotAvailable(std::string_view keyword);

}  // namespace gm::driver
