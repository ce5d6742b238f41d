// Cutting the exe's path to its folder, by whole ANSI characters.
#include <gtest/gtest.h>

#include <string.h>

#include "probes/program_folder.h"

namespace {

std::string Cut(const char* path)
{
    char buffer[MAX_PATH];
    lstrcpynA(buffer, path, MAX_PATH);
    CutPathToFolder(buffer, (DWORD)lstrlenA(buffer));
    return buffer;
}

TEST(ProgramFolder, CutsAtTheLastBackslash)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Apps\\Winamp\\kelvane.exe", "C:\\Apps\\Winamp"},
        {"C:\\kelvane.exe", "C:"},                       // a drive's root: letter and colon
        {"\\\\server\\share\\kelvane.exe", "\\\\server\\share"},
        {"\\kelvane.exe", ""},                           // only backslash is the first character
        {"kelvane.exe", ""},                             // no backslash at all
        {"C:\\Apps\\", "C:\\Apps"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cut(c.path), c.folder) << c.path;
}

TEST(ProgramFolder, CutsANameThatFilledTheWholeBuffer)
{
    // GetModuleFileNameA may store all 260 places without a terminator.
    char buffer[MAX_PATH];
    memset(buffer, 'a', sizeof buffer);
    memcpy(buffer, "C:\\", 3);
    buffer[200] = '\\';
    CutPathToFolder(buffer, MAX_PATH);
    EXPECT_EQ(strlen(buffer), 200u);
}

// The folder comes from the exe's own path, not from the current
// directory, which is somewhere else at the first call.
TEST(ProgramFolder, HoldsTheRunningExe)
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    ASSERT_TRUE(SetCurrentDirectoryA(windows));
    const char* folder = GetProgramFolder();
    std::string exe = std::string(folder) + "\\unit_program_folder.exe";
    DWORD attributes = GetFileAttributesA(exe.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        << exe;
    EXPECT_STRNE(folder, windows);
    EXPECT_EQ(GetProgramFolder(), folder);  // one buffer for the whole run
}

// The spelling of a folder from what the platform gave for its long name
// and its short one. The short name is only wanted when the long name has
// no ANSI form; where neither has one (a volume that keeps no short names
// gives the long name again) the paths go relative to the folder.
TEST(ProgramFolder, ChoosesTheSpellingFromWhatThePlatformGave)
{
    const struct {
        NameSpelling longName, shortName;
        FolderSpelling chosen;
    } cases[] = {
        {kNameSpelled, kNameMissing, kFolderLong},
        {kNameSpelled, kNameLossy, kFolderLong},
        {kNameSpelled, kNameSpelled, kFolderLong},
        {kNameLossy, kNameSpelled, kFolderShort},
        {kNameLossy, kNameLossy, kFolderRelative},
        {kNameLossy, kNameMissing, kFolderRelative},
        // No name at all: there is no folder to enter either.
        {kNameMissing, kNameMissing, kFolderNone},
        {kNameMissing, kNameSpelled, kFolderNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFolderSpelling(c.longName, c.shortName), c.chosen)
            << c.longName << " " << c.shortName;
}

// Code page 932: "\x95\x5c" is one character whose second byte has the code
// of a backslash. Runs in the ctest entry that sets a Japanese locale.
TEST(ProgramFolderDoubleByte, SecondByteIsNoSeparator)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "needs the ANSI code page 932, this process has " << GetACP();
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\\x95\x5c\\kelvane.exe", "C:\\\x95\x5c"},
        {"C:\\x\x95\x5cy\\kelvane.exe", "C:\\x\x95\x5cy"},
        {"C:\\dir\\kelvane\x95\x5c", "C:\\dir"},      // the name ends in such a character
        {"\x95\x5c\x95\x5c", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cut(c.path), c.folder) << c.path;
}

}  // namespace
