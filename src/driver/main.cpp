// gridmorph: the program's entry point. Everything else lives in the shared library.
#include <malloc.h>

#include "driver/program.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    // Under an address-space or data limit, one malloc arena, before any thread starts, so that
    // the same run at the same limit ends the same way (platform/startup.h says why). Here and
    // nowhere else: the library leaves the allocator of a program that loads it as it is.
    if (const int cap = gm::platform::allocatorArenaCap(); cap > 0) ::mallopt(M_ARENA_MAX, cap);
    return gm::driver::runProgram(argc, argv);
}
