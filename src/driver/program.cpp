#include "driver/program.h"

#include <cstdio>

namespace gm::driver {

int runProgram(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fputs("Build 2020-10-AA\n", stdout);
    return 0;
}

}  // namespace gm::driver
