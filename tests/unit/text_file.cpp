// WriteTextToFile: replace or append, create when missing, and drop the
// text without harm when the file cannot be opened.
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

TEST(WriteTextToFile, UnopenableTargetsAreIgnored)
{
    std::string folder = MakeInstall("unit_text_file_bad");
    std::string readOnly = folder + "\\read_only.txt";
    WriteBytes(readOnly, "old");
    if (MakeReadOnly(readOnly)) {
        EXPECT_FALSE(WriteTextToFile(readOnly.c_str(), "new", 1));
        EXPECT_EQ(ReadBytes(readOnly), "old");
    }
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    std::string directory = folder + "\\a_folder";
    MakeDir(directory);
    EXPECT_FALSE(WriteTextToFile(directory.c_str(), "new", 0));
    EXPECT_EQ(GetFileAttributesA(directory.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              (DWORD)FILE_ATTRIBUTE_DIRECTORY);

    EXPECT_FALSE(WriteTextToFile((folder + "\\missing\\report.txt").c_str(), "new", 1));
    EXPECT_EQ(GetFileAttributesA((folder + "\\missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
