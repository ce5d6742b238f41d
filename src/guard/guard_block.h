// The memory a supervisor and its worker share. The supervisor writes the
// mark, its own process handle and the skip list before each worker; the
// worker runs the reports and marks here, before each plug-in call it
// makes, which file of which report is under test. Everything from the
// heartbeat on is the worker's, so to the supervisor it is what a plug-in
// may have written: it reads it once, after the worker has ended, into a
// copy it checks (guard/skip_list.h). Both sides are the same exe, so one
// layout serves both; the block lives in a paging-file mapping whose
// handle the worker inherits.
#pragma once
#include <windows.h>

#include "guard/run_checkpoint.h"
#include "guard/skip_list.h"

const DWORD kGuardMagic = 0x3247564Bu; // "KVG2"
const int kMaxGuardModules = 4096;
// Two tests per input plug-in and one per other file: room for installs of
// several thousand plug-ins; past it a fault restarts the run from the start.
const int kMaxCheckpoints = 16384;

// What the test under way does with its file.
const LONG kStageNone = 0;
const LONG kStageLoad = 1; // LoadLibraryA, the module's start-up and its FreeLibrary
const LONG kStageCall = 2; // winampGetInModule2

// Which report runs the test.
const LONG kReportPluginList = 1;
const LONG kReportCompatList = 2;

// Where a loaded module lay, kept after it is freed: a thread it left
// running faults inside this range.
struct GuardModule {
    DWORD base;
    DWORD end;
    char path[kGuardPathCapacity];
};

struct GuardBlock {
    // Written by the supervisor before a worker starts.
    DWORD magic;
    DWORD watcher;  // an inheritable handle of the supervisor's process, or 0
    DWORD watchdog; // nonzero: the worker is in no job, and waits on watcher itself
    GuardSkipList skipList;

    // Written by the worker, from the heartbeat to the end; the supervisor
    // clears them as one before each worker.
    volatile LONG heartbeat; // changes with every mark, the first at the worker's start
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

    // The resume. Written by the supervisor before a worker starts: nonzero
    // resuming asks the worker to go on from resumePoint.
    LONG resuming;
    RunCheckpoint resumePoint;
    // Written by the worker: the number of the test under way (-1 before
    // the first) and the checkpoint of every test by its number.
    volatile LONG testNumber;
    RunCheckpoint checkpoints[kMaxCheckpoints];
};
