// gridmorph: the program's entry point. Everything else lives in the shared library.
#include "driver/program.h"

int main(int argc, char** argv) { return gm::driver::runProgram(argc, argv); }
