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
    // What the line makes of the SpecialBuild text is the unit test's
    // table; these runs show the resource's way into the header's line.
    const Case cases[] = {
        {"hv_final.exe", "Winamp version: 5.57 Build 2707 [final]"},
        // German, code page 1252: the path follows the translation list.
        {"hv_one_oh.exe", "Winamp version: 1.00 Build 5 [rc]"},
        // Two translations: the query path is empty, which Wine answers with
        // the root block, whose bytes hold neither key nor blank.
        {"hv_two_translations.exe", "Winamp version: 5.57 Build 2707 [(null)]"},
        // The header's own 64-character buffer: cut to 63, closing bracket and all.
        {"hv_long_line.exe", "Winamp version: 5.57 Build 2707 [a_bracket_text_that_runs_on_pa"},
        {"hv_no_special_build.exe", "Winamp version: Error determining version"},
        {"host_plain.exe", "Winamp version: Error determining version"},
    };
    ASSERT_EQ(std::string(cases[3].line).size(), 63u);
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
