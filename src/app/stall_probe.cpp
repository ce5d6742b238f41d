// The loader lock is a critical section; its owner's thread id stands
// after the debug pointer, the lock count and the recursion count.
#include "app/stall_probe.h"

void ReadLoaderLockOwner(HANDLE worker, GuardBlock* block)
{
    const DWORD kOwnerOffset = 12; // RTL_CRITICAL_SECTION::OwningThread
    DWORD owner = 0;
    SIZE_T read = 0;
    block->loaderLockRead =
        ReadProcessMemory(worker, (LPCVOID)(UINT_PTR)(block->loaderLock + kOwnerOffset), &owner,
                          sizeof owner, &read) &&
        read == sizeof owner;
    block->loaderLockOwner = owner;
}
