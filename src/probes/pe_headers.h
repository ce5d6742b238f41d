// The few fields of a PE file's headers the program decides on: read from
// the file's first page with every offset checked against what was read,
// since the file may be anything a folder holds.
#pragma once
#include <windows.h>

struct PeHeaders {
    WORD machine;
    WORD characteristics;
    WORD optionalMagic;
    WORD dllCharacteristics;
};

// Parses the DOS and NT headers in bytes[0, size): false unless "MZ", an
// e_lfanew whose "PE\0\0", file header and the optional header's fields read
// lie inside.
bool ParsePeHeaders(const BYTE* bytes, DWORD size, PeHeaders* headers);

// Maps the file (OpenFileImage: writers are let in) and parses its headers.
bool ReadPeHeaders(const char* path, PeHeaders* headers);
