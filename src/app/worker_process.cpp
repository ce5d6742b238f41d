// The worker is this very exe, started with the same rights (an elevated
// supervisor starts an elevated worker), the same current directory and
// environment, and with handle inheritance on for the one inheritable
// handle the supervisor holds: the mapping.
#include "app/worker_process.h"

namespace {

const char kWorkerSwitch[] = " /kelvane-worker:";

// Reads eight hex digits; false on anything else.
bool ReadHex(const char* text, DWORD* value)
{
    DWORD result = 0;
    for (int i = 0; i < 8; ++i) {
        char c = text[i];
        DWORD digit;
        if (c >= '0' && c <= '9')
            digit = (DWORD)(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = (DWORD)(c - 'a' + 10);
        else
            return false;
        result = result << 4 | digit;
    }
    *value = result;
    return true;
}

} // namespace

bool ParseWorkerSwitch(const char* commandLine, DWORD* handle)
{
    // ..."C:\Player\kelvane.exe" /kelvane-worker:HHHHHHHH, lowercase digits
    int tail = (int)sizeof kWorkerSwitch - 1 + 8;
    int length = lstrlenA(commandLine);
    if (length < tail)
        return false;
    const char* at = commandLine + length - tail;
    for (int i = 0; kWorkerSwitch[i]; ++i) {
        if (at[i] != kWorkerSwitch[i])
            return false;
    }
    return ReadHex(at + sizeof kWorkerSwitch - 1, handle);
}

HANDLE StartWorker(HANDLE mapping)
{
    // By its wide name: the ANSI one of a folder the code page cannot spell
    // names no file.
    WCHAR exe[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, exe, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return NULL;

    // The switch is the tail of the line, as ParseWorkerSwitch reads it.
    WCHAR commandLine[MAX_PATH + 48];
    // The wide text spells kWorkerSwitch.
    wsprintfW(commandLine, L"\"%s\" /kelvane-worker:%08x", exe, (DWORD)(UINT_PTR)mapping);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    // No busy cursor for a process that never shows a window.
    startup.dwFlags = STARTF_FORCEOFFFEEDBACK;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(exe, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process))
        return NULL;
    CloseHandle(process.hThread);
    return process.hProcess;
}

GuardBlock* OpenWorkerBlock()
{
    DWORD handle = 0;
    if (!ParseWorkerSwitch(GetCommandLineA(), &handle))
        return NULL;
    GuardBlock* block = (GuardBlock*)MapViewOfFile((HANDLE)(UINT_PTR)handle,
                                                   FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                                   sizeof(GuardBlock));
    if (block && block->magic != kGuardMagic) {
        UnmapViewOfFile(block);
        block = NULL;
    }
    return block;
}
