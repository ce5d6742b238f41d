// The file handle is closed at once: the mapping keeps the file open for as
// long as the view lasts. Writers are let in (a report beside it may be
// written meanwhile), so the image is what the file held when it was read.
// An empty file cannot be mapped, so its image is the empty one as well.
#include "probes/file_image.h"

bool OpenFileImage(const char* path, FileImage* image)
{
    ZeroMemory(image, sizeof *image);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high;
    DWORD size = GetFileSize(file, &high);
    // A failed call gives INVALID_FILE_SIZE, which is over the limit too.
    bool fits = !high && size <= kMaxFileImageSize;
    if (fits && (image->mapping = CreateFileMappingA(file, NULL, PAGE_READONLY, 0, 0, NULL)) &&
        (image->bytes = (const BYTE*)MapViewOfFile(image->mapping, FILE_MAP_READ, 0, 0, 0)))
        image->size = size;
    CloseHandle(file);
    return fits;
}

void CloseFileImage(FileImage* image)
{
    if (image->mapping) {
        UnmapViewOfFile(image->bytes);
        CloseHandle(image->mapping);
    }
}
