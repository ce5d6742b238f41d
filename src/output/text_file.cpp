// The file is opened with no sharing for the moment of one write, so a
// second writer (or a reader holding it) makes the write fail and the text is
// dropped: the reports are best-effort and nothing is ever retried.
#include "output/text_file.h"

#include <windows.h>

void WriteTextToFile(const char* path, const char* text, int overwrite)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (!overwrite)
        SetFilePointer(file, 0, NULL, FILE_END);
    DWORD written = 0;
    WriteFile(file, text, (DWORD)lstrlenA(text), &written, NULL);
    // Cuts the old tail on overwrite; a no-op on append. Called whatever the
    // write gave, so a failed overwrite leaves the file where the write stopped.
    SetEndOfFile(file);
    CloseHandle(file);
}
