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

const char kExpectedHeaderHead[] =
    "Generating Winamp plugin file report for Winamp version: 5.57 Build 2707 [final]\r\n";

const char kExpectedHeaderMiddle[] =
    "\r\n"
    "If you see `Loading test failed' against an entry then there is a likely chance that the\r\n"
    "plugin will not be correctly loaded by Winamp (this is often due to a missing dependancy).\r\n"
    "Visit http://www.dependencywalker.com/ for an app which allows you to see what is missing.\r\n"
    "\r\n"
    "\r\n"
    "<< OS Information >>\r\n"
    "\r\n"
    "Running on: Windows XP (Service Pack 3)\r\n";

const char kExpectedBody[] =
    "\r\n\r\n<< Input plugins >>\r\n"
    "\r\n"
    "in_alpha.dll\t(64 kb)\r\n"
    "in_bare.dll\t(4 kb)\r\n"
    "in_beta.dll\t(9 kb)\r\n"
    "in_delta.dll\t(12 kb)\tLoading test failed\r\n"
    "in_gamma.dll\t(8 kb)\r\n"
    "in_nomod.dll\t(4 kb)\r\n"
    "(6 found)\r\n"
    "\r\n\r\n<< Output plugins >>\r\n"
    "\r\n"
    "out_ds.dll\t(20 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Visualisation plugins >>\r\n"
    "\r\n"
    "vis_av.dll\t(1024 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< DSP plugins >>\r\n"
    "\r\n"
    "dsp_sps.dll\t(4 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< General Purpose plugins >>\r\n"
    "\r\n"
    "gen_hk.dll\t(6 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Media Library plugins >>\r\n"
    "\r\n"
    "ml_lo.dll\t(7 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Portable plugins >>\r\n"
    "\r\n"
    "pmp_ip.dll\t(4 kb)\tLoading test failed\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Encoder plugins >>\r\n"
    "\r\n"
    "enc_mp3.dll\t(8 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< System Components (*.w5s) >>\r\n"
    "(These are not included in the plugin counts below)\r\n\r\n"
    "a.w5s\t\t(4 kb)\r\n"
    "jnet.w5s\t(30 kb)\r\n"
    "(2 found)\r\n"
    "\r\n\r\n<< Root Winamp Folder Dlls >>\r\n"
    "(These are not included in the plugin counts below)\r\n\r\n"
    "ab.dll\t\t(7 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Gracenote Folder (Plugins\\Gracenote) Dlls >>\r\n"
    "(These are not included in the plugin counts below)\r\n\r\n"
    "cddb.dll\t(4 kb)\r\n"
    "(1 found)\r\n"
    "\r\n\r\n<< Summary of installed plugins >>\r\n"
    "\r\n 6 Input plugins installed"
    "\r\n 1 Output plugin installed"
    "\r\n 1 Visualisation plugin installed"
    "\r\n 1 DSP plugin installed"
    "\r\n 1 General Purpose plugin installed"
    "\r\n 1 Media Library plugin installed"
    "\r\n 1 Portable plugin installed"
    "\r\n 1 Encoder plugin installed"
    "\r\n\r\nTotal: 13 plugins installed";

const char kExpectedCompatRows[] =
    "in_alpha.dll\t{*}\t{#}\t%+\t{||} (Seekable)\r\n"
    "in_bare.dll\t\t\t  \t    \r\n"
    "in_beta.dll\t * \t\t% \t || \r\n"
    "in_gamma.dll\t\t\t  \t    \r\n";

std::string LayOut(const std::string& name)
{
    std::string install = MakeInstall(name);
    for (const Placed& p : kUserInstall) {
        std::string path = install + "\\" + p.path;
        MakeDir(path.substr(0, path.find_last_of('\\')));
        CopyFixture(p.fixture, path, p.size);
    }
    return install;
}

// Splits off the text up to and including the first CR LF at or after from.
std::string TakeLine(const std::string& text, size_t* from)
{
    size_t end = text.find("\r\n", *from);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string line = text.substr(*from, end - *from);
    *from = end;
    return line;
}

void ExpectPluginFileReport(const std::string& report)
{
    size_t at = 0;
    EXPECT_EQ(TakeLine(report, &at), kExpectedHeaderHead);
    std::string stampLine = TakeLine(report, &at);
    const std::string lead = "Generated by 'Kelvane (External) v2.0' on ";
    EXPECT_EQ(stampLine.substr(0, lead.size()), lead);
    EXPECT_TRUE(IsStamp(stampLine.substr(lead.size(), stampLine.size() - lead.size() - 2)))
        << stampLine;
    const std::string middle = kExpectedHeaderMiddle;
    EXPECT_EQ(report.substr(at, middle.size()), middle);
    at += middle.size();
    EXPECT_EQ(TakeLine(report, &at), ExpectedMemoryLine() + "\r\n");
    EXPECT_EQ(report.substr(at), kExpectedBody);
}

void ExpectCompatList(const std::string& compat, const std::string& install)
{
    size_t at = 0;
    std::string header = TakeLine(compat, &at);
    const std::string lead = "Generated by 'Kelvane (External) v2.0' on ";
    EXPECT_EQ(header.substr(0, lead.size()), lead);
    EXPECT_TRUE(IsStamp(header.substr(lead.size(), header.size() - lead.size() - 2))) << header;
    EXPECT_EQ(compat.substr(at), std::string("\r\n\r\n") + kExpectedCompatLegend +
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

}  // namespace
