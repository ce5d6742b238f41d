// Faults around the run: report files that cannot be written, paths at the
// edge of their buffers, very many plug-ins, names with unusual characters.
// Whatever happens, the exit code is the install check's, and every piece
// that can be written is.
#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/expected_texts.h"
#include "support/held_file.h"
#include "support/report_body.h"

using namespace e2e;

namespace {

// An install with one input plug-in that is listed in both reports.
std::string MakeSmallInstall(const std::string& name, bool withHost)
{
    std::string install = MakeInstall(name);
    if (withHost)
        CopyFixture("host_plain.exe", install + "\\winamp.exe");
    MakeDir(install + "\\plugins");
    CopyFixture("input_beta.dll", install + "\\plugins\\in_beta.dll", 8192);
    return install;
}

// The rows of the compatibility list: between the legend's last line and
// the summary.
std::string CompatRows(const std::string& compat)
{
    const std::string legend = kExpectedCompatLegend;
    size_t start = compat.find(legend);
    size_t end = compat.find("\r\n\r\nSummary:");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no rows) " + compat;
    start += legend.size();
    return compat.substr(start, end - start);
}

// Files whose path passes 259 characters can only be made through the
// wide-character calls with the "\\\\?\\" prefix; the program meets them
// all the same, through its own searches.
void CopyFixtureToLongPath(const std::string& fixture, const std::string& dest)
{
    std::string bytes = ReadBytes(FixturePath(fixture));
    bytes.resize(4096);
    std::string full = "\\\\?\\" + dest;
    wchar_t wide[1024];
    int n = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, wide, 1024);
    ASSERT_GT(n, 0);
    HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << dest;
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(file);
}

// The name a report gets in a long folder: its path cut to 259 characters.
std::string CutPath(const std::string& folder, const std::string& name)
{
    return (folder + "\\" + name).substr(0, 259);
}

TEST(Robustness, ReportFileHeldForTheWholeRun)
{
    for (bool withHost : {true, false}) {
        SCOPED_TRACE(withHost ? "install" : "no install");
        std::string install = MakeSmallInstall(withHost ? "held_report" : "held_report_nohost", withHost);
        HeldFile held = HoldFile(install + "\\my_plugin_list_ext.txt");
        RunResult run = RunKelvane(install);
        ReleaseFile(&held);
        // A lost report is no success, but "not an install" speaks first.
        EXPECT_EQ(run.exitCode, withHost ? 2u : 1u);
        EXPECT_EQ(ReadBytes(install + "\\my_plugin_list_ext.txt"), "");
        // The other file is whole.
        EXPECT_EQ(CompatRows(run.compat), "in_beta.dll\t * \t\t% \t || \r\n");
        EXPECT_NE(run.compat.find("found 1 installed input plugins"), std::string::npos);
    }
}

TEST(Robustness, CompatFileHeldForTheWholeRun)
{
    std::string install = MakeSmallInstall("held_compat", true);
    HeldFile held = HoldFile(install + "\\my_plugin_compat_list.txt");
    RunResult run = RunKelvane(install);
    ReleaseFile(&held);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(ReadBytes(install + "\\my_plugin_compat_list.txt"), "");
    EXPECT_NE(ReportBody(run.report).find("in_beta.dll\t(8 kb)\r\n(1 found)\r\n"), std::string::npos);
    EXPECT_NE(run.report.find("Total: 1 plugin installed"), std::string::npos);
}

TEST(Robustness, FoldersInPlaceOfTheReportFiles)
{
    for (bool withHost : {true, false}) {
        SCOPED_TRACE(withHost ? "install" : "no install");
        std::string install = MakeSmallInstall(withHost ? "dir_reports" : "dir_reports_nohost", withHost);
        MakeDir(install + "\\my_plugin_list_ext.txt");
        RunResult run = RunKelvane(install);
        EXPECT_EQ(run.exitCode, withHost ? 2u : 1u);
        EXPECT_EQ(CompatRows(run.compat), "in_beta.dll\t * \t\t% \t || \r\n");

        // The first run left a compatibility list file behind: it must go
        // before a folder can stand in its place.
        RemoveTree(install + "\\my_plugin_list_ext.txt");
        DeleteFileA((install + "\\my_plugin_compat_list.txt").c_str());
        MakeDir(install + "\\my_plugin_compat_list.txt");
        ASSERT_NE(GetFileAttributesA((install + "\\my_plugin_compat_list.txt").c_str()) &
                      FILE_ATTRIBUTE_DIRECTORY,
                  0u);
        run = RunKelvane(install);
        EXPECT_EQ(run.exitCode, withHost ? 2u : 1u);
        if (withHost)
            EXPECT_NE(run.report.find("Total: 1 plugin installed"), std::string::npos);
        else
            EXPECT_EQ(run.report, kExpectedFailureLine);
    }
}

TEST(Robustness, ReadOnlyReportFile)
{
    std::string install = MakeSmallInstall("read_only_report", true);
    std::string report = install + "\\my_plugin_list_ext.txt";
    WriteBytes(report, "old report");
    bool enforced = MakeReadOnly(report);
    RunResult run = RunKelvane(install);
    SetFileAttributesA(report.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (enforced) {
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.report, "old report");
    }
    EXPECT_EQ(CompatRows(run.compat), "in_beta.dll\t * \t\t% \t || \r\n");
}

// The longest folder an exe can be started from has 247 characters (its own
// path must stay below 260). There both report paths are cut, each to a
// name of its own, and every plug-in path passes 259 characters, so the
// ANSI searches do not return the plug-in at all: both reports are whole
// and list nothing.
TEST(Robustness, LongestInstallFolder)
{
    std::string root = MakeInstall("longest");
    std::string folder = root + "\\" + std::string(247 - root.size() - 1, 'f');
    ASSERT_EQ(folder.size(), 247u);
    MakeDir(folder + "\\plugins");
    CopyFixture("host_plain.exe", folder + "\\winamp.exe");
    CopyFixtureToLongPath("input_beta.dll", folder + "\\plugins\\in_b.dll");

    RunResult run = RunKelvane(folder);
    EXPECT_EQ(run.exitCode, 0u);
    std::string report = ReadBytes(CutPath(folder, "my_plugin_list_ext.txt"));
    std::string compat = ReadBytes(CutPath(folder, "my_plugin_compat_list.txt"));
    EXPECT_EQ(report.find("Generating Winamp plugin file report for "), 0u) << report;
    EXPECT_NE(report.find("<< Input plugins >>\r\n\r\nnone found\r\n"), std::string::npos);
    EXPECT_EQ(report.substr(report.rfind("\r\n\r\nTotal:")), "\r\n\r\nTotal: 0 plugin installed");
    EXPECT_EQ(compat, ExpectedCompatSummary(folder, "0"));
}

// A load path cut to 259 characters names another file: with a folder of
// 241 characters, "in_ab.dll.dll" cut there reads "in_ab.dll", a plug-in
// that loads. The entry that cannot be named is marked as failing to load,
// not given the other file's result.
TEST(Robustness, CutLoadPathIsNotLoaded)
{
    std::string root = MakeInstall("cut_load_path");
    std::string folder = root + "\\" + std::string(241 - root.size() - 1, 'c');
    MakeDir(folder + "\\plugins");
    CopyFixture("host_plain.exe", folder + "\\winamp.exe");
    CopyFixture("plugin_ok.dll", folder + "\\plugins\\in_ab.dll", 4096);
    CopyFixtureToLongPath("plugin_missing_dependency.dll", folder + "\\plugins\\in_ab.dll.dll");
    RunResult run = RunKelvane(folder);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Section(ReportBody(ReadBytes(CutPath(folder, "my_plugin_list_ext.txt"))), "in_ab",
                      "(2 found)"),
              "in_ab.dll\t(4 kb)\r\n"
              "in_ab.dll.dll\t(4 kb)\tLoading test failed\r\n");
}

TEST(Robustness, ThousandsOfPlugins)
{
    std::string install = MakeInstall("thousands");
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    MakeDir(install + "\\plugins");
    const int count = 2000;
    std::string image = ReadBytes(FixturePath("input_beta.dll"));
    image.resize(4096);
    for (int i = 0; i < count; ++i) {
        char name[32];
        wsprintfA(name, "in_%04d.dll", i);
        WriteBytes(install + "\\plugins\\" + name, image);
    }
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 0u);
    std::string body = ReportBody(run.report);
    EXPECT_NE(body.find("in_0000.dll\t(4 kb)\r\nin_0001.dll\t(4 kb)\r\n"), std::string::npos);
    EXPECT_NE(body.find("in_1999.dll\t(4 kb)\r\n(2000 found)\r\n"), std::string::npos);
    EXPECT_NE(body.find("\r\n2000 Input plugins installed"), std::string::npos);
    EXPECT_NE(body.find("Total: 2000 plugins installed"), std::string::npos);
    EXPECT_NE(run.compat.find("in_1999.dll\t * \t\t% \t || \r\n\r\n\r\nSummary:"), std::string::npos);
    EXPECT_NE(run.compat.find("found 2000 installed input plugins"), std::string::npos);
    EXPECT_NE(run.compat.find("\r\n100% (2000) of the plugins"), std::string::npos);
}

// Names reach both reports byte for byte: blanks, percent signs and
// characters of the ANSI code page (1252 here: 0xE9 is e with an acute).
TEST(Robustness, UnusualFileNames)
{
    std::string install = MakeInstall("unusual_names");
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    MakeDir(install + "\\plugins");
    ASSERT_EQ(GetACP(), 1252u);
    const char* names[] = {"in_a b.dll", "in_c%d%s%%.dll", "in_\xe9t\xe9.dll"};
    for (const char* name : names)
        CopyFixture("input_beta.dll", install + "\\plugins\\" + name, 8192);
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Section(ReportBody(run.report), "in_a b", "(3 found)"),
              "in_a b.dll\t(8 kb)\r\n"
              "in_c%d%s%%.dll\t(8 kb)\r\n"
              "in_\xe9t\xe9.dll\t(8 kb)\r\n");
    EXPECT_EQ(CompatRows(run.compat),
              "in_a b.dll\t * \t\t% \t || \r\n"
              "in_c%d%s%%.dll\t * \t\t% \t || \r\n"
              "in_\xe9t\xe9.dll\t * \t\t% \t || \r\n");
}

}  // namespace
