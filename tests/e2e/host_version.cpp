// The host version line as the report's first line, for player stand-ins
// with the project's own version resources (tests/fixtures/hostversion).
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

using namespace e2e;

namespace {

std::string FirstLine(const std::string& report)
{
    return report.substr(0, report.find("\r\n"));
}

TEST(HostVersionLine, EachStandIn)
{
    const std::string lead = "Generating Winamp plugin file report for ";
    struct Case {
        const char* fixture;
        const char* line;
    };
    const Case cases[] = {
        // The word after the key, cut at the text's last blank.
        {"hv_final.exe", "Winamp version: 5.57 Build 2707 [final]"},
        {"hv_beta_one.exe", "Winamp version: 5.57 Build 2707 [beta]"},
        {"hv_key_at_end.exe", "Winamp version: 5.57 Build 2707 []"},
        {"hv_no_key.exe", "Winamp version: 5.57 Build 2707 [(null)]"},
        // Only the first "Build 2707" counts; the last blank lies inside.
        {"hv_key_twice.exe", "Winamp version: 5.57 Build 2707 [rc Build 2707]"},
        // Minor and third number side by side.
        {"hv_third_17.exe", "Winamp version: 5.517 Build 0 [final]"},
        // German, code page 1252: the path follows the translation list.
        {"hv_one_oh.exe", "Winamp version: 1.00 Build 5 [rc]"},
        // Key "Build 1234": the fifth digit is skipped, the bracket text
        // starts at the blank behind it and is cut at "one".
        {"hv_five_digit.exe", "Winamp version: 5.57 Build 12345 [ beta]"},
        // Two translations: the query path is empty, which Wine answers with
        // the root block, whose bytes hold neither key nor blank.
        {"hv_two_translations.exe", "Winamp version: 5.57 Build 2707 [(null)]"},
        // Cut to 63 characters, closing bracket and all.
        {"hv_long_line.exe", "Winamp version: 5.57 Build 2707 [a_bracket_text_that_runs_on_pa"},
        {"hv_no_special_build.exe", "Winamp version: Error determining version"},
        {"host_plain.exe", "Winamp version: Error determining version"},
    };
    ASSERT_EQ(std::string(cases[9].line).size(), 63u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string install = MakeInstall(std::string("hostversion_") + c.fixture);
        CopyFixture(c.fixture, install + "\\winamp.exe");
        RunResult run = RunKelvane(install);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(FirstLine(run.report), lead + c.line);
    }
}

} // namespace
