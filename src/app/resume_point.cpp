// The log lives in the supervisor's zeroed data: it costs the exe no bytes
// and the process only the pages a run fills.
#include "app/resume_point.h"

namespace {

RunCheckpoint gKnownCheckpoints[kMaxCheckpoints];
LONG gKnownCount;

void CopyCheckpoint(const RunCheckpoint* from, RunCheckpoint* to)
{
    CopyGuardBytes(to, from, sizeof *to);
}

} // namespace

bool IsSaneCheckpoint(const RunCheckpoint& point, LONG number)
{
    if (point.testNumber != number || point.entry < 0 || point.listed < 0 ||
        point.metadataCapable < 0 || point.metadataCapable > point.listed || point.problems < 0)
        return false;
    if (point.phase == kPhaseCompat)
        return point.row == 0;
    if (point.phase != kPhaseListing || point.row < 0 || point.row >= kCheckpointRows)
        return false;
    for (int i = 0; i < kCheckpointRows; ++i) {
        if (point.found[i] < 0)
            return false;
    }
    return true;
}

void KeepWorkerCheckpoints(const GuardBlock* block, LONG from)
{
    if (from < 0 || from > gKnownCount)
        from = gKnownCount;
    LONG last = block->testNumber;
    if (last >= kMaxCheckpoints)
        last = kMaxCheckpoints - 1;
    LONG number = from;
    for (; number <= last; ++number) {
        RunCheckpoint& kept = gKnownCheckpoints[number];
        CopyCheckpoint(&block->checkpoints[number], &kept);
        if (!IsSaneCheckpoint(kept, number))
            break;
    }
    gKnownCount = number;
}

bool FindResumePoint(const char* path, bool onlyCompat, RunCheckpoint* point)
{
    DWORD hash = HashPathKey(path);
    for (LONG i = 0; i < gKnownCount; ++i) {
        const RunCheckpoint& kept = gKnownCheckpoints[i];
        if (kept.pathHash == hash && (!onlyCompat || kept.phase == kPhaseCompat)) {
            CopyCheckpoint(&kept, point);
            return true;
        }
    }
    return false;
}
