// The console needs no memory once it is made: writing, ending lines and flushing run while the
// next allocation would fail (the fatal exit after memory ran out still shows its line and
// flushes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <string>

#include "platform/console.h"
#include "support/testutil.h"
#include "unit/memory_faults/failing_new.h"

namespace gm::platform {
namespace {

// Standard output on a file of the test's while the object lives.
class OutputToFile {
public:
    explicit OutputToFile(const std::string& path) {
        saved_ = ::dup(1);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (saved_ >= 0 && fd >= 0) ok_ = ::dup2(fd, 1) == 1;
        if (fd >= 0) ::close(fd);
    }
    ~OutputToFile() {
        if (saved_ >= 0) {
            ::dup2(saved_, 1);
            ::close(saved_);
        }
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

TEST(ConsoleMemory, WritingNeedsNoAllocation) {
    // Texts made before: a line longer than the console's buffer (written in pieces), control
    // characters, open lines ended later, one still open at the flush.
    const std::string longLine(200000, 'r');
    const std::string named = std::string("name a\x01") + "b\x1b[31m end";
    gmtest::TempDir dir;
    const std::string log = dir.file("log.txt");
    bool refused = false;
    {
        OutputToFile out(log);
        ASSERT_TRUE(out.ok());
        Console con;
        gmtest::ranOut = false;
        gmtest::allocationsLeft = 1;
        try {
            con.write("Trying to open file a.asc...");
            con.line("OK.");
            con.write("\nReading ASCII grid...");
            con.write("    1000");
            con.newline();
            con.line(longLine);
            con.write(named);
            con.lineAfterEmptyLine("ERROR - Could not allocate enough memory (RAM).");
            con.write("open at the end");
            con.flush();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        gmtest::allocationsLeft = 0;
    }
    EXPECT_FALSE(refused);
    EXPECT_FALSE(gmtest::ranOut);
    const std::string expected =
        "Trying to open file a.asc...OK.\n\nReading ASCII grid...    1000\n" + longLine +
        "\nname a?b?[31m end\n\nERROR - Could not allocate enough memory (RAM).\n" + "open at the end";
    const std::string written = gmtest::readFile(log);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace gm::platform
