// Starting the worker, and a worker knowing itself for one. The role rides
// on a private switch of the command line that names the inherited handle
// of the shared block and a number only this supervisor chose; anything
// else a user may type is never read, and the start is an ordinary one.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

// Starts this exe again as the worker of block, whose mapping handle must
// be inheritable. Returns the worker's process handle, or NULL when it
// cannot be started.
HANDLE StartWorker(HANDLE mapping, const GuardBlock* block);

// The shared block when this process was started as a worker, else NULL.
GuardBlock* OpenWorkerBlock();

// The switch in commandLine: the handle and the number behind it. Pure, so
// that every malformed command line can be tried.
bool ParseWorkerSwitch(const char* commandLine, DWORD* handle, DWORD* nonce);
