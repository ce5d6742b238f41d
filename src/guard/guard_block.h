// The memory a supervisor and its worker share. The worker runs the reports
// and marks here, before each plug-in call it makes, which file of which
// report is under test; the supervisor reads the marks when the worker dies
// or stalls, and hands the next worker the files it must not touch again.
// Both sides are the same exe, so one layout serves both; the block lives in
// a paging-file mapping whose handle the worker inherits.
#pragma once
#include <windows.h>

const DWORD kGuardMagic = 0x3147564Bu; // "KVG1"
const int kGuardPathCapacity = 520;   // the longest load path a report forms
const int kMaxGuardSkips = 256;
const int kMaxGuardModules = 4096;
const int kMaxGuardThreads = 256;
const int kGuardModuleNameCapacity = 64;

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
    char path[kGuardPathCapacity];
};

// Where a loaded module lay, kept after it is freed: a thread it left
// running faults inside this range.
struct GuardModule {
    DWORD base;
    DWORD end;
    char path[kGuardPathCapacity];
};

// A thread that the worker did not start, as its attach found it: the
// test under way then (number, stage, path), and where it began.
struct GuardThread {
    DWORD threadId;
    LONG testNumber;
    LONG stage;
    DWORD startAddress;
    volatile LONG detached;
    char path[kGuardPathCapacity];
};

// When a module of the log was there: it was first seen in test
// ownerTest, which brought it in (the modules the worker began with have
// no owner: their modules[] path is ""), and last seen in lastTest
// (kSpanOpen: still there at the last look).
const LONG kSpanOpen = 0x7FFFFFFF;
struct GuardModuleSpan {
    LONG ownerTest;
    LONG ownerStage;
    LONG lastTest;
    char name[kGuardModuleNameCapacity]; // file name, no folder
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

    // ---- Who did it: threads, test numbers and module spans. ----
    // Everything below is the worker's word and hostile to the supervisor:
    // every count is clamped to its array and every name is cut at its
    // capacity before it is read.
    //
    // Written by the supervisor before a worker starts: the number of the
    // test before the worker's first one (0 in a fresh run), so that a
    // worker that goes on where another stopped numbers its tests on.
    LONG firstTestNumber;
    // Written by the worker, from testNumber to threadCount; the supervisor
    // clears them as one before each worker.
    volatile LONG testNumber;      // the file test under way or last begun
    volatile DWORD mainThreadId;   // the worker's own (and only) thread
    volatile DWORD faultThreadId;  // the thread of faultAddress
    volatile DWORD crashThreadId;  // the thread of crashAddress
    volatile DWORD exitThreadId;   // the thread that ended the process, or the last that ended
    volatile LONG mainThreadEnded; // the main thread went by ExitThread
    volatile DWORD loaderLock;     // the worker's loader lock (a critical section)
    // Filled by the supervisor when a worker stalls, before it is ended:
    // the thread that held the worker's loader lock, if it could be read.
    LONG loaderLockRead;
    DWORD loaderLockOwner;
    volatile LONG threadCount;
    GuardThread threads[kMaxGuardThreads];
    // One entry for each of modules[], by the same index.
    GuardModuleSpan moduleSpans[kMaxGuardModules];
};
