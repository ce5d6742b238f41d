// The checks are made on the copy alone, after the worker has ended, so
// that nothing can change a field between its check and its use; the copy
// is taken with plain loops, as the exe has no memcpy.
#include "guard/skip_list.h"

#include "guard/guard_block.h"

// Kept a call of its own: inlined at its calls it comes out larger.
__attribute__((noinline))
LONG ClampGuardCount(LONG count, LONG most)
{
    return count < 0 ? 0 : count > most ? most : count;
}

void CopyGuardBytes(void* to, const void* from, DWORD size)
{
    BYTE* out = (BYTE*)to;
    const volatile BYTE* in = (const volatile BYTE*)from;
    for (DWORD i = 0; i < size; ++i)
        out[i] = in[i];
}

namespace {

bool IsTerminated(const char* path)
{
    for (int i = 0; i < kGuardPathCapacity; ++i) {
        if (!path[i])
            return true;
    }
    return false;
}

LONG AsFlag(LONG value)
{
    return value != 0;
}

} // namespace

void SpellGuardPath(char* spelled, const char* path)
{
    // A trail byte of a double-byte character may have a letter's code.
    bool trail = false;
    int i = 0;
    for (; i < kGuardPathCapacity - 1 && path[i]; ++i) {
        char c = path[i];
        if (!trail && c >= 'A' && c <= 'Z')
            c = (char)(c + ('a' - 'A'));
        spelled[i] = c;
        trail = !trail && IsDBCSLeadByte((BYTE)c);
    }
    spelled[i] = '\0';
}

bool IsSameGuardPath(const char* a, const char* b)
{
    for (int i = 0; i < kGuardPathCapacity; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

const GuardSkip* FindGuardSkip(const GuardSkipList* list, LONG stage, const char* spelled)
{
    LONG count = ClampGuardCount(list->count, kMaxGuardSkips);
    for (LONG i = 0; i < count; ++i) {
        const GuardSkip& skip = list->skips[i];
        if (skip.stage == stage && IsSameGuardPath(skip.path, spelled))
            return &skip;
    }
    return NULL;
}

bool AddGuardSkip(GuardSkipList* list, const GuardSkip& blame)
{
    LONG count = ClampGuardCount(list->count, kMaxGuardSkips);
    if (count >= kMaxGuardSkips || FindGuardSkip(list, blame.stage, blame.path))
        return false;
    CopyGuardBytes(&list->skips[count], &blame, sizeof blame);
    list->count = count + 1;
    return true;
}

void CopyGuardSkips(GuardSkipList* to, const GuardSkipList* from)
{
    LONG count = ClampGuardCount(from->count, kMaxGuardSkips);
    CopyGuardBytes(to->skips, from->skips, count * sizeof(GuardSkip));
    to->count = count;
}

void ReadWorkerMarks(GuardBlock* copy, const GuardBlock* block)
{
    const BYTE* marks = (const BYTE*)&block->heartbeat;
    CopyGuardBytes((void*)&copy->heartbeat, marks, (const BYTE*)(block + 1) - marks);
}

void CheckWorkerMarks(GuardBlock* copy)
{
    copy->skipList.count = 0;
    bool known = (copy->stage == kStageLoad || copy->stage == kStageCall) &&
                 (copy->report == kReportPluginList || copy->report == kReportCompatList) &&
                 IsTerminated(copy->path);
    if (!known) {
        copy->stage = kStageNone;
        copy->path[0] = '\0';
    }
    copy->finished = copy->finished == 1 && (DWORD)copy->exitCode <= 2;
    copy->faultSeen = AsFlag(copy->faultSeen);
    copy->crashed = AsFlag(copy->crashed);
    LONG count = ClampGuardCount(copy->moduleCount, kMaxGuardModules);
    copy->moduleCount = count;
    for (LONG i = 0; i < count; ++i) {
        GuardModule& module = copy->modules[i];
        if (!IsTerminated(module.path)) {
            module.base = module.end = 0;
            module.path[0] = '\0';
        }
    }
}

bool HasWorkerMarks(const GuardBlock* copy)
{
    const BYTE* marks = (const BYTE*)&copy->heartbeat;
    for (const BYTE* at = marks; at < (const BYTE*)copy->modules; ++at) {
        if (*at)
            return true;
    }
    return copy->moduleCount != 0;
}
