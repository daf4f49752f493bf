// The library leaves the allocator of a program that loads it as it is: mallopt, by which the
// program caps its arenas under an address-space limit, is called from the program's entry point
// alone. Read from the binaries with nm: neither the shared library nor the static
// implementation (everything the program links but its entry point) refers to it, while the
// program does, so the check sees the call where it is.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

// The names a binary or archive takes from elsewhere, as nm lists them (versions cut off).
std::set<std::string> undefinedNames(const std::string& nm, const std::vector<std::string>& args,
                                     const std::string& binary) {
    std::vector<std::string> all = args;
    all.push_back(binary);
    const gmtest::RunResult r = gmtest::runProgram(nm, all, ".", 60.0);
    EXPECT_EQ(r.status, 0) << r.out;
    std::set<std::string> names;
    std::istringstream lines(r.out);
    std::string kind;
    std::string name;
    while (lines >> kind) {
        if (kind != "U" || !(lines >> name)) continue;
        names.insert(name.substr(0, name.find('@')));
    }
    return names;
}

TEST(LibraryAllocator, OnlyTheProgramsEntryPointCapsTheArenas) {
    const std::string nm = gmtest::toolPath("nm");
    if (nm.empty()) GTEST_SKIP() << "no nm";
    struct Binary {
        const char* path;
        std::vector<std::string> args;
        bool callsMallopt;
    };
    const Binary binaries[] = {
        {GM_LIBRARY, {"-D", "--undefined-only"}, false},
        {GM_IMPL_ARCHIVE, {"--undefined-only"}, false},
        {GM_EXE, {"-D", "--undefined-only"}, true},
    };
    for (const Binary& b : binaries) {
        const std::set<std::string> names = undefinedNames(nm, b.args, b.path);
        EXPECT_FALSE(names.empty()) << b.path;
        EXPECT_EQ(names.count("mallopt") == 1, b.callsMallopt) << b.path;
    }
}

}  // namespace
