// Every mark is a few stores into the shared block and one interlocked
// increment that publishes them, so a clean run pays next to nothing for
// being watched. The path goes down before the stage that names it.
#include "guard/plugin_guard.h"

#include "guard/crash_recorder.h"

namespace {
GuardBlock* gGuardBlock;
}

void AttachGuardBlock(GuardBlock* block)
{
    gGuardBlock = block;
}

const GuardSkip* FindGuardSkip(const GuardBlock* block, LONG stage, const char* path)
{
    for (LONG i = 0; i < block->skipCount; ++i) {
        const GuardSkip& skip = block->skips[i];
        if (skip.stage == stage && lstrcmpiA(skip.path, path) == 0)
            return &skip;
    }
    return NULL;
}

bool HasGuardSkip(const GuardBlock* block, LONG stage, const char* path)
{
    return FindGuardSkip(block, stage, path) != NULL;
}

const GuardFault* FindPluginSkipFault(LONG stage, const char* path)
{
    const GuardSkip* skip = gGuardBlock ? FindGuardSkip(gGuardBlock, stage, path) : NULL;
    return skip ? &skip->fault : NULL;
}

bool IsPluginSkipped(LONG stage, const char* path)
{
    return FindPluginSkipFault(stage, path) != NULL;
}

void BeginPluginTest(LONG report, LONG stage, const char* path)
{
    if (!gGuardBlock)
        return;
    lstrcpynA(gGuardBlock->path, path, kGuardPathCapacity);
    gGuardBlock->report = report;
    gGuardBlock->faultSeen = 0;
    InterlockedExchange(&gGuardBlock->stage, stage);
    InterlockedIncrement(&gGuardBlock->heartbeat);
}

void EndPluginTest()
{
    if (!gGuardBlock)
        return;
    gGuardBlock->faultSeen = 0;
    InterlockedExchange(&gGuardBlock->stage, kStageNone);
    InterlockedIncrement(&gGuardBlock->heartbeat);
    // A plug-in may have put its own crash filter in place, and its code is
    // gone once it is freed.
    RestoreCrashRecorder();
}

void NoteLoadedModule(HMODULE module, const char* path)
{
    if (!gGuardBlock || gGuardBlock->moduleCount >= kMaxGuardModules)
        return;
    const BYTE* image = (const BYTE*)module;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)image;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(image + dos->e_lfanew);
    GuardModule& entry = gGuardBlock->modules[gGuardBlock->moduleCount];
    entry.base = (DWORD)(UINT_PTR)image;
    entry.end = entry.base + nt->OptionalHeader.SizeOfImage;
    lstrcpynA(entry.path, path, kGuardPathCapacity);
    InterlockedIncrement(&gGuardBlock->moduleCount);
}

void MarkRunFinished(UINT exitCode)
{
    if (!gGuardBlock)
        return;
    gGuardBlock->exitCode = (LONG)exitCode;
    InterlockedExchange(&gGuardBlock->finished, 1);
}
