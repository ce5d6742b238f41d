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

// Where a crash was: the module's file name and the offset into it, or the
// bare address when no module of the log held it.
void NoteCrashPlace(GuardFault* fault, const GuardModule* holder, DWORD address)
{
    fault->offset = address;
    fault->module[0] = '\0';
    if (!holder)
        return;
    fault->offset = address - holder->base;
    const char* name = holder->path;
    for (const char* at = holder->path; *at; ++at) {
        if (*at == '\\')
            name = at + 1;
    }
    lstrcpynA(fault->module, name, sizeof fault->module);
}

} // namespace

bool BlameFault(const GuardBlock* block, bool stalled, DWORD code, GuardSkip* blame)
{
    bool testing = block->stage != kStageNone;
    GuardFault* fault = &blame->fault;
    fault->kind = stalled ? kFaultHung : kFaultEndedProcess;
    fault->byLeftThread = 0;
    fault->code = code;
    fault->offset = 0;
    fault->module[0] = '\0';
    // The crash that ended the worker speaks first; an exception seen in the
    // test under way stands in for it when a plug-in's own filter let the
    // process die another way.
    if (!stalled && (block->crashed || block->faultSeen)) {
        DWORD address = block->crashed ? block->crashAddress : block->faultAddress;
        const GuardModule* holder = ModuleHolding(block, address);
        fault->kind = kFaultCrashed;
        NoteCrashPlace(fault, holder, address);
        if (holder && !(testing && lstrcmpiA(holder->path, block->path) == 0)) {
            fault->byLeftThread = 1;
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
    block->skips[block->skipCount++] = blame;
    return true;
}
