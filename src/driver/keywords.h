// The keywords of the command line, as data: one row per keyword, in the order in which a flag
// is tested against them (the first keyword that matches wins). A row says how the keyword is
// compared, what kind of value it takes, what the flag sets, what the next argument becomes when
// the keyword waits for it, and, for an operation keyword, the place of its block in the order in
// which the blocks are tried and the block itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "driver/options.h"

namespace gm::driver {

// How a keyword is compared with the characters after the lead character (as many as the
// keyword has): equal to them, or contained in them (ignoring case both).
enum class Match { equal, contains };

// The value a keyword takes: none (a switch), a number glued to it, or the whole next argument.
enum class Value { none, glued, next };

struct Keyword {
    std::string_view word;
    Match match;
    Value value;
    // What the flag sets; `arg` is the whole flag argument (lead character "-").
    void (*apply)(OperationOptions& o, std::string_view arg);
    // Value::next: what the next argument (trimmed) becomes.
    void (*take)(OperationOptions& o, const std::string& value) = nullptr;
    // Operation keywords: the place of the block in the order in which the blocks are tried
    // (1 first; 0 for no block), the condition under which it runs, and the block.
    int order = 0;
    bool (*selected)(const OperationOptions& o) = nullptr;
    void (*run)(const OperationOptions& o, const InputFiles& inputs) = nullptr;
};

// The keyword table, in the order of testing.
std::span<const Keyword> keywordTable();

// The first keyword of the table that a flag argument (lead character "-") matches, or null.
const Keyword* findKeyword(std::string_view arg);

// The operation keyword whose block runs: of those whose condition holds, the first in the
// order of the blocks; null when none holds.
const Keyword* operationBlock(const OperationOptions& o);

// Adds a name to the names as typed; more than the list holds ends the run.
void addTypedName(OperationOptions& o, const std::string& name);

}  // namespace gm::driver
