// The waiting policy. A sharing violation (or a lock violation, which a
// share may give instead) is another run: wait for it, however long it
// takes; the holder's own time limits end it. Access denied is ambiguous:
// a folder that takes no new file, a folder of the lock's name (no waiting
// for either), or on Windows the moment between the holder's close and the
// file's deletion, when a new open is refused as a pending delete: a few
// short retries pass that moment and cost an unwritable folder a second.
// Any other error means no lock can be had.
#include "app/run_lock.h"

#include "output/format_bounded.h"
#include "probes/program_folder.h"

namespace {
const DWORD kLockPollMs = 100;
const int kDeniedRetries = 10;
char gLockPath[MAX_PATH];
}  // namespace

bool ShouldWaitForRunLock(DWORD error, DWORD attributes, int deniedBefore)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    if (error != ERROR_ACCESS_DENIED)
        return false;
    bool isFolder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return !isFolder && deniedBefore < kDeniedRetries;
}

void TakeRunLock()
{
    const char* folder = GetProgramFolder();
    if (!folder)
        return;
    FormatBounded(gLockPath, MAX_PATH, "%s\\kelvane.lock", folder);
    int denied = 0;
    for (;;) {
        HANDLE lock = CreateFileA(gLockPath, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, NULL);
        if (lock != INVALID_HANDLE_VALUE)
            return;
        DWORD error = GetLastError();
        if (!ShouldWaitForRunLock(error, GetFileAttributesA(gLockPath), denied))
            return;
        if (error == ERROR_ACCESS_DENIED)
            ++denied;
        Sleep(kLockPollMs);
    }
}
