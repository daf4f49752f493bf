#pragma once

namespace gm::driver {

// Runs one gridmorph request from the process arguments and returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace gm::driver
