// Plug-ins whose threads outlive their test and act inside a later
// plug-in's load: the fault is laid on the plug-in the thread came from,
// never on the one being loaded. Whatever such a thread does, both reports
// come out byte for byte as they do with only the culprit replaced by a
// file that fails to load: the culprit reads "Loading test failed" and the
// compatibility list passes over it, every other plug-in reads as it would
// alone, and the run ends with exit code 0.
//
// The loader-lock case (HoldsTheLoaderLock) stands on the stall's
// probation: the supervisor passes over the suspect, the earlier test whose
// thread holds the lock, so that it costs about one time limit, not one per
// later plug-in. Every case here passes with the supervisor as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/expected_texts.h"
#include "support/install_layout.h"

using namespace e2e;

namespace {

const char* const kGoodStems[] = {"a", "n", "z"};
const char* const kGoodInputs[] = {"input_alpha.dll", "input_beta.dll", "input_unicode.dll"};

struct Case {
    const char* install;
    const char* culprit;   // fixture
    Folder folder;         // where it lies, as "g"
    const char* helper;    // a DLL it brings in from the install folder, or NULL
    const char* goodOther; // the good plug-in of the folders other than plugins\in_*
    int faults;            // how many workers it costs
    bool stalls;           // it costs a time limit too
    const char* bystander = NULL; // a plug-in in both runs, as plugins\in_g.dll
};

const Case kCases[] = {
    // Pinned; its thread calls ExitProcess(0) inside the next load.
    {"left_exits", "plugin_left_exits.dll", kVisualisation, NULL, kLoads, 1, false},
    // Pinned; its thread writes through a null pointer inside the next load.
    {"left_null_write", "plugin_left_null_write.dll", kGeneral, NULL, kLoads, 1, false},
    // Not pinned, but its helper (kvcrash.kvx, found by no search) is; the
    // helper's thread crashes inside the next load.
    {"imports_crasher", "plugin_imports_crasher.dll", kDsp, "kvcrash.kvx", kLoads, 1, false},
    // Its thread takes the loader lock inside the next load and keeps it:
    // every later load waits. A time limit, then one more worker.
    {"holds_loader_lock", "plugin_left_holds_lock.dll", kInput, NULL, kLoads, 1, true},
    // Fixed base, no relocations: it is freed and the next plug-in, linked
    // at the same base, loads where it was; its thread (started in a pinned
    // helper) then runs into that plug-in's code and faults there.
    {"range_reused", "plugin_fixed_base_left.dll", kGeneral, "kvcall.kvx",
     "plugin_fixed_base_good.dll", 1, false},
    // The culprit ends the process in its DllMain; inside the same load an
    // earlier, pinned plug-in's thread raises and handles an exception in
    // its own code. That exception is no fault of the bystander's.
    {"handled_elsewhere", "plugin_exits_0.dll", kOutput, NULL, kLoads, 1, false,
     "plugin_left_handled_fault.dll"},
};

void LayOut(const std::string& install, const Case& c, bool standIn)
{
    CopyFixture("host_plain.exe", install + "\\winamp.exe");
    if (c.helper)
        CopyFixture(c.helper, install + "\\" + c.helper);
    for (const Folder& folder : kAllFolders) {
        if (*folder.path)
            MakeDir(install + "\\" + folder.path);
        for (int i = 0; i < 3; ++i) {
            const char* fixture = std::string(folder.prefix) == "in_" ? kGoodInputs[i] : c.goodOther;
            CopyFixture(fixture, PathIn(install, folder, FileName(folder, kGoodStems[i])));
        }
    }
    CopyFixture(standIn ? kFailsToLoad : c.culprit, PathIn(install, c.folder, FileName(c.folder, "g")),
                kPluginSize);
    if (c.bystander)
        CopyFixture(c.bystander, PathIn(install, kInput, FileName(kInput, "g")), kPluginSize);
}

// The culprit's line, and that it is not the last load of the listing: a
// later load is what sets its thread off.
void ExpectCulpritLine(const Case& c, const std::string& report)
{
    std::string name = FileName(c.folder, "g");
    std::string line = name + (name.size() < 8 ? "\t\t" : "\t") + "(8 kb)\tLoading test failed\r\n";
    size_t at = report.find("\n" + line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_NE(report.find("\t(", at + line.size()), std::string::npos) << "no load after it";
}

TEST(LeftThreads, LaidOnThePlugInTheyCameFrom)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.install);
        std::string install = MakeInstall(std::string("left_") + c.install);
        RunOptions options = ShortLimits();
        // The loader-lock case may cost two time limits at most, whatever
        // the number of plug-ins after the culprit.
        DWORD allowance = c.faults * kFaultSlackMs + (c.stalls ? 2 * kTimeLimitMs : 0);
        options.waitMs = 30000 + 2 * allowance;

        CaseRuns runs = RunBadThenStandIns(
            install, [&](bool standIn) { LayOut(install, c, standIn); }, options);
        const RunResult& bad = runs.bad;
        const RunResult& clean = runs.clean;

        EXPECT_EQ(clean.exitCode, 0u);
        EXPECT_EQ(bad.exitCode, 0u);
        ASSERT_TRUE(clean.reportExists && clean.compatExists);
        ExpectCulpritLine(c, clean.report);
        EXPECT_NE(clean.compat.find("in_a.dll"), std::string::npos);
        EXPECT_EQ(WithoutStamps(bad.report), WithoutStamps(clean.report));
        EXPECT_EQ(WithoutStamps(bad.compat), WithoutStamps(clean.compat));
        EXPECT_LE(bad.elapsedMs, clean.elapsedMs + allowance)
            << "the clean run took " << clean.elapsedMs << " ms";
    }
}

// A thread that loads and frees a DLL in a loop for the rest of the run:
// modules come and go during every look at the process's modules, and the
// look must neither crash nor blame anybody, since nothing faults. Both
// reports read as they do with the churner replaced by a plug-in that
// loads.
TEST(LeftThreads, ModulesComingAndGoingDuringEveryLook)
{
    const Case c = {"churns", "plugin_left_churns.dll", kGeneral, "kvquiet.kvx", kLoads, 1, false};
    std::string install = MakeInstall("left_churns");
    // The stand-in here is a plug-in that loads, in the churner's place.
    auto layOut = [&](bool standIn) {
        Case laid = c;
        laid.culprit = standIn ? kLoads : c.culprit;
        LayOut(install, laid, false);
    };
    CaseRuns runs = RunBadThenStandIns(install, layOut, ShortLimits());
    const RunResult& churned = runs.bad;
    const RunResult& clean = runs.clean;
    EXPECT_EQ(churned.exitCode, 0u);
    EXPECT_EQ(clean.exitCode, 0u);
    ASSERT_TRUE(clean.reportExists && clean.compatExists);
    EXPECT_NE(clean.report.find("\ngen_g.dll\t(8 kb)\r\n"), std::string::npos) << clean.report;
    EXPECT_EQ(WithoutStamps(churned.report), WithoutStamps(clean.report));
    EXPECT_EQ(WithoutStamps(churned.compat), WithoutStamps(clean.compat));
    // The problems file past its title line, which holds the stamp.
    EXPECT_EQ(churned.problems.substr(churned.problems.find('\n')),
              clean.problems.substr(clean.problems.find('\n')));
}

}  // namespace
