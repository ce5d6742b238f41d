// The few fields of a PE image's headers that say what kind of module it
// is, read from its bytes with every offset checked against their size.
#pragma once
#include <windows.h>

struct PeHeaders {
    WORD machine;
    WORD characteristics;
    WORD optionalMagic;
    WORD dllCharacteristics;
};

// False unless bytes hold a DOS header whose e_lfanew leads, within size,
// to "PE\0\0", the file header and the optional header up to its
// DllCharacteristics field.
bool ParsePeHeaders(const BYTE* bytes, DWORD size, PeHeaders* headers);
// The same of a file on disk; false when it cannot be read.
bool ReadPeHeaders(const char* path, PeHeaders* headers);
