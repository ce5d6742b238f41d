// The SpecialBuild query path from translation lists, and the line builder
// called directly on the project's player stand-ins (bin/fixtures) where the
// report cannot show it: which buffer comes back, and that a failure leaves
// the caller's buffer alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/host_version.h"
#include "support/e2e.h"

namespace {

TEST(HostVersion, QueryPathFromTranslationList)
{
    const WORD usUnicode[] = {0x409, 0x4B0};
    const WORD twoPairs[] = {0x409, 0x4B0, 0x407, 0x4E4};
    struct Case {
        const WORD* translation;
        UINT length;
        const char* expected;
    };
    const Case cases[] = {
        {usUnicode, 4, "\\StringFileInfo\\040904b0\\SpecialBuild"},
        {usUnicode, 7, "\\StringFileInfo\\040904b0\\SpecialBuild"},
        {twoPairs + 2, 4, "\\StringFileInfo\\040704e4\\SpecialBuild"},
        {twoPairs, 8, ""},
        {usUnicode, 3, ""},
        {usUnicode, 0, ""},
        {NULL, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // A path left from the call before must not survive.
        SpecialBuildQueryPathFor(usUnicode, 4);
        EXPECT_STREQ(SpecialBuildQueryPathFor(c.translation, c.length), c.expected);
    }
    EXPECT_EQ(SpecialBuildQueryPathFor(usUnicode, 4), SpecialBuildQueryPathFor(twoPairs, 8));
}

std::vector<char> VersionBlock(const std::string& fixture)
{
    std::string path = e2e::FixturePath(fixture);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> block(size);
    if (!size || !GetFileVersionInfoA(path.c_str(), handle, size, block.data()))
        ADD_FAILURE() << "no version block in " << fixture;
    return block;
}

TEST(HostVersion, QueryPathFromRealBlocks)
{
    EXPECT_STREQ(BuildSpecialBuildQueryPath(VersionBlock("hv_final.exe").data()),
                 "\\StringFileInfo\\040904b0\\SpecialBuild");
    EXPECT_STREQ(BuildSpecialBuildQueryPath(VersionBlock("hv_one_oh.exe").data()),
                 "\\StringFileInfo\\040704e4\\SpecialBuild");
    EXPECT_STREQ(BuildSpecialBuildQueryPath(VersionBlock("hv_two_translations.exe").data()), "");
}

TEST(HostVersion, BuiltLineLandsInTheCallersBuffer)
{
    std::string path = e2e::FixturePath("hv_final.exe");
    char line[64];
    EXPECT_EQ(BuildHostVersionLine(path.c_str(), line, sizeof line), line);
    EXPECT_STREQ(line, "Winamp version: 5.57 Build 2707 [final]");

    // The caller's capacity bounds it.
    char small[20];
    EXPECT_EQ(BuildHostVersionLine(path.c_str(), small, sizeof small), small);
    EXPECT_STREQ(small, "Winamp version: 5.5");
}

TEST(HostVersion, FailureGivesTheErrorTextAndLeavesTheBufferAlone)
{
    const char* hosts[] = {"host_plain.exe", "hv_no_special_build.exe", "no_such_file.exe"};
    for (const char* host : hosts) {
        SCOPED_TRACE(host);
        std::string path = e2e::FixturePath(host);
        char line[64] = "untouched";
        const char* result = BuildHostVersionLine(path.c_str(), line, sizeof line);
        EXPECT_EQ(result, kHostVersionError);
        EXPECT_STREQ(result, "Winamp version: Error determining version");
        EXPECT_STREQ(line, "untouched");
    }
}

} // namespace
