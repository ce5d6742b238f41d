// The run as a user sees it: which files land where, with which exit code.
#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/expected_texts.h"
#include "support/held_file.h"

using namespace e2e;

namespace {

TEST(RunControl, FolderWithoutHostGetsTheFailureLineAndExitCode1)
{
    std::string install = MakeInstall("no_host");
    WriteBytes(install + "\\my_plugin_list_ext.txt", std::string(5000, 'x') + "\r\nold report");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.reportExists);
    EXPECT_EQ(run.report, kExpectedFailureLine);
    EXPECT_TRUE(run.compatExists);
}

TEST(RunControl, FolderNamedLikeTheHostIsNoInstall)
{
    std::string install = MakeInstall("host_is_folder");
    MakeDir(install + "\\winamp.exe");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.report, kExpectedFailureLine);
}

TEST(RunControl, InstallEndsWithExitCode0)
{
    std::string install = MakeInstall("plain_host");
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.report, kExpectedFailureLine);
}

TEST(RunControl, ReportsLandBesideTheExeWhateverTheCurrentDirectory)
{
    std::string install = MakeInstall("cwd_install");
    std::string elsewhere = MakeInstall("cwd_elsewhere");
    RunOptions options;
    options.currentDirectory = elsewhere;
    RunResult run = RunKelvane(install, options);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.report, kExpectedFailureLine);
    EXPECT_TRUE(run.compatExists);
    bool strayReport = true, strayCompat = true;
    ReadBytes(elsewhere + "\\my_plugin_list_ext.txt", &strayReport);
    ReadBytes(elsewhere + "\\my_plugin_compat_list.txt", &strayCompat);
    EXPECT_FALSE(strayReport);
    EXPECT_FALSE(strayCompat);
}

// A report that cannot be replaced may leave an older one in the folder:
// the run says so with 2, unless the folder is no install at all.
TEST(RunControl, UnwritableReportGivesExitCode2)
{
    for (bool isInstall : {false, true}) {
        std::string install = MakeInstall(isInstall ? "held_install" : "held_no_host");
        if (isInstall)
            CopyFixture("host_plain.exe", install + "\\winamp.exe");
        HeldFile held = HoldFile(install + "\\my_plugin_list_ext.txt");
        RunResult run = RunKelvane(install);
        ReleaseFile(&held);
        EXPECT_EQ(run.exitCode, isInstall ? 2u : 1u);
        EXPECT_EQ(ReadBytes(install + "\\my_plugin_list_ext.txt"), "");
        EXPECT_TRUE(run.compatExists);

        std::string asFolder = MakeInstall(isInstall ? "dir_install" : "dir_no_host");
        if (isInstall)
            CopyFixture("host_plain.exe", asFolder + "\\winamp.exe");
        MakeDir(asFolder + "\\my_plugin_list_ext.txt");
        run = RunKelvane(asFolder);
        EXPECT_EQ(run.exitCode, isInstall ? 2u : 1u);
        EXPECT_TRUE(run.compatExists);
    }
}

// Paths are held in buffers of 260 characters; a longer one is cut, and the
// cut path is the one used. The exe's own path must stay below 260 for
// Windows to start it, so the longest folder has 247 characters: its host
// path (258) fits, its report path (270) is cut to "...\\my_plugin_l".
TEST(RunControl, PathsNear260Characters)
{
    std::string root = MakeInstall("long");
    std::string folder = root + "\\" + std::string(247 - root.size() - 1, 'd');
    ASSERT_EQ(folder.size(), 247u);
    MakeDir(folder);

    RunResult run = RunKelvane(folder);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(ReadBytes(folder + "\\my_plugin_l"), kExpectedFailureLine);

    CopyFixture("host_plain.exe", folder + "\\winamp.exe");
    run = RunKelvane(folder);
    EXPECT_EQ(run.exitCode, 0u);
}

}  // namespace
