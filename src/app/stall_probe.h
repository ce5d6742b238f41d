// What the supervisor reads of a stalled worker before ending it: which
// thread holds its loader lock, a thread of an earlier test that every
// later load then waits for.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

// Reads the owner of the loader lock whose address the worker left in
// block, from the worker's own memory, into block->loaderLockOwner; sets
// block->loaderLockRead when the read succeeded. The address is the
// worker's word: at worst the read fails.
void ReadLoaderLockOwner(HANDLE worker, GuardBlock* block);
