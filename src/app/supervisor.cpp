// The worker is watched by polling its marks between waits on its process
// handle: the wait ends at once when the worker does, so a clean run costs
// the one extra process start and nothing more. A test (a load, or the call
// of winampGetInModule2) that shows no mark for the time limit has hung;
// the worker is terminated, never asked, since a hung plug-in answers
// nobody. Each fault adds one file to the skip list and there are only so
// many files, so the loop ends; a fault that blames nothing, or the same
// file twice, ends it with "the reports are not what this run found".
#include "app/supervisor.h"

#include "app/exit_codes.h"
#include "app/fault_blame.h"
#include "app/run_reports.h"
#include "app/stall_probe.h"
#include "app/worker_process.h"
#include "guard/crash_recorder.h"
#include "guard/plugin_guard.h"
#include "guard/thread_ties.h"

namespace {

// Read from the image at run time: tests patch their copy of the exe (the
// tag marks the place) to shorten the limits or to run without a worker.
// Nothing a user sets reaches them.
struct SupervisorSettings {
    char tag[16];
    DWORD timeLimitMs;    // a test may run this long
    DWORD finishGraceMs;  // a finished worker may take this long to end
    DWORD runInProcess;   // nonzero: no worker, as when none can be started
};

const SupervisorSettings kSupervisorSettingsImage = {
    {'k', 'e', 'l', 'v', 'a', 'n', 'e', '.', 's', 'e', 't', 't', 'i', 'n', 'g', 's'},
    30000,
    5000,
    0,
};
// Read through a volatile view, so that the compiler never folds the values
// and the patched ones are the ones used.
const volatile SupervisorSettings& kSupervisorSettings = kSupervisorSettingsImage;

const DWORD kPollMs = 100;
const DWORD kEndWaitMs = 10000;

enum WorkerOutcome { kWorkerFinished, kWorkerDied, kWorkerStalled };

void EndWorker(HANDLE worker)
{
    TerminateProcess(worker, kExitReportsNotFound);
    // Its files must be closed before the next worker writes the reports.
    WaitForSingleObject(worker, kEndWaitMs);
}

WorkerOutcome WatchWorker(HANDLE worker, GuardBlock* block)
{
    LONG lastBeat = block->heartbeat;
    DWORD lastChange = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(worker, kPollMs) != WAIT_TIMEOUT)
            return block->finished ? kWorkerFinished : kWorkerDied;
        if (block->finished) {
            // The reports are written; a plug-in's thread or detach may
            // hold the exit.
            if (WaitForSingleObject(worker, kSupervisorSettings.finishGraceMs) == WAIT_TIMEOUT)
                EndWorker(worker);
            return kWorkerFinished;
        }
        DWORD now = GetTickCount();
        LONG beat = block->heartbeat;
        if (beat != lastBeat) {
            lastBeat = beat;
            lastChange = now;
        } else if (now - lastChange >= kSupervisorSettings.timeLimitMs) {
            ReadLoaderLockOwner(worker, block);
            EndWorker(worker);
            return kWorkerStalled;
        }
    }
}

// The worker's marks lie together, from the heartbeat to the module log.
void ClearWorkerMarks(GuardBlock* block)
{
    BYTE* marks = (BYTE*)&block->heartbeat;
    ZeroMemory(marks, (BYTE*)block->modules - marks);
    marks = (BYTE*)&block->testNumber;
    ZeroMemory(marks, (BYTE*)block->threads - marks);
}

UINT RunSupervisor()
{
    if (kSupervisorSettings.runInProcess)
        return RunReports();
    // Field by field: an initialiser would be a constant copied from a
    // writable section, which the exe has no other use for.
    SECURITY_ATTRIBUTES inheritable;
    inheritable.nLength = sizeof inheritable;
    inheritable.lpSecurityDescriptor = NULL;
    inheritable.bInheritHandle = TRUE;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                        sizeof(GuardBlock), NULL);
    GuardBlock* block =
        mapping ? (GuardBlock*)MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0)
                : NULL;
    if (!block)
        return RunReports();
    block->magic = kGuardMagic;

    for (;;) {
        ClearWorkerMarks(block);
        HANDLE worker = StartWorker(mapping);
        if (!worker) {
            // No worker: the run goes on here, past the files blamed so far.
            AttachGuardBlock(block);
            return RunReports();
        }
        WorkerOutcome outcome = WatchWorker(worker, block);
        DWORD exitCode = kSupervisorSettings.timeLimitMs;
        if (outcome != kWorkerStalled)
            GetExitCodeProcess(worker, &exitCode);
        CloseHandle(worker);
        if (outcome == kWorkerFinished)
            return (UINT)block->exitCode;
        // Until workers resume at a test, probation passes over the suspect
        // and runs the whole again: a test that stalls once more without it
        // is blamed then.
        FaultVerdict verdict;
        if (BlameFault(block, outcome == kWorkerStalled, exitCode, &verdict) == kVerdictNone ||
            !AddGuardSkip(block, verdict.blame))
            return kExitReportsNotFound;
    }
}

UINT RunWorker(GuardBlock* block)
{
    AttachGuardBlock(block);
    InstallCrashRecorder(block);
    InstallThreadTies(block);
    UINT exitCode = RunReports();
    MarkRunFinished(exitCode);
    return exitCode;
}

} // namespace

UINT RunKelvane()
{
    GuardBlock* block = OpenWorkerBlock();
    return block ? RunWorker(block) : RunSupervisor();
}
