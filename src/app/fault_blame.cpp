// The latest module holding the address is taken: a freed module's range
// may be reused by a later one, and the later one is what held the code
// that last ran there.
#include "app/fault_blame.h"

#include "guard/plugin_guard.h"

namespace {

const GuardModule* ModuleHolding(const GuardBlock* block, DWORD address)
{
    LONG count = block->moduleCount;
    if (count > kMaxGuardModules)
        count = kMaxGuardModules;
    for (LONG i = count - 1; i >= 0; --i) {
        const GuardModule& module = block->modules[i];
        if (address >= module.base && address < module.end)
            return &module;
    }
    return NULL;
}

void SetBlame(GuardSkip* blame, LONG stage, const char* path)
{
    blame->stage = stage;
    lstrcpynA(blame->path, path, kGuardPathCapacity);
}

} // namespace

bool BlameFault(const GuardBlock* block, bool stalled, GuardSkip* blame)
{
    bool testing = block->stage != kStageNone;
    // The crash that ended the worker speaks first; an exception seen in the
    // test under way stands in for it when a plug-in's own filter let the
    // process die another way.
    if (!stalled && (block->crashed || block->faultSeen)) {
        const GuardModule* holder =
            ModuleHolding(block, block->crashed ? block->crashAddress : block->faultAddress);
        if (holder && !(testing && lstrcmpiA(holder->path, block->path) == 0)) {
            SetBlame(blame, kStageLoad, holder->path);
            return true;
        }
    }
    if (!testing)
        return false;
    SetBlame(blame, block->stage, block->path);
    return true;
}

bool AddGuardSkip(GuardBlock* block, const GuardSkip& blame)
{
    if (block->skipCount >= kMaxGuardSkips || HasGuardSkip(block, blame.stage, blame.path))
        return false;
    SetBlame(&block->skips[block->skipCount++], blame.stage, blame.path);
    return true;
}
