// The plugin file report's body as the run writes it into real install
// folders: every category with its entries, sizes, load marks and found
// lines, then the summary. Only the body is compared, from its first
// heading on, so the tests hold with any header in front of it.
//
// Entries are listed in the order the directory search returns them. Wine
// returns them sorted by name without regard to case ("in_a", "in_B",
// "IN_c", "in_Z", "in__x"), as NTFS does; the tests below use names whose
// order is the same under any such rule, except the one that asks the
// platform for its order.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/e2e.h"
#include "support/report_body.h"

using namespace e2e;

namespace {

std::string MakeHostInstall(const std::string& name)
{
    std::string install = MakeInstall(name);
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    return install;
}

std::string RunBody(const std::string& install)
{
    RunResult run = RunKelvane(install);
    EXPECT_EQ(run.exitCode, 0u);
    return ReportBody(run.report);
}

// Names as the platform's own search returns them for a pattern.
std::vector<std::string> SearchOrder(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST(PluginListing, TwoInputPluginsOneFailingAndOneRootDll)
{
    std::string install = MakeHostInstall("worked_example");
    MakeDir(install + "\\plugins");
    CopyFixture("plugin_ok.dll", install + "\\plugins\\in_demo.dll", 52224);
    CopyFixture("plugin_missing_dependency.dll", install + "\\plugins\\in_fail.dll", 12800);
    CopyFixture("plugin_ok.dll", install + "\\ab.dll", 7168);

    EXPECT_EQ(RunBody(install),
              "\r\n\r\n<< Input plugins >>\r\n"
              "\r\n"
              "in_demo.dll\t(51 kb)\r\n"
              "in_fail.dll\t(12 kb)\tLoading test failed\r\n"
              "(2 found)\r\n"
              "\r\n\r\n<< Output plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Visualisation plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< DSP plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< General Purpose plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Media Library plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Portable plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Encoder plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< System Components (*.w5s) >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Root Winamp Folder Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "ab.dll\t\t(7 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Gracenote Folder (Plugins\\Gracenote) Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Summary of installed plugins >>\r\n"
              "\r\n 2 Input plugins installed"
              "\r\n 0 Output plugins installed"
              "\r\n 0 Visualisation plugins installed"
              "\r\n 0 DSP plugins installed"
              "\r\n 0 General Purpose plugins installed"
              "\r\n 0 Media Library plugins installed"
              "\r\n 0 Portable plugins installed"
              "\r\n 0 Encoder plugins installed"
              "\r\n\r\nTotal: 2 plugins installed");
}

TEST(PluginListing, InstallWithoutAnyPluginFolders)
{
    std::string install = MakeHostInstall("no_plugin_folders");

    EXPECT_EQ(RunBody(install),
              "\r\n\r\n<< Input plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Output plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Visualisation plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< DSP plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< General Purpose plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Media Library plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Portable plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Encoder plugins >>\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< System Components (*.w5s) >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Root Winamp Folder Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Gracenote Folder (Plugins\\Gracenote) Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "none found\r\n"
              "\r\n\r\n<< Summary of installed plugins >>\r\n"
              "\r\n 0 Input plugins installed"
              "\r\n 0 Output plugins installed"
              "\r\n 0 Visualisation plugins installed"
              "\r\n 0 DSP plugins installed"
              "\r\n 0 General Purpose plugins installed"
              "\r\n 0 Media Library plugins installed"
              "\r\n 0 Portable plugins installed"
              "\r\n 0 Encoder plugins installed"
              "\r\n\r\nTotal: 0 plugin installed");
}

// One entry or more in each of the eleven categories, with names of 7 and 8
// characters, sizes just below 1 and 2 KB, a folder named like a plug-in,
// files that match no pattern, and DLLs named like input plug-ins outside
// the plugins folder itself (they belong to rows 9 and 10 only).
TEST(PluginListing, EveryCategory)
{
    std::string install = MakeHostInstall("every_category");
    std::string plugins = install + "\\plugins";
    MakeDir(plugins + "\\gracenote");
    MakeDir(install + "\\system");
    WriteBytes(plugins + "\\in_.dll", std::string(2047, 'x'));
    WriteBytes(plugins + "\\in_a.dll", std::string(1023, 'x'));
    CopyFixture("plugin_ok.dll", plugins + "\\out_wave.dll", 4096);
    MakeDir(plugins + "\\vis_folder.dll");
    CopyFixture("plugin_missing_dependency.dll", plugins + "\\dsp_sps.dll", 5000);
    CopyFixture("plugin_ok.dll", plugins + "\\gen_ml.dll", 10240);
    CopyFixture("plugin_ok.dll", plugins + "\\ml_.dll", 4096);
    CopyFixture("plugin_ok.dll", plugins + "\\pmp_usb.dll", 20480);
    CopyFixture("plugin_ok.dll", plugins + "\\enc_lame.dll", 8191);
    CopyFixture("plugin_ok.dll", plugins + "\\foo.dll");
    WriteBytes(plugins + "\\in_readme.txt", "not a plug-in");
    CopyFixture("plugin_ok.dll", install + "\\system\\jnetlib.w5s", 6144);
    CopyFixture("plugin_ok.dll", install + "\\system\\helper.dll");
    CopyFixture("plugin_ok.dll", install + "\\in_root.dll", 4096);
    CopyFixture("plugin_ok.dll", plugins + "\\gracenote\\in_gn.dll", 4096);

    EXPECT_EQ(RunBody(install),
              "\r\n\r\n<< Input plugins >>\r\n"
              "\r\n"
              "in_.dll\t\t(1 kb)\tLoading test failed\r\n"
              "in_a.dll\t(0 kb)\tLoading test failed\r\n"
              "(2 found)\r\n"
              "\r\n\r\n<< Output plugins >>\r\n"
              "\r\n"
              "out_wave.dll\t(4 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Visualisation plugins >>\r\n"
              "\r\n"
              "vis_folder.dll\t(0 kb)\tLoading test failed\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< DSP plugins >>\r\n"
              "\r\n"
              "dsp_sps.dll\t(4 kb)\tLoading test failed\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< General Purpose plugins >>\r\n"
              "\r\n"
              "gen_ml.dll\t(10 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Media Library plugins >>\r\n"
              "\r\n"
              "ml_.dll\t\t(4 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Portable plugins >>\r\n"
              "\r\n"
              "pmp_usb.dll\t(20 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Encoder plugins >>\r\n"
              "\r\n"
              "enc_lame.dll\t(7 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< System Components (*.w5s) >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "jnetlib.w5s\t(6 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Root Winamp Folder Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "in_root.dll\t(4 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Gracenote Folder (Plugins\\Gracenote) Dlls >>\r\n"
              "(These are not included in the plugin counts below)\r\n"
              "\r\n"
              "in_gn.dll\t(4 kb)\r\n"
              "(1 found)\r\n"
              "\r\n\r\n<< Summary of installed plugins >>\r\n"
              "\r\n 2 Input plugins installed"
              "\r\n 1 Output plugin installed"
              "\r\n 1 Visualisation plugin installed"
              "\r\n 1 DSP plugin installed"
              "\r\n 1 General Purpose plugin installed"
              "\r\n 1 Media Library plugin installed"
              "\r\n 1 Portable plugin installed"
              "\r\n 1 Encoder plugin installed"
              "\r\n\r\nTotal: 9 plugins installed");
}

// Names whose order differs between a plain byte order, creation order and
// Wine's order: the listing must follow the platform's search exactly.
TEST(PluginListing, EntriesFollowTheSearchOrder)
{
    std::string install = MakeHostInstall("search_order");
    std::string plugins = install + "\\plugins";
    MakeDir(plugins);
    const std::map<std::string, std::string> lines = {
        {"in__x.dll", "in__x.dll\t(4 kb)\r\n"},
        {"in_Z.dll", "in_Z.dll\t(4 kb)\r\n"},
        {"IN_c.dll", "IN_c.dll\t(4 kb)\r\n"},
        {"in_B.dll", "in_B.dll\t(4 kb)\r\n"},
        {"in_a.dll", "in_a.dll\t(4 kb)\r\n"},
    };
    for (const char* name : {"in__x.dll", "in_Z.dll", "IN_c.dll", "in_B.dll", "in_a.dll"})
        CopyFixture("plugin_ok.dll", plugins + "\\" + name);

    std::vector<std::string> order = SearchOrder(plugins + "\\in_*.dll");
    ASSERT_EQ(order.size(), lines.size());
    std::string expected = "\r\n\r\n<< Input plugins >>\r\n\r\n";
    for (const std::string& name : order)
        expected += lines.at(name);
    expected += "(5 found)\r\n";

    EXPECT_EQ(Section(RunBody(install), "\r\n\r\n<< Input plugins >>", "\r\n\r\n<< Output"),
              expected);
}

// A hundred entries in one row: the found line and the summary take the
// room the count needs.
TEST(PluginListing, HundredEntriesWidenTheSummaryCount)
{
    std::string install = MakeHostInstall("hundred_entries");
    std::string plugins = install + "\\plugins";
    MakeDir(plugins);
    std::string expectedRow = "\r\n\r\n<< Input plugins >>\r\n\r\n";
    for (int i = 0; i < 100; ++i) {
        char name[16];
        wsprintfA(name, "in_%03d.dll", i);
        WriteBytes(plugins + "\\" + name, std::string(2048, 'x'));
        expectedRow += std::string(name) + "\t(2 kb)\tLoading test failed\r\n";
    }
    expectedRow += "(100 found)\r\n";

    std::string body = RunBody(install);
    EXPECT_EQ(Section(body, "\r\n\r\n<< Input plugins >>", "\r\n\r\n<< Output"), expectedRow);
    EXPECT_EQ(Section(body, "\r\n\r\n<< Summary", ""),
              "\r\n\r\n<< Summary of installed plugins >>\r\n"
              "\r\n100 Input plugins installed"
              "\r\n 0 Output plugins installed"
              "\r\n 0 Visualisation plugins installed"
              "\r\n 0 DSP plugins installed"
              "\r\n 0 General Purpose plugins installed"
              "\r\n 0 Media Library plugins installed"
              "\r\n 0 Portable plugins installed"
              "\r\n 0 Encoder plugins installed"
              "\r\n\r\nTotal: 100 plugins installed");
}

}  // namespace
