// Starting the worker, and a worker knowing itself for one. The role rides
// on a private switch at the end of the command line that names the
// inherited handle of the shared block; a start is a worker's only when that
// handle maps a block this program laid out. Anything else a user may type
// is never read, and the start is an ordinary one.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

// Starts this exe again as the worker of the block that mapping holds; the
// handle must be inheritable. Returns the worker's process handle, or NULL
// when it cannot be started.
HANDLE StartWorker(HANDLE mapping);

// The shared block when this process was started as a worker, else NULL.
GuardBlock* OpenWorkerBlock();

// The handle the switch at the end of commandLine names. Pure, so that
// every malformed command line can be tried.
bool ParseWorkerSwitch(const char* commandLine, DWORD* handle);
