// What the watcher saw a file do, as the supervisor keeps it with the
// file's skip entry. (The same record as the skip list's; whichever header
// holds the skip list holds it once the two meet.)
#pragma once
#include <windows.h>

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
