// DllCharacteristics sits at the same offset in the 32- and 64-bit optional
// headers, so one bound serves both.
#include "probes/pe_headers.h"

#include "probes/file_image.h"

bool ParsePeHeaders(const BYTE* bytes, DWORD size, PeHeaders* headers)
{
    if (size < sizeof(IMAGE_DOS_HEADER) || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    DWORD at = (DWORD)((const IMAGE_DOS_HEADER*)bytes)->e_lfanew;
    const DWORD needed = 4 + sizeof(IMAGE_FILE_HEADER) +
                         FIELD_OFFSET(IMAGE_OPTIONAL_HEADER32, DllCharacteristics) + 2;
    if (at > size || size - at < needed)
        return false;
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(bytes + at);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return false;
    headers->machine = nt->FileHeader.Machine;
    headers->characteristics = nt->FileHeader.Characteristics;
    headers->optionalMagic = nt->OptionalHeader.Magic;
    headers->dllCharacteristics = nt->OptionalHeader.DllCharacteristics;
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
