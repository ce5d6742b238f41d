// Plug-ins that end, stall or crash the process that loads them. Whatever
// one does, both reports come out byte for byte as they do with that file
// replaced by a stand-in of the same size: one that fails to load, or, for
// a plug-in whose winampGetInModule2 fails, one whose winampGetInModule2
// hands out nothing. Every other plug-in keeps its row, both files keep
// their summaries, the run keeps its exit code, and a stall costs one time
// limit. A plug-in that only keeps the finished worker from ending costs
// one grace and changes nothing: its stand-in is one that loads.
//
// Each case runs twice in the same folder (the compatibility summary names
// it): first with the bad plug-ins, in a fresh folder so that no older
// report can pass for this run's, then with the stand-ins. Only the date-time
// stamps may differ between the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/expected_texts.h"
#include "support/install_layout.h"

using namespace e2e;

namespace {

const char kNoModule[] = "input_nullmodule.dll";

// What a bad plug-in costs the run.
enum Cost {
    kEndsTheWorker,    // ExitProcess, a crash: a fresh worker
    kStallsATest,      // the time limit, then a fresh worker
    kStallsTheExit,    // the worker finishes, then does not end: the grace
};

struct BadPlugin {
    const char* fixture;
    const char* standIn;  // the file whose reports it must equal
    Cost cost;
};

const BadPlugin kExits0 = {"plugin_exits_0.dll", kFailsToLoad, kEndsTheWorker};
const BadPlugin kExits1 = {"plugin_exits_1.dll", kFailsToLoad, kEndsTheWorker};
const BadPlugin kExits3 = {"plugin_exits_3.dll", kFailsToLoad, kEndsTheWorker};
const BadPlugin kSleeps = {"plugin_sleeps.dll", kFailsToLoad, kStallsATest};
const BadPlugin kDeadlocks = {"plugin_deadlocks.dll", kFailsToLoad, kStallsATest};
const BadPlugin kOverflows = {"plugin_overflows.dll", kFailsToLoad, kEndsTheWorker};
const BadPlugin kThreadOutlives = {"plugin_thread_outlives.dll", kFailsToLoad, kEndsTheWorker};
const BadPlugin kModuleCrashes = {"input_module_crashes.dll", kNoModule, kEndsTheWorker};
const BadPlugin kModuleHangs = {"input_module_hangs.dll", kNoModule, kStallsATest};
// Passes by every handler and filter: the worker ends with no crash noted.
// Its stand-in hands out no module, which is what it does where the
// platform lacks the fail-fast call.
const BadPlugin kModuleFailsFast = {"input_module_fails_fast.dll", kNoModule, kEndsTheWorker};
// It loads and its module is freed as far as the program can see; only the
// worker's end stalls, and the finished reports stand: its stand-in loads.
const BadPlugin kPinnedBlocks = {"plugin_pinned_blocks.dll", kLoads, kStallsTheExit};

// Well-behaved plug-ins in every folder, named so that a bad one named
// "g" or "t" lies between them in any order by name. Input plug-ins get
// three different rows in the compatibility list.
const char* const kGoodStems[] = {"a", "n", "z"};
const char* const kGoodInputs[] = {"input_alpha.dll", "input_beta.dll", "input_unicode.dll"};

struct Placement {
    BadPlugin plugin;
    Folder folder;
    const char* stem;
};

struct Case {
    const char* install;
    bool withHost;
    std::vector<Placement> bad;
    // The bad plug-ins' folders hold no good ones: each is met first and
    // last in its search, where a resumed worker must not repeat a heading.
    bool badAlone = false;
};

const Case kCases[] = {
    {"exits_0", true, {{kExits0, kInput, "g"}, {kExits0, kRoot, "g"}}},
    // Without winamp.exe only the compatibility list runs: 1 is the exit
    // code, not the 0 the plug-in ends the process with.
    {"exits_0_no_host", false, {{kExits0, kInput, "g"}, {kModuleCrashes, kInput, "t"}}},
    {"exits_1", true, {{kExits1, kInput, "g"}, {kExits1, kOutput, "g"}}},
    {"exits_3", true, {{kExits3, kGeneral, "g"}, {kExits3, kSystem, "g"}, {kExits3, kRoot, "g"}}},
    {"sleeps", true, {{kSleeps, kInput, "g"}, {kSleeps, kRoot, "g"}}},
    {"deadlocks", true, {{kDeadlocks, kDsp, "g"}, {kDeadlocks, kGracenote, "g"}}},
    // The listing survives the first overflow, the second one in a process
    // ends it: the input plug-in's second load, or the root DLL. (Under
    // Wine 10 the first one ends it already: the worker that loads the
    // file after a freed one, in its range, is lost in that file's load.)
    {"overflows", true, {{kOverflows, kInput, "g"}, {kOverflows, kRoot, "g"}}},
    {"thread_outlives", true,
     {{kThreadOutlives, kInput, "g"}, {kThreadOutlives, kVisualisation, "g"},
      {kThreadOutlives, kRoot, "g"}}},
    {"module_crashes", true, {{kModuleCrashes, kInput, "g"}}},
    {"module_fails_fast", true, {{kModuleFailsFast, kInput, "g"}, {kModuleCrashes, kInput, "t"}}},
    {"module_hangs", true, {{kModuleHangs, kInput, "g"}, {kExits3, kMediaLibrary, "g"}}},
    {"pinned_blocks", true, {{kPinnedBlocks, kInput, "g"}, {kPinnedBlocks, kRoot, "g"}}},
    {"alone", true,
     {{kExits3, kOutput, "g"}, {kExits1, kSystem, "g"}, {kModuleCrashes, kInput, "g"}}, true},
};

bool HoldsBad(const Case& c, const Folder& folder)
{
    for (const Placement& p : c.bad)
        if (std::string(p.folder.prefix) == folder.prefix && std::string(p.folder.path) == folder.path)
            return true;
    return false;
}

// The install with its good plug-ins and, in the bad one's places, the
// bad plug-ins (standIns false) or their stand-ins.
void LayOut(const std::string& install, const Case& c, bool standIns)
{
    if (c.withHost)
        CopyFixture("host_plain.exe", install + "\\winamp.exe");
    for (const Folder& folder : kAllFolders) {
        if (*folder.path)
            MakeDir(install + "\\" + folder.path);
        for (int i = 0; i < 3 && !(c.badAlone && HoldsBad(c, folder)); ++i) {
            const char* fixture = std::string(folder.prefix) == "in_" ? kGoodInputs[i] : kLoads;
            CopyFixture(fixture, PathIn(install, folder, FileName(folder, kGoodStems[i])));
        }
    }
    for (const Placement& p : c.bad)
        CopyFixture(standIns ? p.plugin.standIn : p.plugin.fixture,
                    PathIn(install, p.folder, FileName(p.folder, p.stem)), kPluginSize);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// True when the report line lists the file name.
bool IsEntryOf(const std::string& line, const std::string& name)
{
    return line.compare(0, name.size() + 1, name + "\t") == 0;
}

bool IsGoodEntry(const std::string& line, const Folder& folder)
{
    for (const char* stem : kGoodStems)
        if (IsEntryOf(line, FileName(folder, stem)))
            return true;
    return false;
}

// The names a search of the folder returns, in its order.
std::vector<std::string> SearchOrder(const std::string& install, const Folder& folder)
{
    return SearchNames(
        PathIn(install, folder, std::string(folder.prefix) + "*" + folder.extension));
}

// The bad plug-in must have good neighbours on both sides in the order the
// program meets them: the stand-in run's report shows that order; without
// winamp.exe there is no listing, and the search itself is asked.
void ExpectGoodNeighbours(const std::string& install, const Case& c, const std::string& report)
{
    for (const Placement& p : c.bad) {
        std::string name = FileName(p.folder, p.stem);
        SCOPED_TRACE(name);
        std::vector<std::string> order;
        if (c.withHost) {
            for (const std::string& line : Lines(report))
                if (IsGoodEntry(line, p.folder) || IsEntryOf(line, name))
                    order.push_back(line.substr(0, line.find('\t')));
        } else {
            order = SearchOrder(install, p.folder);
        }
        size_t at = 0;
        while (at < order.size() && order[at] != name)
            ++at;
        ASSERT_LT(at, order.size()) << "not met at all";
        EXPECT_GT(at, 0u) << "met first";
        EXPECT_LT(at + 1, order.size()) << "met last";
    }
}

// The bad plug-ins' lines in the report, written out: each is listed with
// its size, and with the mark unless its stand-in loads.
void ExpectBadEntryLines(const Case& c, const std::string& report)
{
    if (!c.withHost)
        return;
    for (const Placement& p : c.bad) {
        std::string name = FileName(p.folder, p.stem);
        bool marked = std::string(p.plugin.standIn) == kFailsToLoad;
        std::string line = name + (name.size() < 8 ? "\t\t" : "\t") + "(8 kb)" +
                           (marked ? "\tLoading test failed" : "") + "\r\n";
        EXPECT_NE(report.find("\n" + line), std::string::npos) << line;
    }
}

// How much longer than the stand-ins' run the bad run may take: each fault
// its slack, a stalled test its time limit besides, and a worker that
// cannot end one grace, however many such plug-ins it holds.
DWORD AllowanceMs(const Case& c)
{
    DWORD allowance = 0;
    bool exitStalls = false;
    for (const Placement& p : c.bad) {
        if (p.plugin.cost == kStallsTheExit)
            exitStalls = true;
        else
            allowance += kFaultSlackMs + (p.plugin.cost == kStallsATest ? kTimeLimitMs : 0);
    }
    return exitStalls ? allowance + kFinishGraceMs + kFaultSlackMs : allowance;
}

TEST(MisbehavingPlugins, ReportsAsIfEachFailedToLoad)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.install);
        std::string install = MakeInstall(std::string("misbehaving_") + c.install);
        RunOptions options = ShortLimits();
        // Well past what the run may take, so that a run which stalls for
        // good fails this case only.
        options.waitMs = 30000 + 2 * AllowanceMs(c);
        CaseRuns runs = RunBadThenStandIns(
            install, [&](bool standIns) { LayOut(install, c, standIns); }, options);
        const RunResult& bad = runs.bad;
        const RunResult& clean = runs.clean;

        DWORD expectedCode = c.withHost ? 0 : 1;
        EXPECT_EQ(clean.exitCode, expectedCode);
        EXPECT_EQ(bad.exitCode, expectedCode);
        ASSERT_TRUE(clean.reportExists && clean.compatExists);
        if (!c.badAlone)
            ExpectGoodNeighbours(install, c, clean.report);
        ExpectBadEntryLines(c, clean.report);
        if (!c.withHost)
            EXPECT_EQ(clean.report, kExpectedFailureLine);
        EXPECT_TRUE(bad.reportExists);
        EXPECT_TRUE(bad.compatExists);
        EXPECT_EQ(WithoutStamps(bad.report), WithoutStamps(clean.report));
        EXPECT_EQ(WithoutStamps(bad.compat), WithoutStamps(clean.compat));
        EXPECT_LE(bad.elapsedMs, clean.elapsedMs + AllowanceMs(c))
            << "the clean run took " << clean.elapsedMs << " ms";
    }
}

// Wine's just-in-time debugger command (AeDebug), swapped for one that
// leaves a mark file, for as long as this lives: a crash that nothing
// handles then shows, whatever it costs. Wine's own command comes back at
// the end, even when the test fails.
struct DebuggerMark {
    std::string markPath;
    std::string previous;
    bool swapped = false;

    explicit DebuggerMark(const std::string& path) : markPath(path)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, NULL, 0, KEY_READ | KEY_WRITE,
                            NULL, &key, NULL) != ERROR_SUCCESS)
            return;
        char value[1024];
        DWORD size = sizeof value;
        if (RegQueryValueExA(key, "Debugger", NULL, NULL, (BYTE*)value, &size) == ERROR_SUCCESS)
            previous.assign(value, size && value[size - 1] == '\0' ? size - 1 : size);
        std::string command = "cmd.exe /c echo started %ld %ld > \"" + markPath + "\"";
        swapped = RegSetValueExA(key, "Debugger", 0, REG_SZ, (const BYTE*)command.c_str(),
                                 (DWORD)command.size() + 1) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~DebuggerMark()
    {
        HKEY key;
        if (!swapped || RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, KEY_WRITE, &key) !=
                            ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "Debugger", 0, REG_SZ, (const BYTE*)previous.c_str(),
                       (DWORD)previous.size() + 1);
        RegCloseKey(key);
    }
    bool Started() const { return GetFileAttributesA(markPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

    static constexpr const char* kAeDebugKey =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
};

// The fail-fast case of the table, and what shows that it failed fast: a
// plug-in whose winampGetInModule2 calls RaiseFailFastException (Windows 7
// on, and Wine 8, where it ends the process at once, past every vectored
// handler and filter) costs its own rows alone, as a crash does. The
// problems file names the worker's end with the fail-fast status, which the
// plug-in's fallback (no module) would not give; the run ends with 0, and
// no debugger starts. Where the platform lacks the call the plug-in hands
// out no module like its stand-in, and none of this can be seen.
TEST(MisbehavingPlugins, FailFastCaseFailsFastHere)
{
    if (!GetProcAddress(GetModuleHandleA("kernel32.dll"), "RaiseFailFastException"))
        GTEST_SKIP() << "no RaiseFailFastException here: the module_fails_fast case shows nothing";
    const Case failsFast = {"fails_fast", true, {{kModuleFailsFast, kInput, "g"}}};
    std::string install = MakeInstall("misbehaving_fails_fast");
    DebuggerMark debugger(install + "\\debugger_started.txt");
    ASSERT_TRUE(debugger.swapped) << "the debugger command could not be set";
    CaseRuns runs = RunBadThenStandIns(
        install, [&](bool standIns) { LayOut(install, failsFast, standIns); }, ShortLimits());

    EXPECT_EQ(runs.bad.exitCode, 0u);
    EXPECT_EQ(runs.clean.exitCode, 0u);
    EXPECT_FALSE(debugger.Started()) << "a debugger started for the fail-fast end";
    // 3221227010 is 0xC0000602, STATUS_FAIL_FAST_EXCEPTION: the code the
    // call raises when it is given no exception record.
    EXPECT_NE(runs.bad.problems.find("\r\nplugins\\in_g.dll: its winampGetInModule2 ended the program "
                                "(exit code 3221227010)\r\n"),
              std::string::npos)
        << runs.bad.problems;
    ASSERT_TRUE(runs.clean.reportExists && runs.clean.compatExists);
    EXPECT_EQ(WithoutStamps(runs.bad.report), WithoutStamps(runs.clean.report));
    EXPECT_EQ(WithoutStamps(runs.bad.compat), WithoutStamps(runs.clean.compat));
}

// A plug-in that turns every error box back on (SetErrorMode(0)) and puts
// in its own unhandled-exception filter, then stays loaded, followed by one
// whose winampGetInModule2 crashes: the worker has set its own filter and
// mode back after the first one's test, so the crash ends the worker as any
// other does. Left in place, a filter that passes the crash on would start
// Wine's debugger (which ignores the error mode) and cost its start; on
// Windows the error mode and WER's UI decide whether a box shows, which no
// run here can see. The reports are those of the same install with the
// crashing plug-in replaced by one that hands out no module; no debugger
// starts, and the run takes no longer than one with the crash alone.
TEST(MisbehavingPlugins, OwnFilterAndErrorModeBringNoDebuggerForALaterCrash)
{
    // The same cost as any crash, however the other run's process starts
    // went: well under what a debugger start costs (1 to 2 s).
    const DWORD kSlackMs = 700;
    const BadPlugin kContinues = {"plugin_filter_continues.dll", "plugin_filter_continues.dll",
                                  kEndsTheWorker};
    const BadPlugin kHandles = {"plugin_filter_handles.dll", "plugin_filter_handles.dll",
                                kEndsTheWorker};
    const BadPlugin kHarmless = {kLoads, kLoads, kEndsTheWorker};
    for (const BadPlugin& filter : {kContinues, kHandles}) {
        SCOPED_TRACE(filter.fixture);
        const Case both = {"own_filter", true,
                           {{filter, kInput, "g"}, {kModuleCrashes, kInput, "t"}}};
        const Case crashAlone = {"own_filter", true,
                                 {{kHarmless, kInput, "g"}, {kModuleCrashes, kInput, "t"}}};
        std::string install = MakeInstall("misbehaving_own_filter");
        DebuggerMark debugger(install + "\\debugger_started.txt");
        ASSERT_TRUE(debugger.swapped) << "the debugger command could not be set";
        RunOptions options = ShortLimits();

        LayOut(install, both, false);
        // The filter's plug-in must be met first in both reports.
        std::vector<std::string> order = SearchOrder(install, kInput);
        ASSERT_LT(std::find(order.begin(), order.end(), "in_g.dll"),
                  std::find(order.begin(), order.end(), "in_t.dll"));
        RunResult bad = RunKelvane(install, options);
        EXPECT_FALSE(debugger.Started()) << "the crash reached the plug-in's filter";
        LayOut(install, crashAlone, false);
        RunResult alone = RunKelvane(install, options);
        LayOut(install, both, true);
        RunResult clean = RunKelvane(install, options);

        EXPECT_EQ(bad.exitCode, 0u);
        EXPECT_EQ(alone.exitCode, 0u);
        EXPECT_EQ(clean.exitCode, 0u);
        ASSERT_TRUE(clean.reportExists && clean.compatExists);
        EXPECT_EQ(WithoutStamps(bad.report), WithoutStamps(clean.report));
        EXPECT_EQ(WithoutStamps(bad.compat), WithoutStamps(clean.compat));
        EXPECT_EQ(WithoutStamps(alone.report), WithoutStamps(clean.report));
        EXPECT_LE(bad.elapsedMs, alone.elapsedMs + kSlackMs)
            << "the run with the crash alone took " << alone.elapsedMs << " ms";
    }
}

// A version.dll in the install folder (proxy DLLs of that name are common)
// whose start-up ends the process: the program takes version.dll from the
// system folder, so the host version line and the run are unaffected, and
// the file runs only in its own load test, in the root folder's row, which
// reads as for a same-size stand-in that does not load.
TEST(MisbehavingPlugins, VersionDllInTheInstallFolder)
{
    const Case c = {"version_dll", true, {{kExits3, kRoot, "version"}}};
    std::string install = MakeInstall("misbehaving_version_dll");
    RunOptions options = ShortLimits();
    LayOut(install, c, false);
    CopyFixture("hv_final.exe", install + "\\winamp.exe");
    RunResult bad = RunKelvane(install, options);
    LayOut(install, c, true);
    CopyFixture("hv_final.exe", install + "\\winamp.exe");
    RunResult clean = RunKelvane(install, options);

    EXPECT_EQ(bad.exitCode, 0u);
    EXPECT_EQ(clean.exitCode, 0u);
    ASSERT_TRUE(bad.reportExists && bad.compatExists);
    EXPECT_EQ(bad.report.substr(0, bad.report.find("\r\n")),
              "Generating Winamp plugin file report for Winamp version: 5.57 Build 2707 [final]");
    EXPECT_EQ(WithoutStamps(bad.report), WithoutStamps(clean.report));
    EXPECT_EQ(WithoutStamps(bad.compat), WithoutStamps(clean.compat));

    // Whether a DLL of that name runs its own code here at all: Wine takes
    // its builtin version.dll for any file of that name, wherever it lies,
    // so neither file's start-up runs and both rows read as loaded.
    std::string probe = install + "\\probe";
    MakeDir(probe);
    CopyFixture(kLoads, probe + "\\version.dll");
    SetEnvironmentVariableA("KELVANE_LOAD_ERROR_MODE", NULL);
    HMODULE module = LoadLibraryA((probe + "\\version.dll").c_str());
    bool ranItsOwnCode = GetEnvironmentVariableA("KELVANE_LOAD_ERROR_MODE", NULL, 0) > 0;
    if (module)
        FreeLibrary(module);
    if (!ranItsOwnCode)
        GTEST_SKIP() << "a version.dll in a folder is not loaded from there on this platform "
                        "(Wine takes its builtin): the row's Loading test failed cannot be seen";
    ExpectBadEntryLines(c, bad.report);
}

// The shipped exe waits 30 s for a plug-in test, gives a finished worker
// 5 s to end, runs the reports in a worker, lets no worker end early on
// purpose, puts it in a job and hands it its handles by a list.
TEST(MisbehavingPlugins, ProductSettings)
{
    bool exists = false;
    std::string image = ReadBytes(BinDir() + "\\kelvane.exe", &exists);
    ASSERT_TRUE(exists);
    size_t block = FindSettingsBlock(image);
    ASSERT_NE(block, std::string::npos) << "no single settings block in kelvane.exe";
    EXPECT_EQ(ReadSetting(image, block, 0), 30000u);
    EXPECT_EQ(ReadSetting(image, block, 1), 5000u);
    EXPECT_EQ(ReadSetting(image, block, 2), 0u);
    EXPECT_EQ(ReadSetting(image, block, 3), 0u);
    EXPECT_EQ(ReadSetting(image, block, 4), 0u);
    EXPECT_EQ(ReadSetting(image, block, 5), 0u);
}

// With well-behaved plug-ins a supervised run and a run in the exe's own
// process write the same reports: what the benchmark compares is the same
// work. Without a worker nobody outlives a crash: the switch is really
// taken.
TEST(MisbehavingPlugins, InProcessRun)
{
    const Case c = {"in_process", true, {{kModuleCrashes, kInput, "g"}}};
    std::string install = MakeInstall("misbehaving_in_process");
    LayOut(install, c, true);
    RunOptions options;
    options.inProcess = true;
    RunResult inProcess = RunKelvane(install, options);
    RunResult supervised = RunKelvane(install);
    EXPECT_EQ(inProcess.exitCode, 0u);
    EXPECT_EQ(supervised.exitCode, 0u);
    EXPECT_NE(supervised.report.find("\r\n\r\nTotal: 19 plugins installed"), std::string::npos);
    EXPECT_EQ(WithoutStamps(inProcess.report), WithoutStamps(supervised.report));
    EXPECT_EQ(WithoutStamps(inProcess.compat), WithoutStamps(supervised.compat));

    LayOut(install, c, false);
    EXPECT_NE(RunKelvane(install, options).exitCode, 0u);
}

}  // namespace
