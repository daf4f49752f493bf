#pragma once
// The run's numbered-message system: compose a message in the message block, print it with
// DMESSAGE, which classifies it by its leading word ("ERROR", "WARNING", "CHECK", "UNSTABLE"),
// counts it, copies it to the log and CSV units when they are set, and clears the block.
//
// The block is the exported data symbol DMESSAGES (layout in include/gridmorph/gridmorph.h);
// dmessages() refers to that same storage. Its texts are blank-padded; use the helpers below
// to set and read them as ordinary strings.
#include <gridmorph/gridmorph.h>

#include <string>
#include <string_view>

namespace gm::core {

using DMessagesBlock = ::GmDMessages;

inline constexpr std::size_t kMessageLineCapacity = 10000;
inline constexpr double kNoLocation = -99999.0;

// The run's message block (the exported DMESSAGES).
DMessagesBlock& dmessages();
// Puts the block into its start-up state: texts blank, no location, counters and units 0.
void resetDMessages();

// Lines 1 to 4, details 1 to 3 and the code, set (blank-padded, cut at the capacity) and read
// (without trailing blanks).
void setMessageLine(int n, std::string_view text);
std::string messageLine(int n);
void setMessageDetail(int n, std::string_view text);
std::string messageDetail(int n);
void setMessageCode(std::string_view text);
std::string messageCode();

// Prints the message held in the block after `blankLines` empty lines (0 or more: console and
// log unit; -1: log unit only; -2 or less: nowhere), classifies and counts it, then clears it.
void DMESSAGE(int blankLines);
// Writes the message as a text object at (x, y) into the MIF/MID units of the message layer
// (ERROR, WARNING, UNSTABLE) or the check layer (others), then calls DMESSAGE.
void DMESSAGEXY(int blankLines, double x, double y);
// Blanks lines 1 to 4, the code and the details, removes the location and the located flag.
void DMESSAGECLEAR();
// Sets the six counters to 0.
void DMESSAGERESETCOUNTERS();
// A line of 80 underscores on the console and, when unit > 0, on that unit.
void DLINE(int unit);

// Convenience for the usual caller: line 1 := line1, then DMESSAGE(blankLines).
void postMessage(std::string_view line1, int blankLines = 1);
// The usual fatal report: line 1 := line1, DMESSAGE(1), then EXITS.
[[noreturn]] void fatalMessage(std::string_view line1);

}  // namespace gm::core
