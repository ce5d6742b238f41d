// A file's bytes to read a PE image from, without loading it: the file is
// mapped read-only, so only the pages a reader touches are read from disk
// and a large system DLL costs little more than a small plug-in.
#pragma once
#include <windows.h>

// Larger files are not read at all.
const DWORD kMaxFileImageSize = 0x10000000;

struct FileImage {
    const BYTE* bytes;  // NULL when size is 0
    DWORD size;
    HANDLE mapping;  // NULL: bytes are not a view of ours (a test's), nothing to unmap
};

// False when there is no such file (a folder counts as none), it cannot be
// opened or it is larger than kMaxFileImageSize. An empty file, or one that
// cannot be mapped, gives true with size 0.
bool OpenFileImage(const char* path, FileImage* image);
// Unmaps a view of ours; the record is left as it was, to be opened anew.
void CloseFileImage(FileImage* image);
