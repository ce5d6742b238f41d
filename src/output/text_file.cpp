// The file is opened with no sharing for the moment of one write, so a
// second writer (or a reader holding it) makes the write fail and the text is
// dropped: the reports are best-effort and nothing is ever retried. Only
// the caller of a report's first write looks at the result.
//
// The length a write leaves comes free with it: an append already asks for
// the end to seek there, so tracking a file costs no call of its own.
#include "output/text_file.h"

#include "output/format_bounded.h"

namespace {

char gFormattedPiece[2048];

const int kMaxTrackedFiles = 3;
const char* gTrackedPaths[kMaxTrackedFiles];
DWORD* gTrackedLengths[kMaxTrackedFiles];

void NoteLength(const char* path, DWORD length)
{
    for (int i = 0; i < kMaxTrackedFiles; ++i) {
        if (gTrackedPaths[i] == path)
            *gTrackedLengths[i] = length;
    }
}

} // namespace

void TrackTextFileLength(const char* path, DWORD* length)
{
    for (int i = 0; i < kMaxTrackedFiles; ++i) {
        if (!gTrackedPaths[i] || gTrackedPaths[i] == path) {
            gTrackedPaths[i] = path;
            gTrackedLengths[i] = length;
            return;
        }
    }
}

bool WriteTextToFile(const char* path, const char* text, int overwrite)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD start = 0;
    if (!overwrite)
        start = SetFilePointer(file, 0, NULL, FILE_END);
    DWORD length = (DWORD)lstrlenA(text);
    DWORD written = 0;
    BOOL wrote = WriteFile(file, text, length, &written, NULL);
    // Cuts the old tail on overwrite; a no-op on append. Called whatever the
    // write gave, so a failed overwrite leaves the file where the write stopped.
    SetEndOfFile(file);
    CloseHandle(file);
    NoteLength(path, start + written);
    return wrote && written == length;
}

bool WriteFormattedToFile(const char* path, int overwrite, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatBoundedList(gFormattedPiece, sizeof gFormattedPiece, format, args);
    va_end(args);
    return WriteTextToFile(path, gFormattedPiece, overwrite);
}

bool CutTextFile(const char* path, DWORD length)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool cut = SetFilePointer(file, (LONG)length, NULL, FILE_BEGIN) == length &&
               SetEndOfFile(file);
    CloseHandle(file);
    if (cut)
        NoteLength(path, length);
    return cut;
}
