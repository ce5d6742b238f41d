// Every mark is a few stores into the shared block and one interlocked
// increment that publishes them, so a clean run pays next to nothing for
// being watched. The path goes down before the stage that names it, in the
// skip list's spelling, so that the supervisor compares what it is handed
// byte for byte.
#include "guard/plugin_guard.h"

#include "guard/crash_recorder.h"
#include "guard/module_log.h"
#include "guard/run_checkpoint.h"

namespace {
GuardBlock* gGuardBlock;
// The skip list as the block held it at the start, before any plug-in ran.
GuardSkipList gGuardSkips;
// Where this worker goes on from, as the supervisor handed it over.
LONG gResuming;
RunCheckpoint gResumePoint;
}

void AttachGuardBlock(GuardBlock* block)
{
    gGuardBlock = block;
    // The supervisor's word, taken before any plug-in can write the block.
    if (block) {
        CopyGuardSkips(&gGuardSkips, &block->skipList);
        gResuming = block->resuming;
        CopyGuardBytes(&gResumePoint, &block->resumePoint, sizeof gResumePoint);
    }
}

const GuardFault* FindPluginSkipFault(LONG stage, const char* path)
{
    if (!gGuardBlock)
        return NULL;
    char spelled[kGuardPathCapacity];
    SpellGuardPath(spelled, path);
    const GuardSkip* skip = FindGuardSkip(&gGuardSkips, stage, spelled);
    return skip ? &skip->fault : NULL;
}

bool IsPluginSkipped(LONG stage, const char* path)
{
    return FindPluginSkipFault(stage, path) != NULL;
}

void MarkWorkerStarted()
{
    InterlockedIncrement(&gGuardBlock->heartbeat);
}

void BeginPluginTest(LONG report, LONG stage, const char* path)
{
    if (!gGuardBlock)
        return;
    SpellGuardPath(gGuardBlock->path, path);
    gGuardBlock->report = report;
    gGuardBlock->faultSeen = 0;
    InterlockedExchange(&gGuardBlock->stage, stage);
    InterlockedIncrement(&gGuardBlock->heartbeat);
}

void EndPluginTest()
{
    if (!gGuardBlock)
        return;
    NoteModules(true);
    gGuardBlock->faultSeen = 0;
    InterlockedExchange(&gGuardBlock->stage, kStageNone);
    InterlockedIncrement(&gGuardBlock->heartbeat);
    // A plug-in may have put its own crash filter in place, and its code is
    // gone once it is freed.
    RestoreCrashRecorder();
}

void NoteLoadedModule(HMODULE module, const char* path)
{
    // The walk finds the module with every import it brought in.
    (void)module;
    (void)path;
    NoteModules(false);
}

void MarkRunFinished(UINT exitCode)
{
    if (!gGuardBlock)
        return;
    gGuardBlock->exitCode = (LONG)exitCode;
    InterlockedExchange(&gGuardBlock->finished, 1);
}

DWORD gCheckpointLengths[kCheckpointFiles];
LONG gCheckpointFlags;

namespace {
// The number of the last test begun: tests count from 1, 0 is none yet.
LONG gLastTestNumber;
bool gNumbered;
}

const RunCheckpoint* ResumeCheckpoint()
{
    return gGuardBlock && gResuming ? &gResumePoint : NULL;
}

void RecordCheckpoint(RunCheckpoint* point, const char* path)
{
    point->pathHash = HashPathKey(path);
    // A resumed worker numbers on from its checkpoint.
    if (!gNumbered && ResumeCheckpoint())
        gLastTestNumber = ResumeCheckpoint()->testNumber - 1;
    gNumbered = true;
    LONG number = ++gLastTestNumber;
    point->testNumber = number;
    point->flags = gCheckpointFlags;
    for (int i = 0; i < kCheckpointFiles; ++i)
        point->lengths[i] = gCheckpointLengths[i];
    if (!gGuardBlock)
        return;
    if (number < kMaxCheckpoints)
        CopyGuardBytes(&gGuardBlock->checkpoints[number], point, sizeof *point);
    InterlockedExchange(&gGuardBlock->testNumber, number);
}

DWORD HashPathKey(const char* path)
{
    // FNV-1a over the path in the skip list's spelling: the two reports
    // spell the plug-in folder differently, and a file must match its every
    // test.
    char spelled[kGuardPathCapacity];
    SpellGuardPath(spelled, path);
    DWORD hash = 2166136261u;
    for (const char* c = spelled; *c; ++c)
        hash = (hash ^ (BYTE)*c) * 16777619u;
    return hash;
}
