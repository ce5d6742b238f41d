// The worker's marks and skips: what a report's test leaves in the block
// for the supervisor, which files it passes over, the range it keeps of a
// loaded module, and the switch that makes a start a worker's.
#include <gtest/gtest.h>

#include <string>

#include "app/worker_process.h"
#include "guard/plugin_guard.h"
#include "support/e2e.h"

namespace {

GuardBlock gBlock;

struct Detached {
    ~Detached() { AttachGuardBlock(NULL); }
};

TEST(PluginGuard, SkipsMatchTheirStageAndIgnoreCase)
{
    Detached detach;
    gBlock.skipCount = 2;
    gBlock.skips[0].stage = kStageLoad;
    lstrcpynA(gBlock.skips[0].path, "C:\\P\\plugins\\in_bad.dll", kGuardPathCapacity);
    gBlock.skips[1].stage = kStageCall;
    gBlock.skips[1].fault.kind = kFaultHung;
    lstrcpynA(gBlock.skips[1].path, "C:\\P\\Plugins\\in_call.dll", kGuardPathCapacity);
    AttachGuardBlock(&gBlock);

    EXPECT_TRUE(IsPluginSkipped(kStageLoad, "C:\\P\\plugins\\in_bad.dll"));
    EXPECT_TRUE(IsPluginSkipped(kStageLoad, "C:\\P\\Plugins\\in_bad.dll"));
    EXPECT_FALSE(IsPluginSkipped(kStageCall, "C:\\P\\Plugins\\in_bad.dll"));
    EXPECT_TRUE(IsPluginSkipped(kStageCall, "C:\\P\\Plugins\\in_call.dll"));
    EXPECT_FALSE(IsPluginSkipped(kStageLoad, "C:\\P\\Plugins\\in_call.dll"));
    EXPECT_FALSE(IsPluginSkipped(kStageLoad, "C:\\P\\plugins\\in_bad.dll.bak"));
    const GuardFault* fault = FindPluginSkipFault(kStageCall, "C:\\P\\Plugins\\in_call.dll");
    ASSERT_NE(fault, (const GuardFault*)NULL);
    EXPECT_EQ(fault->kind, kFaultHung);
    EXPECT_EQ(FindPluginSkipFault(kStageLoad, "C:\\P\\Plugins\\in_call.dll"), (const GuardFault*)NULL);

    AttachGuardBlock(NULL);
    EXPECT_FALSE(IsPluginSkipped(kStageLoad, "C:\\P\\plugins\\in_bad.dll"));
}

TEST(PluginGuard, MarksNameTheTestAndForgetEarlierExceptions)
{
    Detached detach;
    gBlock.heartbeat = 7;
    gBlock.stage = kStageNone;
    gBlock.faultSeen = 1;
    AttachGuardBlock(&gBlock);

    BeginPluginTest(kReportCompatList, kStageCall, "C:\\P\\Plugins\\in_x.dll");
    EXPECT_EQ(gBlock.stage, kStageCall);
    EXPECT_EQ(gBlock.report, kReportCompatList);
    EXPECT_STREQ(gBlock.path, "C:\\P\\Plugins\\in_x.dll");
    EXPECT_EQ(gBlock.faultSeen, 0);
    LONG afterBegin = gBlock.heartbeat;
    EXPECT_NE(afterBegin, 7);

    gBlock.faultSeen = 1;
    EndPluginTest();
    EXPECT_EQ(gBlock.stage, kStageNone);
    EXPECT_EQ(gBlock.faultSeen, 0);
    EXPECT_NE(gBlock.heartbeat, afterBegin);

    gBlock.finished = 0;
    MarkRunFinished(2);
    EXPECT_EQ(gBlock.finished, 1);
    EXPECT_EQ(gBlock.exitCode, 2);
}

// The kept range must cover the whole image as the system mapped it, as
// VirtualQuery sees it region by region.
TEST(PluginGuard, LoadedModuleRangeCoversItsImage)
{
    Detached detach;
    gBlock.moduleCount = 0;
    AttachGuardBlock(&gBlock);
    std::string path = e2e::FixturePath("plugin_ok.dll");
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, (HMODULE)NULL);
    NoteLoadedModule(module, path.c_str());

    DWORD end = (DWORD)(UINT_PTR)module;
    MEMORY_BASIC_INFORMATION region;
    while (VirtualQuery((void*)(UINT_PTR)end, &region, sizeof region) &&
           region.AllocationBase == module)
        end += (DWORD)region.RegionSize;
    FreeLibrary(module);

    ASSERT_EQ(gBlock.moduleCount, 1);
    EXPECT_EQ(gBlock.modules[0].base, (DWORD)(UINT_PTR)module);
    EXPECT_EQ(gBlock.modules[0].end, end);
    EXPECT_EQ(path, gBlock.modules[0].path);
}

struct SwitchCase {
    const char* commandLine;
    bool parsed;
    DWORD handle;
};

const SwitchCase kSwitchCases[] = {
    {"\"C:\\P\\kelvane.exe\" /kelvane-worker:0000012c", true, 0x12c},
    {"kelvane.exe /kelvane-worker:ffffffff", true, 0xffffffff},
    // Anything else a user may type is no worker start.
    {"\"C:\\P\\kelvane.exe\"", false, 0},
    {"", false, 0},
    {"kelvane.exe /kelvane-worker:0000012C", false, 0},
    {"kelvane.exe /kelvane-worker:0000012c more", false, 0},
    {"kelvane.exe /kelvane-worker:0000012c ", false, 0},
    {"kelvane.exe /kelvane-worker:12c", false, 0},
    {"kelvane.exe /kelvane-worker:0000x12c", false, 0},
    {"kelvane.exe -kelvane-worker:0000012c", false, 0},
    {"kelvane.exe/kelvane-worker:0000012c", false, 0},
    {" /kelvane-worker:0000012", false, 0},
};

TEST(WorkerSwitch, OnlyTheExactTailIsAWorkerStart)
{
    for (const SwitchCase& c : kSwitchCases) {
        DWORD handle = 0;
        EXPECT_EQ(ParseWorkerSwitch(c.commandLine, &handle), c.parsed) << c.commandLine;
        if (c.parsed)
            EXPECT_EQ(handle, c.handle) << c.commandLine;
    }
}

// This test exe was started with no switch: it is no worker.
TEST(WorkerSwitch, AnOrdinaryStartOpensNoBlock)
{
    EXPECT_EQ(OpenWorkerBlock(), (GuardBlock*)NULL);
}

}  // namespace
