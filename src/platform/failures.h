// Failed writes and closes of outputs. The file layer does not end the run itself: it hands the
// message (without the "ERROR - " prefix) to the handler that the layer above installs, which
// ends the run; with no handler installed, or when the handler returns, FileFailure is thrown to
// the caller. Defined with the staging of outputs (staging.cpp), whose note on the files of a set
// written in place the message takes.
#pragma once

#include <stdexcept>
#include <string_view>

namespace gm::platform {

struct FileFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
using FileFailureHandler = void (*)(std::string_view message);
void setFileFailureHandler(FileFailureHandler handler);
[[noreturn]] void reportFileFailure(std::string_view message);

}  // namespace gm::platform
