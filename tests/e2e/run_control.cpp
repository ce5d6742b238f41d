// The run as a user sees it: which files land where, with which exit code.
#include <gtest/gtest.h>

#include "support/e2e.h"

using namespace e2e;

namespace {

const char kFailureLine[] =
    "Winamp plugin file report unable to be generated as this does not appear to be a valid "
    "Winamp install.\n";

TEST(RunControl, FolderWithoutHostGetsTheFailureLineAndExitCode1)
{
    std::string install = MakeInstall("no_host");
    WriteBytes(install + "\\my_plugin_list_ext.txt", std::string(5000, 'x') + "\r\nold report");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.reportExists);
    EXPECT_EQ(run.report, kFailureLine);
    EXPECT_TRUE(run.compatExists);
}

TEST(RunControl, FolderNamedLikeTheHostIsNoInstall)
{
    std::string install = MakeInstall("host_is_folder");
    MakeDir(install + "\\winamp.exe");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.report, kFailureLine);
}

TEST(RunControl, InstallEndsWithExitCode0)
{
    std::string install = MakeInstall("plain_host");
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.report, kFailureLine);
}

}  // namespace
