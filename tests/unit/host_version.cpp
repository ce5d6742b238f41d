// The line from the version numbers and the SpecialBuild text (key,
// bracket, last blank), the SpecialBuild query path from translation lists,
// and the line builder called directly on the project's player stand-ins
// (bin/fixtures) where the report cannot show it: which buffer comes back,
// and that a failure leaves the caller's buffer alone.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "probes/host_version.h"
#include "probes/host_version_line.h"
#include "support/e2e.h"

namespace {

TEST(HostVersion, LineFromNumbersAndSpecialBuild)
{
    const HostFileVersion v5577 = {5, 5, 7, 2707};
    struct Case {
        HostFileVersion version;
        const char* specialBuild;
        const char* line;
    };
    const Case cases[] = {
        // The word after the key, cut at the text's last blank.
        {v5577, "Build 2707 final", "Winamp version: 5.57 Build 2707 [final]"},
        {v5577, "Build 2707 beta one", "Winamp version: 5.57 Build 2707 [beta]"},
        {v5577, "Build 2707 final ", "Winamp version: 5.57 Build 2707 [final]"},
        {v5577, "Winamp Build 2707 final", "Winamp version: 5.57 Build 2707 [final]"},
        // Only the first "Build 2707" counts; the last blank lies inside.
        {v5577, "Build 2707 rc Build 2707 final", "Winamp version: 5.57 Build 2707 [rc Build 2707]"},
        // The key at the very end, or only one character behind it.
        {v5577, "Build 2707", "Winamp version: 5.57 Build 2707 []"},
        {v5577, "Build 2707x", "Winamp version: 5.57 Build 2707 []"},
        // The skipped character is not always a blank: here the text's last
        // blank starts the bracket and empties it.
        {v5577, "Build 27070 final", "Winamp version: 5.57 Build 2707 []"},
        {v5577, "Build 2707  final", "Winamp version: 5.57 Build 2707 []"},
        // No key (bytes compare exactly): a null argument, printed "(null)".
        {v5577, "release one", "Winamp version: 5.57 Build 2707 [(null)]"},
        {v5577, "build 2707 final", "Winamp version: 5.57 Build 2707 [(null)]"},
        {v5577, "Build 270 final", "Winamp version: 5.57 Build 2707 [(null)]"},
        {v5577, "", "Winamp version: 5.57 Build 2707 [(null)]"},
        // Minor and third number side by side; keys of one to four digits.
        {{5, 5, 17, 0}, "Build 0 final", "Winamp version: 5.517 Build 0 [final]"},
        {{1, 0, 0, 5}, "Build 5 rc", "Winamp version: 1.00 Build 5 [rc]"},
        {{5, 6, 0, 123}, "Build 123 final", "Winamp version: 5.60 Build 123 [final]"},
        {{5, 5, 7, 7}, "Build 70 final", "Winamp version: 5.57 Build 7 []"},
        // Five digits: the key keeps four, the fifth is the skipped character
        // and the bracket starts at the blank behind it.
        {{5, 5, 7, 12345}, "Build 12345 beta one", "Winamp version: 5.57 Build 12345 [ beta]"},
        {{5, 5, 7, 12345}, "Build 12345 beta", "Winamp version: 5.57 Build 12345 []"},
        {{5, 5, 7, 65535}, "Build 65535 final", "Winamp version: 5.57 Build 65535 []"},
        // Cut to 63 characters, closing bracket and all.
        {v5577, "Build 2707 a_bracket_text_that_runs_on_past_the_end_of_the_line",
         "Winamp version: 5.57 Build 2707 [a_bracket_text_that_runs_on_pa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specialBuild);
        std::vector<char> text(c.specialBuild, c.specialBuild + strlen(c.specialBuild) + 1);
        char line[64];
        EXPECT_EQ(FormatHostVersionLine(c.version, text.data(), line, sizeof line), line);
        EXPECT_STREQ(line, c.line);
    }
}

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
    EXPECT_STREQ(BuildSpecialBuildQueryPath(VersionBlock("hv_final.exe").data(), VerQueryValueA),
                 "\\StringFileInfo\\040904b0\\SpecialBuild");
    EXPECT_STREQ(BuildSpecialBuildQueryPath(VersionBlock("hv_one_oh.exe").data(), VerQueryValueA),
                 "\\StringFileInfo\\040704e4\\SpecialBuild");
    EXPECT_STREQ(
        BuildSpecialBuildQueryPath(VersionBlock("hv_two_translations.exe").data(), VerQueryValueA),
        "");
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
