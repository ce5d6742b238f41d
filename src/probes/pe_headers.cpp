// Little-endian words read byte by byte, so that no field needs to be
// aligned and no structure is laid over bytes that may end early. The file
// is read as the problems file's readers read theirs, mapped.
#include "probes/pe_headers.h"

#include "probes/file_image.h"

namespace {

// From the "PE\0\0" signature: the signature, the file header (20 bytes)
// and the optional header up to the end of DllCharacteristics (72).
const DWORD kNtHeadersRead = 4 + 20 + 72;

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
    FileImage image;
    if (!OpenFileImage(path, &image))
        return false;
    bool parsed = ParsePeHeaders(image.bytes, image.size, headers);
    CloseFileImage(&image);
    return parsed;
}
