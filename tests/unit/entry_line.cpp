// The line of one found entry, from records the platform would not easily
// give a test folder: sizes at the 1024 boundaries and beyond 4 GiB, and
// names that fill the line.
#include <gtest/gtest.h>

#include "report/entry_line.h"

namespace {

struct EntryCase {
    std::string name;
    DWORD sizeHigh;
    DWORD sizeLow;
    std::string line;
};

std::string FormatFor(const EntryCase& c)
{
    WIN32_FIND_DATAA found = {};
    lstrcpynA(found.cFileName, c.name.c_str(), MAX_PATH);
    found.nFileSizeHigh = c.sizeHigh;
    found.nFileSizeLow = c.sizeLow;
    char line[kEntryLineCapacity];
    memset(line, 'x', sizeof line);
    FormatEntryLine(line, &found);
    return line;
}

TEST(EntryLine, TabsAndSize)
{
    const EntryCase cases[] = {
        {"ab.dll", 0, 7168, "ab.dll\t\t(7 kb)"},
        {"in_.dll", 0, 2047, "in_.dll\t\t(1 kb)"},
        {"in_a.dll", 0, 1023, "in_a.dll\t(0 kb)"},
        {"in_demo.dll", 0, 52224, "in_demo.dll\t(51 kb)"},
        {"in_fail.dll", 0, 12800, "in_fail.dll\t(12 kb)"},
        {"in_zero.dll", 0, 0, "in_zero.dll\t(0 kb)"},
        // Only the low 32 bits of the size count.
        {"in_huge.dll", 1, 2048, "in_huge.dll\t(2 kb)"},
        {"in_max.dll", 0, 0xFFFFFFFF, "in_max.dll\t(4194303 kb)"},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(FormatFor(c), c.line) << c.name;
}

// The line buffer holds 259 characters: a longer line loses its end.
TEST(EntryLine, LongLineIsCutTo259Characters)
{
    std::string name250(246, 'n');
    name250 += ".dll";
    EXPECT_EQ(FormatFor({name250, 0, 1234 * 1024, ""}), name250 + "\t(1234 kb");
    EXPECT_EQ(FormatFor({name250, 0, 123 * 1024, ""}), name250 + "\t(123 kb)");
    std::string name259(255, 'n');
    name259 += ".dll";
    EXPECT_EQ(FormatFor({name259, 0, 0, ""}), name259);
}

}  // namespace
