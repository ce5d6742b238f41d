// DEP as the player has it: a plug-in that runs code from a data page loads
// beside a player without the NX-compatible mark (DEP off under OptIn, the
// default of client Windows, and Wine's for an unmarked exe) and fails
// beside one that carries it, whose process has DEP on. kelvane.exe itself
// carries no mark, so it is the worker's own switch that makes the
// difference. Under Wine, SetProcessDEPPolicy turns DEP on as on Windows
// (measured: a data page's code then faults with an execute access
// violation); the AlwaysOn and OptOut system policies have no Wine form.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

using namespace e2e;

namespace {

TEST(HostDep, APluginThatRunsDataLoadsOnlyBesideAnUnmarkedPlayer)
{
    struct Case {
        const char* host;
        const char* line;  // the plug-in's row in the report
    };
    const Case cases[] = {
        {"host_without_nx.exe", "\r\ngen_thunk.dll\t(8 kb)\r\n"},
        {"host_plain.exe", "\r\ngen_thunk.dll\t(8 kb)\tLoading test failed\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::string install = MakeInstall(std::string("host_dep_") + c.host);
        CopyFixture(c.host, install + "\\winamp.exe");
        MakeDir(install + "\\plugins");
        CopyFixture("plugin_runs_data.dll", install + "\\plugins\\gen_thunk.dll", 8192);
        RunResult run = RunKelvane(install);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_NE(run.report.find(c.line), std::string::npos) << run.report;
    }
}

}  // namespace
