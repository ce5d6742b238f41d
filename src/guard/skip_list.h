// The files a worker must pass over, and what the watcher saw each one do.
// The supervisor keeps the list and hands it to every worker it starts.
#pragma once
#include <windows.h>

// What the watcher saw a file do; kept by the supervisor with the file's skip entry and copied
// to every later worker with the skip list.
const LONG kFaultNone = 0;
const LONG kFaultCrashed = 1;       // code: the exception code; module, offset: where it was
const LONG kFaultHung = 2;          // code: the time limit in milliseconds
const LONG kFaultEndedProcess = 3;  // code: the exit code the process ended with
struct GuardFault {
    LONG kind;
    LONG byLeftThread;  // nonzero: a thread this file left running did it, during a later test
    DWORD code;
    DWORD offset;       // crash address minus the base of the module that held it
    char module[64];    // file name (no folder) of that module; "" when no module held it
};
// The fault kept with the skip entry for (stage, path), or NULL when the file is not skipped
// in that stage. Same path spelling as IsPluginSkipped.
const GuardFault* FindPluginSkipFault(LONG stage, const char* path);
