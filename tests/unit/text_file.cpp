// WriteTextToFile: replace or append, create when missing, and drop the
// text when the file cannot be opened, saying so in its result.
#include <gtest/gtest.h>

#include "output/text_file.h"
#include "support/e2e.h"
#include "support/held_file.h"

using namespace e2e;

namespace {

struct WriteCase {
    const char* name;
    bool existsBefore;
    const char* before;
    const char* text;
    int overwrite;
    const char* after;
};

TEST(WriteTextToFile, ReplacesOrAppends)
{
    const WriteCase cases[] = {
        {"overwrite a longer text", true, "a much longer old text\r\n", "new", 1, "new"},
        {"overwrite with nothing", true, "old", "", 1, ""},
        {"overwrite a missing file", false, "", "new\r\n", 1, "new\r\n"},
        {"overwrite nothing onto a missing file", false, "", "", 1, ""},
        {"append", true, "old\r\n", "new", 0, "old\r\nnew"},
        {"append to a missing file", false, "", "new", 0, "new"},
        {"append nothing to a missing file", false, "", "", 0, ""},
        {"append nothing", true, "old", "", 0, "old"},
        {"line ends go through as they are", false, "", "a\nb\r\n\tc", 1, "a\nb\r\n\tc"},
    };
    std::string folder = MakeInstall("unit_text_file");
    for (const WriteCase& c : cases) {
        std::string path = folder + "\\report.txt";
        DeleteFileA(path.c_str());
        if (c.existsBefore)
            WriteBytes(path, c.before);
        EXPECT_TRUE(WriteTextToFile(path.c_str(), c.text, c.overwrite)) << c.name;
        bool exists = false;
        EXPECT_EQ(ReadBytes(path, &exists), c.after) << c.name;
        EXPECT_TRUE(exists) << c.name;
    }
}

TEST(WriteTextToFile, FileHeldByAnotherProcessDropsTheText)
{
    std::string folder = MakeInstall("unit_text_file_held");
    std::string path = folder + "\\report.txt";
    WriteBytes(path, "kept");
    HeldFile holder = HoldFile(path);
    EXPECT_FALSE(WriteTextToFile(path.c_str(), "lost", 1));
    EXPECT_FALSE(WriteTextToFile(path.c_str(), "lost too", 0));
    ReleaseFile(&holder);
    EXPECT_EQ(ReadBytes(path), "kept");
    // The next write stands alone and succeeds.
    WriteTextToFile(path.c_str(), "later", 0);
    EXPECT_EQ(ReadBytes(path), "keptlater");
}

// A target that cannot be opened drops the text, in either mode, and says
// so: the run's exit code rests on that result.
TEST(WriteTextToFile, FalseWhenTheTargetCannotBeOpened)
{
    std::string folder = MakeInstall("unit_text_file_bad");
    MakeDir(folder + "\\a_folder");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a folder of that name", folder + "\\a_folder"},
        {"a missing folder on the way", folder + "\\missing\\report.txt"},
        {"a path longer than the system takes", folder + "\\" + std::string(300, 'p')},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteTextToFile(c.path.c_str(), "new", 1)) << c.name;
        EXPECT_FALSE(WriteTextToFile(c.path.c_str(), "new", 0)) << c.name;
    }
}

TEST(WriteTextToFile, ReadOnlyFileKeepsItsText)
{
    std::string path = MakeInstall("unit_text_file_read_only") + "\\read_only.txt";
    WriteBytes(path, "old");
    if (!MakeReadOnly(path)) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "the platform opens a read-only file for writing here (Wine keeps the "
                        "mark in the Unix write bits, which root ignores)";
    }
    EXPECT_FALSE(WriteTextToFile(path.c_str(), "new", 1));
    EXPECT_FALSE(WriteTextToFile(path.c_str(), "new", 0));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
