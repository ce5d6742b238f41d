// The header of real runs: an XP machine with its service pack, the Windows
// line for every version Wine can be told to report, and the header taking
// the place of an older, longer report.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"
#include "support/expected_report.h"

using namespace e2e;

namespace {

const char kFinalVersionLine[] = "Winamp version: 5.57 Build 2707 [final]";

RunOptions Reporting(const std::string& version)
{
    RunOptions options;
    options.exeName = "kelvane_" + version + ".exe";
    options.windowsVersion = version;
    return options;
}

TEST(ReportHeader, XpWithServicePack3)
{
    std::string install = MakeInstall("header_winxp");
    CopyFixture("hv_final.exe", install + "\\winamp.exe");
    RunResult run = RunKelvane(install, Reporting("winxp"));
    EXPECT_EQ(run.exitCode, 0u);
    ExpectHeader(run.report, kFinalVersionLine, "XP (Service Pack 3)");
}

TEST(ReportHeader, RunningOnLineForEachVersionWineOffers)
{
    // The service-pack texts are the ones Wine reports for each setting.
    struct Case {
        const char* version;
        const char* windows;
    };
    const Case cases[] = {
        {"win95", "95"},                            // 4.0, no text: no suffix, no blank
        {"win98", "98 ( A )"},                      // 4.10, text " A "
        {"winme", "ME ( )"},                        // 4.90, text " "
        {"nt351", "NT 3.51 (Service Pack 5)"},
        {"nt40", "NT 4 (Service Pack 6a)"},
        {"win2k", "2000 (Service Pack 4)"},
        {"winxp", "XP (Service Pack 3)"},
        {"win2003", "Server 2003 (Service Pack 2)"},
        {"vista", "Vista (Service Pack 2)"},             // 6.0 workstation
        {"win2008", "Server Longhorn (Service Pack 2)"}, // 6.0 server
        {"win7", "7 (Service Pack 1)"},
        {"win2008r2", "7 (Service Pack 1)"},
        // Without a compatibility manifest these report 6.2 and no text.
        {"win8", "OS Unknown"},
        {"win10", "OS Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string install = MakeInstall(std::string("header_") + c.version);
        CopyFixture("hv_final.exe", install + "\\winamp.exe");
        RunResult run = RunKelvane(install, Reporting(c.version));
        ExpectHeader(run.report, kFinalVersionLine, c.windows);
    }
}

TEST(ReportHeader, ReplacesALongerOldReport)
{
    std::string install = MakeInstall("header_over_old");
    CopyFixture("hv_final.exe", install + "\\winamp.exe");
    std::string old;
    for (int i = 0; i < 200; ++i)
        old += "OLD REPORT LINE that must be gone after the run\r\n";
    WriteBytes(install + "\\my_plugin_list_ext.txt", old);
    RunResult run = RunKelvane(install, Reporting("winxp"));
    // Nothing of the old text is left: the body of an install without
    // plug-ins follows the header.
    EXPECT_EQ(ExpectHeader(run.report, kFinalVersionLine, "XP (Service Pack 3)"),
              ExpectedBody({}));
}

} // namespace
