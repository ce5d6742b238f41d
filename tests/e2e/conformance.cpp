// Whole runs over an install as a user has one: every category populated,
// plug-ins that load and that do not, input plug-ins of every kind of mark,
// a host with a version resource. Both files are compared byte for byte;
// only the stamps and the memory figure are checked against their forms.
//
// The exe runs under several user locales (conformance.cmake): en_US by
// default, en_GB, and ja_JP, whose ANSI code page 932 has characters with
// a backslash-coded second byte ("\x95\x5c").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/expected_report.h"
#include "support/expected_texts.h"

using namespace e2e;

namespace {

struct Placed {
    const char* fixture;
    const char* path;  // inside the install
    DWORD size;
};

// The user's install: 13 plug-ins in the counted rows (two of them fail to
// load), system components, root and gracenote DLLs, and six input plug-ins
// of which four hand out their module.
const Placed kUserInstall[] = {
    {"hv_final.exe", "winamp.exe", 0},
    {"input_alpha.dll", "Plugins\\in_alpha.dll", 65536},
    {"input_bare.dll", "Plugins\\in_bare.dll", 4096},
    {"input_beta.dll", "Plugins\\in_beta.dll", 10239},
    {"plugin_missing_dependency.dll", "Plugins\\in_delta.dll", 12800},
    {"input_gamma.dll", "Plugins\\in_gamma.dll", 8192},
    {"input_nomodule.dll", "Plugins\\in_nomod.dll", 5000},
    {"plugin_ok.dll", "Plugins\\out_ds.dll", 20480},
    {"plugin_ok.dll", "Plugins\\vis_av.dll", 1048576},
    {"plugin_ok.dll", "Plugins\\dsp_sps.dll", 4096},
    {"plugin_ok.dll", "Plugins\\gen_hk.dll", 6144},
    {"plugin_ok.dll", "Plugins\\ml_lo.dll", 7168},
    {"plugin_missing_dependency.dll", "Plugins\\pmp_ip.dll", 4096},
    {"plugin_ok.dll", "Plugins\\enc_mp3.dll", 9000},
    {"plugin_ok.dll", "Plugins\\readme.txt", 4096},
    {"plugin_ok.dll", "System\\a.w5s", 4096},
    {"plugin_ok.dll", "System\\jnet.w5s", 30720},
    {"plugin_ok.dll", "ab.dll", 7168},
    {"plugin_ok.dll", "Plugins\\Gracenote\\cddb.dll", 4096},
};

// What the report lists for that install, in the order Wine's searches
// return the names (sorted without regard to case).
const std::vector<ListedEntry> kUserInstallListing = {
    {kInputRow, "in_alpha.dll\t(64 kb)"},
    {kInputRow, "in_bare.dll\t(4 kb)"},
    {kInputRow, "in_beta.dll\t(9 kb)"},
    {kInputRow, "in_delta.dll\t(12 kb)\tLoading test failed"},
    {kInputRow, "in_gamma.dll\t(8 kb)"},
    {kInputRow, "in_nomod.dll\t(4 kb)"},
    {kOutputRow, "out_ds.dll\t(20 kb)"},
    {kVisualisationRow, "vis_av.dll\t(1024 kb)"},
    {kDspRow, "dsp_sps.dll\t(4 kb)"},
    {kGeneralPurposeRow, "gen_hk.dll\t(6 kb)"},
    {kMediaLibraryRow, "ml_lo.dll\t(7 kb)"},
    {kPortableRow, "pmp_ip.dll\t(4 kb)\tLoading test failed"},
    {kEncoderRow, "enc_mp3.dll\t(8 kb)"},
    {kSystemRow, "a.w5s\t\t(4 kb)"},
    {kSystemRow, "jnet.w5s\t(30 kb)"},
    {kRootRow, "ab.dll\t\t(7 kb)"},
    {kGracenoteRow, "cddb.dll\t(4 kb)"},
};

const char kExpectedCompatRows[] =
    "in_alpha.dll\t{*}\t{#}\t%+\t{||} (Seekable)\r\n"
    "in_bare.dll\t\t\t  \t    \r\n"
    "in_beta.dll\t * \t\t% \t || \r\n"
    "in_gamma.dll\t\t\t  \t    \r\n";

void LayOutIn(const std::string& install)
{
    for (const Placed& p : kUserInstall) {
        std::string path = install + "\\" + p.path;
        MakeDir(path.substr(0, path.find_last_of('\\')));
        CopyFixture(p.fixture, path, p.size);
    }
}

std::string LayOut(const std::string& name)
{
    std::string install = MakeInstall(name);
    LayOutIn(install);
    return install;
}

void ExpectPluginFileReport(const std::string& report)
{
    std::string body = ExpectHeader(report, "Winamp version: 5.57 Build 2707 [final]",
                                    "XP (Service Pack 3)");
    EXPECT_EQ(body, ExpectedBody(kUserInstallListing));
}

void ExpectCompatList(const std::string& compat, const std::string& install)
{
    size_t end = compat.find("\r\n");
    ASSERT_NE(end, std::string::npos) << compat;
    const std::string lead = kExpectedStampLead;
    EXPECT_EQ(compat.substr(0, lead.size()), lead);
    EXPECT_TRUE(end > lead.size() && IsStamp(compat.substr(lead.size(), end - lead.size())))
        << compat.substr(0, end);
    EXPECT_EQ(compat.substr(end), std::string("\r\n\r\n\r\n") + kExpectedCompatLegend +
                                      kExpectedCompatRows + "\r\n\r\n" +
                                      ExpectedCompatSummary(install, "4", "50% (2)"));
}

RunOptions UnderXp(const std::string& exeName = "kelvane_winxp.exe")
{
    RunOptions options;
    options.exeName = exeName;
    options.windowsVersion = "winxp";
    return options;
}

TEST(Conformance, UserInstallBothReports)
{
    std::string install = LayOut("conformance_" + std::to_string(GetUserDefaultLCID()));
    // Old reports of another run are replaced whole.
    WriteBytes(install + "\\my_plugin_list_ext.txt", std::string(20000, 'o'));
    WriteBytes(install + "\\my_plugin_compat_list.txt", std::string(20000, 'o'));
    RunResult run = RunKelvane(install, UnderXp());
    EXPECT_EQ(run.exitCode, 0u);
    ExpectPluginFileReport(run.report);
    ExpectCompatList(run.compat, install);
}

// Code page 932: the install folder's name and the exe's own name hold
// "\x95\x5c", a character whose second byte has the code of a backslash.
// The program folder is cut at the real backslash before the exe's name
// only, and both files land in the install.
TEST(ConformanceDoubleByte, FolderAndExeNamesWithABackslashCodedByte)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "needs the ANSI code page 932, this process has " << GetACP();
    std::string install = LayOut("dbcs_\x95\x5c");
    RunResult run = RunKelvane(install, UnderXp("kelvane_\x95\x5c.exe"));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.reportExists);
    EXPECT_TRUE(run.compatExists);
    ExpectPluginFileReport(run.report);
    ExpectCompatList(run.compat, install);
}

// Folder names the ANSI code page may lack letters for. Where it has them
// the long name is the folder's spelling; where not, its short name (Wine
// makes one up for every folder: "INST~E34"), or with the short name passed
// over (as on a volume that keeps none) the folder is the current
// directory and "." its spelling. Either way both reports are those of the
// same install in a plain folder, but for that spelling in the list's
// summary line. The exe is started by the folder's own name.
bool SpelledInCodePage(const std::wstring& name)
{
    char ansi[MAX_PATH];
    BOOL lossy = FALSE;
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, ansi, MAX_PATH,
                               NULL, &lossy) && !lossy;
}

void ExpectRunUnder(const std::wstring& name)
{
    for (bool ignoreShortName : {false, true}) {
        SCOPED_TRACE(ignoreShortName ? "without the short name" : "with the short name");
        std::string install = MakeWideInstall(name);
        ASSERT_FALSE(install.empty()) << "the folder has no ANSI spelling to lay it out by";
        LayOutIn(install);
        RunOptions options = UnderXp();
        options.wideInstall = WideInstallPath(name);
        options.ignoreShortName = ignoreShortName;
        RunResult run = RunKelvane(install, options);
        EXPECT_EQ(run.exitCode, 0u);
        ExpectPluginFileReport(run.report);
        bool longSpelled = SpelledInCodePage(name);
        ExpectCompatList(run.compat, longSpelled || !ignoreShortName ? install : ".");
        if (!longSpelled && !ignoreShortName)
            EXPECT_NE(install.find('~'), std::string::npos) << install;
    }
}

TEST(Conformance, FolderNamesOfOtherScripts)
{
    for (const wchar_t* name : {L"inst_\x416\x436", L"inst_\x6f22\x5b57"})
        ExpectRunUnder(name);
}

// The worker is started from such a folder too: a plug-in that ends the
// process costs only its own row, which it could not if the run had fallen
// back to running in the process the user started.
TEST(Conformance, WorkerStartsInAFolderOfAnotherScript)
{
    const std::wstring name = L"inst_\x416\x436_worker";
    std::string install = MakeWideInstall(name);
    ASSERT_FALSE(install.empty());
    CopyFixture("hv_final.exe", install + "\\winamp.exe");
    MakeDir(install + "\\Plugins");
    CopyFixture("plugin_exits_3.dll", install + "\\Plugins\\in_quits.dll", 8192);
    RunOptions options = UnderXp();
    options.wideInstall = WideInstallPath(name);
    RunResult run = RunKelvane(install, options);
    EXPECT_EQ(run.exitCode, 0u);
    std::string body = ExpectHeader(run.report, "Winamp version: 5.57 Build 2707 [final]",
                                    "XP (Service Pack 3)");
    EXPECT_EQ(body, ExpectedBody({{kInputRow, "in_quits.dll\t(8 kb)\tLoading test failed"}}));
    EXPECT_EQ(run.compat, ExpectedCompatSummary(install, "0"));
}

// Hangul, which code page 932 has no letters for.
TEST(ConformanceDoubleByte, FolderNameThatCodePage932CannotSpell)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "needs the ANSI code page 932, this process has " << GetACP();
    ASSERT_FALSE(SpelledInCodePage(L"inst_\xD55C\xAE00"));
    ExpectRunUnder(L"inst_\xD55C\xAE00");
}

}  // namespace
