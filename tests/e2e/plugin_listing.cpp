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
#include "support/expected_report.h"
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

TEST(PluginListing, TwoInputPluginsOneFailingAndOneRootDll)
{
    std::string install = MakeHostInstall("two_inputs_one_root_dll");
    MakeDir(install + "\\plugins");
    CopyFixture("plugin_ok.dll", install + "\\plugins\\in_demo.dll", 52224);
    CopyFixture("plugin_missing_dependency.dll", install + "\\plugins\\in_fail.dll", 12800);
    CopyFixture("plugin_ok.dll", install + "\\ab.dll", 7168);

    EXPECT_EQ(RunBody(install), ExpectedBody({
                                    {kInputRow, "in_demo.dll\t(51 kb)"},
                                    {kInputRow, "in_fail.dll\t(12 kb)\tLoading test failed"},
                                    {kRootRow, "ab.dll\t\t(7 kb)"},
                                }));
}

TEST(PluginListing, InstallWithoutAnyPluginFolders)
{
    std::string install = MakeHostInstall("no_plugin_folders");
    EXPECT_EQ(RunBody(install), ExpectedBody({}));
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

    EXPECT_EQ(RunBody(install), ExpectedBody({
                                    {kInputRow, "in_.dll\t\t(1 kb)\tLoading test failed"},
                                    {kInputRow, "in_a.dll\t(0 kb)\tLoading test failed"},
                                    {kOutputRow, "out_wave.dll\t(4 kb)"},
                                    {kVisualisationRow, "vis_folder.dll\t(0 kb)\tLoading test failed"},
                                    {kDspRow, "dsp_sps.dll\t(4 kb)\tLoading test failed"},
                                    {kGeneralPurposeRow, "gen_ml.dll\t(10 kb)"},
                                    {kMediaLibraryRow, "ml_.dll\t\t(4 kb)"},
                                    {kPortableRow, "pmp_usb.dll\t(20 kb)"},
                                    {kEncoderRow, "enc_lame.dll\t(7 kb)"},
                                    {kSystemRow, "jnetlib.w5s\t(6 kb)"},
                                    {kRootRow, "in_root.dll\t(4 kb)"},
                                    {kGracenoteRow, "in_gn.dll\t(4 kb)"},
                                }));
}

// Names whose order differs between a plain byte order, creation order and
// Wine's order: the listing must follow the platform's search exactly.
TEST(PluginListing, EntriesFollowTheSearchOrder)
{
    std::string install = MakeHostInstall("search_order");
    std::string plugins = install + "\\plugins";
    MakeDir(plugins);
    const std::map<std::string, std::string> lines = {
        {"in__x.dll", "in__x.dll\t(4 kb)"},
        {"in_Z.dll", "in_Z.dll\t(4 kb)"},
        {"IN_c.dll", "IN_c.dll\t(4 kb)"},
        {"in_B.dll", "in_B.dll\t(4 kb)"},
        {"in_a.dll", "in_a.dll\t(4 kb)"},
    };
    for (const char* name : {"in__x.dll", "in_Z.dll", "IN_c.dll", "in_B.dll", "in_a.dll"})
        CopyFixture("plugin_ok.dll", plugins + "\\" + name);

    std::vector<std::string> order = SearchNames(plugins + "\\in_*.dll");
    ASSERT_EQ(order.size(), lines.size());
    std::vector<ListedEntry> expected;
    for (const std::string& name : order)
        expected.push_back({kInputRow, lines.at(name)});
    EXPECT_EQ(RunBody(install), ExpectedBody(expected));
}

// A hundred entries in one row: the found line and the summary take the
// room the count needs ("(100 found)", "100 Input plugins installed").
TEST(PluginListing, HundredEntriesWidenTheSummaryCount)
{
    std::string install = MakeHostInstall("hundred_entries");
    std::string plugins = install + "\\plugins";
    MakeDir(plugins);
    std::vector<ListedEntry> expected;
    for (int i = 0; i < 100; ++i) {
        char name[16];
        wsprintfA(name, "in_%03d.dll", i);
        WriteBytes(plugins + "\\" + name, std::string(2048, 'x'));
        expected.push_back({kInputRow, std::string(name) + "\t(2 kb)\tLoading test failed"});
    }
    EXPECT_EQ(RunBody(install), ExpectedBody(expected));
}

}  // namespace
