// The file is opened with no sharing for the moment of one write, so a
// second writer (or a reader holding it) makes the write fail and the text is
// dropped: the reports are best-effort and nothing is ever retried. Only
// the caller of a report's first write looks at the result.
#include "output/text_file.h"

#include <windows.h>

bool WriteTextToFile(const char* path, const char* text, int overwrite)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (!overwrite)
        SetFilePointer(file, 0, NULL, FILE_END);
    DWORD length = (DWORD)lstrlenA(text);
    DWORD written = 0;
    BOOL wrote = WriteFile(file, text, length, &written, NULL);
    // Cuts the old tail on overwrite; a no-op on append. Called whatever the
    // write gave, so a failed overwrite leaves the file where the write stopped.
    SetEndOfFile(file);
    CloseHandle(file);
    return wrote && written == length;
}
