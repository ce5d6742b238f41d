// Every mark is a few stores into the shared block and one interlocked
// increment that publishes them, so a clean run pays next to nothing for
// being watched. The path goes down before the stage that names it.
#include "guard/plugin_guard.h"

#include "guard/crash_recorder.h"
#include "guard/run_checkpoint.h"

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

DWORD gCheckpointLengths[kCheckpointFiles];
LONG gCheckpointFlags;

namespace {
LONG gNextTestNumber;
}

const RunCheckpoint* ResumeCheckpoint()
{
    return gGuardBlock && gGuardBlock->resuming ? &gGuardBlock->resumePoint : NULL;
}

void RecordCheckpoint(RunCheckpoint* point)
{
    if (gNextTestNumber == 0 && ResumeCheckpoint())
        gNextTestNumber = ResumeCheckpoint()->testNumber;
    LONG number = gNextTestNumber++;
    point->testNumber = number;
    point->flags = gCheckpointFlags;
    for (int i = 0; i < kCheckpointFiles; ++i)
        point->lengths[i] = gCheckpointLengths[i];
    if (!gGuardBlock)
        return;
    if (number < kMaxCheckpoints) {
        // Field by field as DWORDs: a struct copy of this size would be a
        // call of memcpy, which the exe has no runtime to take from.
        const DWORD* from = (const DWORD*)point;
        volatile DWORD* to = (volatile DWORD*)&gGuardBlock->checkpoints[number];
        for (unsigned i = 0; i < sizeof *point / sizeof(DWORD); ++i)
            to[i] = from[i];
    }
    InterlockedExchange(&gGuardBlock->testNumber, number);
}

DWORD HashPathKey(const char* path)
{
    // FNV-1a over the bytes, ASCII letters folded: the two reports spell
    // the plug-in folder differently, and a file must match its every test.
    DWORD hash = 2166136261u;
    for (; *path; ++path) {
        BYTE c = (BYTE)*path;
        if (c >= 'A' && c <= 'Z')
            c = (BYTE)(c + ('a' - 'A'));
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}
