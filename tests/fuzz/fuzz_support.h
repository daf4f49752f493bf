// Shared by the in-process fuzz targets: a scratch folder, the run-wide state reset before each
// input, the fatal exit switched to an exception, console output dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gm::fuzz {

// Full path of a name in this process's scratch folder (created on first use).
std::string scratch(const std::string& name);

// Writes bytes to a file of the scratch folder and returns its path.
std::string writeScratch(const std::string& name, std::string_view bytes);

// The input cut at each occurrence of the separator into at most `parts` pieces (missing
// pieces are empty).
std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, std::size_t parts);
inline constexpr std::string_view kSeparator = "\n#-#-#\n";

// Runs one input: every run-wide table back to its first state, the body run with the fatal
// exit throwing (an end of the run through it is an ordinary outcome), units closed after.
void runOne(const std::function<void()>& body);

}  // namespace gm::fuzz
