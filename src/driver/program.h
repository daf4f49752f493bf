#pragma once

namespace gm::driver {

// Runs one gridmorph request from the process arguments; every end of the run ends the process
// with its status. Memory that cannot be had (a std::bad_alloc, from any thread of the run) ends
// it with the allocation error through the fatal exit, status 1.
int runProgram(int argc, char** argv);

}  // namespace gm::driver
