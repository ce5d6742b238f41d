// What a dead or stalled worker is blamed for, case by case over the marks
// it can leave: the test under way, an exception address inside or outside
// the modules it loaded, and the skip list that must never take the same
// file twice.
#include <gtest/gtest.h>

#include <string>

#include "app/fault_blame.h"

namespace {

GuardBlock gBlock; // large: the module log has thousands of entries

const char kUnderTest[] = "C:\\Player\\plugins\\in_test.dll";
const char kFreed[] = "C:\\Player\\plugins\\gen_freed.dll";
const char kReused[] = "C:\\Player\\plugins\\gen_reused.dll";

void AddModule(DWORD base, DWORD end, const char* path)
{
    GuardModule& module = gBlock.modules[gBlock.moduleCount++];
    module.base = base;
    module.end = end;
    lstrcpynA(module.path, path, kGuardPathCapacity);
}

// The log of every case: gen_freed was loaded and freed at 0x10000000,
// gen_reused came later at the same base but ends sooner, and the module
// under test lies at 0x20000000.
void SetUpModules()
{
    gBlock.moduleCount = 0;
    AddModule(0x10000000, 0x10008000, kFreed);
    AddModule(0x10000000, 0x10004000, kReused);
    AddModule(0x20000000, 0x20006000, kUnderTest);
}

struct BlameCase {
    const char* name;
    LONG stage;           // of the test under way
    bool stalled;
    bool faultSeen;
    DWORD faultAddress;
    bool blamed;
    LONG blamedStage;
    const char* blamedPath;
    DWORD crashAddress;   // of the crash nothing handled; 0: none was noted
};

const BlameCase kBlameCases[] = {
    {"death in a load, no exception (ExitProcess in DllMain)", kStageLoad, false, false, 0,
     true, kStageLoad, kUnderTest},
    {"crash in the module under test during its call", kStageCall, false, true, 0x20001234,
     true, kStageCall, kUnderTest},
    {"crash in the module under test during its load", kStageLoad, false, true, 0x20000000,
     true, kStageLoad, kUnderTest},
    {"crash in a freed module's old range during another test", kStageLoad, false, true,
     0x10006000, true, kStageLoad, kFreed},
    {"crash in a reused range blames the later module", kStageCall, false, true, 0x10001000,
     true, kStageLoad, kReused},
    {"crash in a freed module between tests", kStageNone, false, true, 0x10007FFF, true,
     kStageLoad, kFreed},
    {"crash outside every module during a test", kStageCall, false, true, 0x7C800000, true,
     kStageCall, kUnderTest},
    {"the end of a range is outside it", kStageNone, false, true, 0x10008000, false, 0, ""},
    {"crash outside every module between tests", kStageNone, false, true, 0x7C800000, false, 0,
     ""},
    {"death between tests without an exception", kStageNone, false, false, 0, false, 0, ""},
    {"a stall blames the test under way, whatever was raised", kStageLoad, true, true,
     0x10006000, true, kStageLoad, kUnderTest},
    {"a stall between tests blames nothing", kStageNone, true, false, 0, false, 0, ""},
    // The main thread may pass a mark, which forgets the vectored note,
    // while the crashing thread ends the process.
    {"a crash note outlives the marks of a later test", kStageLoad, false, false, 0, true,
     kStageLoad, kFreed, 0x10006000},
    {"a crash note speaks before an exception seen in the test", kStageLoad, false, true,
     0x20001000, true, kStageLoad, kFreed, 0x10006000},
    {"a crash outside every module blames the test under way", kStageCall, false, false, 0,
     true, kStageCall, kUnderTest, 0x7C800000},
};

TEST(FaultBlame, EachKindOfFault)
{
    SetUpModules();
    for (const BlameCase& c : kBlameCases) {
        gBlock.stage = c.stage;
        lstrcpynA(gBlock.path, c.stage == kStageNone ? "" : kUnderTest, kGuardPathCapacity);
        gBlock.faultSeen = c.faultSeen;
        gBlock.faultAddress = c.faultAddress;
        gBlock.crashed = c.crashAddress != 0;
        gBlock.crashAddress = c.crashAddress;
        GuardSkip blame = {};
        bool blamed = BlameFault(&gBlock, c.stalled, c.stalled ? 30000 : 0xC0000005, &blame);
        EXPECT_EQ(blamed, c.blamed) << c.name;
        if (blamed && c.blamed) {
            EXPECT_EQ(blame.stage, c.blamedStage) << c.name;
            EXPECT_STREQ(blame.path, c.blamedPath) << c.name;
        }
    }
}

// What the skip entry keeps of the fault: the kind the watcher saw, its
// code, and for a crash the module and offset it was at.
struct FaultCase {
    const char* name;
    LONG stage;
    bool stalled;
    DWORD code;
    DWORD crashAddress; // 0: no crash noted
    LONG kind;
    LONG byLeftThread;
    DWORD offset;
    const char* module;
};

const FaultCase kFaultCases[] = {
    {"a stall keeps the time limit", kStageLoad, true, 30000, 0, kFaultHung, 0, 0, ""},
    {"an ExitProcess keeps its exit code", kStageLoad, false, 3, 0, kFaultEndedProcess, 0, 0,
     ""},
    {"a crash in the module under test", kStageCall, false, 0xC0000005, 0x20001234,
     kFaultCrashed, 0, 0x1234, "in_test.dll"},
    {"a crash of a thread left behind", kStageLoad, false, 0xC0000005, 0x10006000,
     kFaultCrashed, 1, 0x6000, "gen_freed.dll"},
    {"a crash outside every module keeps the address", kStageCall, false, 0xC00000FD,
     0x7C800000, kFaultCrashed, 0, 0x7C800000, ""},
};

TEST(FaultBlame, TheSkipEntryKeepsWhatTheWatcherSaw)
{
    SetUpModules();
    for (const FaultCase& c : kFaultCases) {
        gBlock.stage = c.stage;
        lstrcpynA(gBlock.path, kUnderTest, kGuardPathCapacity);
        gBlock.faultSeen = 0;
        gBlock.crashed = c.crashAddress != 0;
        gBlock.crashAddress = c.crashAddress;
        GuardSkip blame = {};
        ASSERT_TRUE(BlameFault(&gBlock, c.stalled, c.code, &blame)) << c.name;
        EXPECT_EQ(blame.fault.kind, c.kind) << c.name;
        EXPECT_EQ(blame.fault.code, c.code) << c.name;
        EXPECT_EQ(blame.fault.byLeftThread, c.byLeftThread) << c.name;
        EXPECT_EQ(blame.fault.offset, c.offset) << c.name;
        EXPECT_STREQ(blame.fault.module, c.module) << c.name;
    }
}

TEST(FaultBlame, ALogCountBeyondItsEntriesIsReadNoFurther)
{
    SetUpModules();
    gBlock.moduleCount = kMaxGuardModules + 100;
    gBlock.modules[kMaxGuardModules - 1].base = 0x30000000;
    gBlock.modules[kMaxGuardModules - 1].end = 0x30001000;
    lstrcpynA(gBlock.modules[kMaxGuardModules - 1].path, kReused, kGuardPathCapacity);
    gBlock.stage = kStageNone;
    gBlock.crashed = 0;
    gBlock.faultSeen = 1;
    gBlock.faultAddress = 0x30000800;
    GuardSkip blame = {};
    ASSERT_TRUE(BlameFault(&gBlock, false, 0xC0000005, &blame));
    EXPECT_STREQ(blame.path, kReused);
}

GuardSkip Skip(LONG stage, const char* path)
{
    GuardSkip skip = {};
    skip.stage = stage;
    lstrcpynA(skip.path, path, kGuardPathCapacity);
    return skip;
}

TEST(FaultBlame, TheSkipListTakesEachFileAndStageOnce)
{
    gBlock.skipCount = 0;
    EXPECT_TRUE(AddGuardSkip(&gBlock, Skip(kStageLoad, "C:\\P\\plugins\\in_a.dll")));
    // The same file in the other report's spelling: a second fault there
    // means the skip did not help.
    EXPECT_FALSE(AddGuardSkip(&gBlock, Skip(kStageLoad, "C:\\P\\Plugins\\IN_A.DLL")));
    EXPECT_TRUE(AddGuardSkip(&gBlock, Skip(kStageCall, "C:\\P\\Plugins\\in_a.dll")));
    EXPECT_FALSE(AddGuardSkip(&gBlock, Skip(kStageCall, "C:\\P\\Plugins\\in_a.dll")));
    ASSERT_EQ(gBlock.skipCount, 2);
    EXPECT_STREQ(gBlock.skips[1].path, "C:\\P\\Plugins\\in_a.dll");
    EXPECT_EQ(gBlock.skips[1].stage, kStageCall);
}

TEST(FaultBlame, AFullSkipListEndsTheRun)
{
    gBlock.skipCount = 0;
    for (int i = 0; i < kMaxGuardSkips; ++i) {
        std::string path = "C:\\P\\plugins\\in_" + std::to_string(i) + ".dll";
        ASSERT_TRUE(AddGuardSkip(&gBlock, Skip(kStageLoad, path.c_str()))) << i;
    }
    EXPECT_FALSE(AddGuardSkip(&gBlock, Skip(kStageLoad, "C:\\P\\plugins\\in_last.dll")));
    EXPECT_EQ(gBlock.skipCount, kMaxGuardSkips);
}

}  // namespace
