// Runs that no box of the system's may stop: every plug-in load, the
// compatibility list's as well as the listing's, runs with the critical-
// error, open-file and error-reporting boxes off, whatever an earlier
// plug-in set; and a run without a worker is guarded as a worker is, so
// that a crash there ends it at once with "the reports are not what this
// run found", not with the system's debugger or error box. Under Wine no
// box shows either way: the mode the plug-in itself finds is what is
// checked, and the exit code.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"
#include "support/install_layout.h"

using namespace e2e;

namespace {

TEST(QuietLoads, EveryLoadFindsEveryBoxOff)
{
    for (bool inProcess : {false, true}) {
        SCOPED_TRACE(inProcess ? "in process" : "in a worker");
        // in_a turns every box back on in its start-up, and stays loaded.
        std::string install = MakeInputInstall(
            inProcess ? "quiet_here" : "quiet_worker",
            {{"plugin_filter_continues.dll", "in_a.dll"}, {"input_records_error_mode.dll", "in_b.dll"}});
        RunOptions options;
        options.inProcess = inProcess;
        RunResult run = RunKelvane(install, options);
        EXPECT_EQ(run.exitCode, 0u);
        // The listing's load and the compatibility list's, each under
        // SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX.
        EXPECT_EQ(ReadBytes(install + "\\error_modes.txt"), "00008003\r\n00008003\r\n");
        EXPECT_NE(run.compat.find("in_b.dll\t * \t"), std::string::npos) << run.compat;
    }
}

// The listing is written whole before the compatibility list asks the
// crashing plug-in for its module; the crash then ends the run where it
// got to, with exit code 2 and within a second or two.
TEST(QuietLoads, ACrashWithoutAWorkerEndsTheRunWithTwo)
{
    std::string install =
        MakeInputInstall("quiet_crash_here", {{"input_module_crashes.dll", "in_crash.dll"}});
    RunOptions options;
    options.inProcess = true;
    options.waitMs = 20000;
    RunResult run = RunKelvane(install, options);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_LT(run.elapsedMs, 10000u);
    EXPECT_NE(run.report.find("in_crash.dll"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("Total: 1 plugin installed"), std::string::npos) << run.report;
    EXPECT_EQ(run.compat.find("in_crash.dll"), std::string::npos) << run.compat;
}

}  // namespace
