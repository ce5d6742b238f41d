// The memory a supervisor and its worker share. The worker runs the reports
// and marks here, before each plug-in call it makes, which file of which
// report is under test; the supervisor reads the marks when the worker dies
// or stalls, and hands the next worker the files it must not touch again.
// Both sides are the same exe, so one layout serves both; the block lives in
// a paging-file mapping whose handle the worker inherits.
#pragma once
#include <windows.h>

#include "guard/skip_list.h"

const DWORD kGuardMagic = 0x3147564Bu; // "KVG1"
const int kGuardPathCapacity = 520;   // the longest load path a report forms
const int kMaxGuardSkips = 256;
const int kMaxGuardModules = 4096;

// What the test under way does with its file.
const LONG kStageNone = 0;
const LONG kStageLoad = 1; // LoadLibraryA, the module's start-up and its FreeLibrary
const LONG kStageCall = 2; // winampGetInModule2

// Which report runs the test.
const LONG kReportPluginList = 1;
const LONG kReportCompatList = 2;

// A file the worker must not load (kStageLoad) or whose winampGetInModule2
// it must not call (kStageCall). Paths compare without regard to case: the
// two reports spell the plug-in folder differently.
struct GuardSkip {
    LONG stage;
    GuardFault fault;
    char path[kGuardPathCapacity];
};

// Where a loaded module lay, kept after it is freed: a thread it left
// running faults inside this range.
struct GuardModule {
    DWORD base;
    DWORD end;
    char path[kGuardPathCapacity];
};

struct GuardBlock {
    DWORD magic;

    // Written by the supervisor before a worker starts.
    LONG skipCount;
    GuardSkip skips[kMaxGuardSkips];

    // Written by the worker, from the heartbeat to the module log; the
    // supervisor clears them as one before each worker.
    volatile LONG heartbeat; // changes with every mark
    volatile LONG stage;
    volatile LONG report;
    char path[kGuardPathCapacity];
    volatile LONG finished;
    volatile LONG exitCode;
    volatile LONG faultSeen; // an error exception since the last mark
    volatile DWORD faultAddress;
    // The crash that nothing handled, noted as the worker ends itself. The
    // marks never clear it: the main thread may still pass one before the
    // process is gone.
    volatile LONG crashed;
    volatile DWORD crashAddress;
    volatile LONG moduleCount;
    GuardModule modules[kMaxGuardModules];
};
