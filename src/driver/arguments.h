// Reading the command line into the run options.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"

namespace gm::driver {

// Reads arguments 1 .. argc-1 (argv[0] is the program) into the options. Command-line errors
// end the run.
void readArguments(const std::vector<std::string>& args, OperationOptions& o);

// Whether the arguments ask for batch mode: a flag that the argument loop would read as "-b"
// (values that follow their flag are skipped as the loop skips them). Known before any argument
// is read, so that no pause of the run, those of command-line errors included, waits in batch
// mode.
bool batchRequested(const std::vector<std::string>& args);

// Whether an argument is a flag: it begins with "-", the en dash (Windows-1252 byte 0x96 or its
// UTF-8 form), or "/" when the argument holds no other "/" and names no existing file or folder.
bool isFlagArgument(const std::string& arg);

}  // namespace gm::driver
