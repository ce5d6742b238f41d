// The file handle is closed at once: the mapping keeps the file open for as
// long as the view lasts. Writers are let in (a report beside it may be
// written meanwhile), so the image is what the file held when it was read.
#include "probes/file_image.h"

bool OpenFileImage(const char* path, FileImage* image)
{
    image->bytes = NULL;
    image->size = 0;
    image->mapping = NULL;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool fits = high == 0 && size <= kMaxFileImageSize;
    if (fits && size != 0) {
        image->mapping = CreateFileMappingA(file, NULL, PAGE_READONLY, 0, 0, NULL);
        if (image->mapping) {
            image->bytes = (const BYTE*)MapViewOfFile(image->mapping, FILE_MAP_READ, 0, 0, 0);
            if (image->bytes)
                image->size = size;
        }
    }
    CloseHandle(file);
    return fits;
}

void CloseFileImage(FileImage* image)
{
    if (image->mapping) {
        if (image->bytes)
            UnmapViewOfFile(image->bytes);
        CloseHandle(image->mapping);
    }
    image->bytes = NULL;
    image->size = 0;
    image->mapping = NULL;
}
