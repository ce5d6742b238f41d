// Where the run stood just before each file's entry, so that a fresh worker
// can go on from there instead of starting over: a fault then costs one
// worker start and the tests after it, not every test before it again.
// The worker notes one checkpoint per entry of either report's search (the
// entry's number is the test number the watcher ties threads and faults
// to); the supervisor keeps the one to resume from and hands it to the next
// worker, which cuts the reports back to the lengths noted there.
#pragma once
#include <windows.h>

const LONG kPhaseListing = 1;  // the plugin file report's listing
const LONG kPhaseCompat = 2;   // the compatibility list

// The files a checkpoint holds the length of.
const int kCheckpointReport = 0;
const int kCheckpointCompat = 1;
const int kCheckpointProblems = 2;
const int kCheckpointFiles = 3;

const int kCheckpointRows = 11;  // the listing's rows

// flags
const LONG kReportFirstWriteOk = 1;  // the header (or the one failure line)
const LONG kCompatFirstWriteOk = 2;  // the compatibility list's header
const LONG kProblemsFirstWriteOk = 4;

struct RunCheckpoint {
    LONG testNumber;  // run-wide, one per entry of either search, from 0
    LONG phase;
    LONG row;         // the listing's row; 0 in the compatibility list
    LONG entry;       // results of that search before this one
    DWORD pathHash;   // HashPathKey of the entry's path
    LONG flags;
    DWORD lengths[kCheckpointFiles];
    LONG found[kCheckpointRows];  // the listing's counts so far
    LONG listed;                  // compatibility list rows so far
    LONG metadataCapable;
    LONG problems;
};

// Each report file's length as the run's writes leave it, and which first
// writes went through: every checkpoint carries them (output/text_file.h
// keeps the lengths, a report marks its first write here).
extern DWORD gCheckpointLengths[kCheckpointFiles];
extern LONG gCheckpointFlags;

// Notes point, with the lengths and flags above and the hash of the
// entry's path, as the next test's checkpoint and fills in its number; only
// counts without a block.
void RecordCheckpoint(RunCheckpoint* point, const char* path);

// The checkpoint this worker was asked to go on from, or NULL for a run
// from the start. The test numbers go on from it.
const RunCheckpoint* ResumeCheckpoint();

// A 32-bit hash of a path's bytes: checkpoints are matched to a file by it,
// and a collision only makes a resume start earlier, which is always safe.
DWORD HashPathKey(const char* path);
