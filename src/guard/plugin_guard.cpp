// Every mark is a few stores into the shared block and one interlocked
// increment that publishes them, so a clean run pays next to nothing for
// being watched. The path goes down before the stage that names it.
#include "guard/plugin_guard.h"

#include "guard/crash_recorder.h"
#include "guard/module_log.h"

namespace {
GuardBlock* gGuardBlock;
}

void AttachGuardBlock(GuardBlock* block)
{
    gGuardBlock = block;
}

bool HasGuardSkip(const GuardBlock* block, LONG stage, const char* path)
{
    for (LONG i = 0; i < block->skipCount; ++i) {
        const GuardSkip& skip = block->skips[i];
        if (skip.stage == stage && lstrcmpiA(skip.path, path) == 0)
            return true;
    }
    return false;
}

bool IsPluginSkipped(LONG stage, const char* path)
{
    return gGuardBlock && HasGuardSkip(gGuardBlock, stage, path);
}

void BeginPluginTest(LONG report, LONG stage, const char* path)
{
    if (!gGuardBlock)
        return;
    lstrcpynA(gGuardBlock->path, path, kGuardPathCapacity);
    gGuardBlock->report = report;
    gGuardBlock->faultSeen = 0;
    // A new file's test takes the next number; a change of stage keeps it.
    if (gGuardBlock->stage == kStageNone)
        InterlockedIncrement(&gGuardBlock->testNumber);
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
