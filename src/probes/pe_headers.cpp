// Little-endian words read byte by byte, so that no field needs to be
// aligned and no structure is laid over bytes that may end early. The page
// is a zeroed global: a 4 KiB buffer on the stack would need a stack probe.
#include "probes/pe_headers.h"

namespace {

const DWORD kPeHeaderPage = 4096;
// From the "PE\0\0" signature: the signature, the file header (20 bytes)
// and the optional header up to the end of DllCharacteristics (72).
const DWORD kNtHeadersRead = 4 + 20 + 72;

BYTE gPeHeaderPage[kPeHeaderPage];

WORD ReadWord(const BYTE* at)
{
    return (WORD)(at[0] | at[1] << 8);
}

} // namespace

bool ParsePeHeaders(const BYTE* bytes, DWORD size, PeHeaders* headers)
{
    if (size < sizeof(IMAGE_DOS_HEADER) || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    LONG lfanew = (LONG)(ReadWord(bytes + 0x3C) | (DWORD)ReadWord(bytes + 0x3E) << 16);
    if (lfanew < 0 || size < kNtHeadersRead || (DWORD)lfanew > size - kNtHeadersRead)
        return false;
    const BYTE* nt = bytes + lfanew;
    if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0)
        return false;
    headers->machine = ReadWord(nt + 4);
    headers->characteristics = ReadWord(nt + 4 + 18);
    headers->optionalMagic = ReadWord(nt + 24);
    headers->dllCharacteristics = ReadWord(nt + 24 + 70);
    return true;
}

bool ReadPeHeaders(const char* path, PeHeaders* headers)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD read = 0;
    BOOL done = ReadFile(file, gPeHeaderPage, kPeHeaderPage, &read, NULL);
    CloseHandle(file);
    return done && ParsePeHeaders(gPeHeaderPage, read, headers);
}
