// An rva is taken as an offset within the headers, else within the raw
// data of the section that holds it; data a section has only in memory
// (past its raw size) is not in the file and so reads as absent. All sums
// are checked by subtraction so that no offset can wrap.
#include "probes/pe_image.h"

namespace {

bool Fits(DWORD offset, DWORD length, DWORD size)
{
    return offset <= size && length <= size - offset;
}

int CompareExact(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return (int)(BYTE)*a - (int)(BYTE)*b;
}

}  // namespace

LONG ReadPeView(const BYTE* bytes, DWORD size, PeView* view)
{
    ZeroMemory(view, sizeof *view);
    view->bytes = bytes;
    view->size = size;
    if (size < 2 || bytes[0] != 'M' || bytes[1] != 'Z')
        return kImageNoExecutable;
    if (size < sizeof(IMAGE_DOS_HEADER))
        return kImageDos;
    DWORD at = (DWORD)((const IMAGE_DOS_HEADER*)bytes)->e_lfanew;
    if (!Fits(at, 4, size))
        return kImageDos;
    const BYTE* signature = bytes + at;
    if (signature[0] == 'N' && signature[1] == 'E')
        return kImageNe;
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)signature;
    if (nt->Signature != IMAGE_NT_SIGNATURE || !Fits(at, 4 + sizeof(IMAGE_FILE_HEADER), size))
        return kImageDos;
    view->machine = nt->FileHeader.Machine;
    DWORD optionalAt = at + 4 + sizeof(IMAGE_FILE_HEADER);
    DWORD optionalSize = nt->FileHeader.SizeOfOptionalHeader;
    const DWORD directoriesAt = FIELD_OFFSET(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    if (view->machine != IMAGE_FILE_MACHINE_I386 || optionalSize < directoriesAt ||
        !Fits(optionalAt, optionalSize, size) ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return kImagePe;
    view->headersSize = nt->OptionalHeader.SizeOfHeaders;
    view->directories = nt->OptionalHeader.DataDirectory;
    view->directoryCount = (optionalSize - directoriesAt) / sizeof(IMAGE_DATA_DIRECTORY);
    if (view->directoryCount > nt->OptionalHeader.NumberOfRvaAndSizes)
        view->directoryCount = nt->OptionalHeader.NumberOfRvaAndSizes;
    // A section table that runs past the file's end is read as none.
    DWORD sectionsAt = optionalAt + optionalSize;
    DWORD count = nt->FileHeader.NumberOfSections;
    if (count <= kMaxPeSections && Fits(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER), size)) {
        view->sections = (const IMAGE_SECTION_HEADER*)(bytes + sectionsAt);
        view->sectionCount = count;
    }
    return kImagePeX86;
}

const BYTE* PeBytesAt(const PeView* view, DWORD rva, DWORD length)
{
    if (rva < view->headersSize && Fits(rva, length, view->headersSize) &&
        Fits(rva, length, view->size))
        return view->bytes + rva;
    for (DWORD i = 0; i < view->sectionCount; ++i) {
        const IMAGE_SECTION_HEADER& section = view->sections[i];
        if (rva < section.VirtualAddress)
            continue;
        DWORD into = rva - section.VirtualAddress;
        if (!Fits(into, length, section.SizeOfRawData))
            continue;
        DWORD offset = section.PointerToRawData + into;
        if (offset < into || !Fits(offset, length, view->size))
            return NULL;
        return view->bytes + offset;
    }
    return NULL;
}

const char* PeStringAt(const PeView* view, DWORD rva)
{
    const char* text = (const char*)PeBytesAt(view, rva, 1);
    if (!text)
        return NULL;
    DWORD room = view->size - (DWORD)((const BYTE*)text - view->bytes);
    for (DWORD i = 0; i < room && i < kMaxPeStringLength; ++i)
        if (text[i] == '\0')
            return text;
    return NULL;
}

const IMAGE_IMPORT_DESCRIPTOR* PeImportAt(const PeView* view, DWORD index)
{
    if (view->directoryCount <= IMAGE_DIRECTORY_ENTRY_IMPORT || index >= kMaxImportDlls)
        return NULL;
    DWORD rva = view->directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    const IMAGE_IMPORT_DESCRIPTOR* import = (const IMAGE_IMPORT_DESCRIPTOR*)PeBytesAt(
        view, rva + index * sizeof(IMAGE_IMPORT_DESCRIPTOR), sizeof(IMAGE_IMPORT_DESCRIPTOR));
    return import && import->Name ? import : NULL;
}

DWORD PeImportThunkAt(const PeView* view, const IMAGE_IMPORT_DESCRIPTOR* import, DWORD index)
{
    DWORD rva = import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk;
    const DWORD* thunk = (const DWORD*)PeBytesAt(view, rva + index * 4, 4);
    return thunk && index < kMaxImportThunks ? *thunk : 0;
}

LONG PeFindExport(const PeView* view, const char* name, DWORD ordinal, const char** forward)
{
    if (view->directoryCount <= IMAGE_DIRECTORY_ENTRY_EXPORT)
        return kExportMissing;
    const IMAGE_DATA_DIRECTORY& range = view->directories[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_EXPORT_DIRECTORY* exports = (const IMAGE_EXPORT_DIRECTORY*)PeBytesAt(
        view, range.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY));
    if (!exports)
        return kExportMissing;
    DWORD index = ordinal - exports->Base;
    if (name) {
        // Ordinals are 16 bits, so no table holds more names than 65,536;
        // halving ends after 17 steps and no slot's offset can wrap.
        DWORD low = 0;
        DWORD high = exports->NumberOfNames;
        if (high > 0x10000)
            high = 0x10000;
        index = 0xFFFFFFFFu;
        while (low < high) {
            DWORD middle = low + (high - low) / 2;
            const DWORD* nameRva = (const DWORD*)PeBytesAt(view, exports->AddressOfNames + middle * 4, 4);
            const char* text = nameRva ? PeStringAt(view, *nameRva) : NULL;
            if (!text)
                return kExportMissing;
            int order = CompareExact(name, text);
            if (order == 0) {
                const WORD* slot =
                    (const WORD*)PeBytesAt(view, exports->AddressOfNameOrdinals + middle * 2, 2);
                if (slot)
                    index = *slot;
                break;
            }
            if (order < 0)
                high = middle;
            else
                low = middle + 1;
        }
    }
    if (index >= exports->NumberOfFunctions || index > 0xFFFF)
        return kExportMissing;
    const DWORD* function = (const DWORD*)PeBytesAt(view, exports->AddressOfFunctions + index * 4, 4);
    if (!function || *function == 0)
        return kExportMissing;
    if (*function - range.VirtualAddress < range.Size) {
        *forward = PeStringAt(view, *function);
        return *forward ? kExportForwarded : kExportMissing;
    }
    return kExportFound;
}

const char* PeManifestAt(const PeView* view, DWORD* length)
{
    if (view->directoryCount <= IMAGE_DIRECTORY_ENTRY_RESOURCE)
        return NULL;
    DWORD base = view->directories[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    // Type, name, language: three levels, each entry an offset from base;
    // only the type is chosen, then the first entry of each level is taken.
    DWORD at = base;
    for (int level = 0; level < 3; ++level) {
        const IMAGE_RESOURCE_DIRECTORY* directory =
            (const IMAGE_RESOURCE_DIRECTORY*)PeBytesAt(view, at, sizeof *directory);
        if (!directory)
            return NULL;
        DWORD count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
        const IMAGE_RESOURCE_DIRECTORY_ENTRY* entry = NULL;
        for (DWORD i = 0; i < count && i < 64; ++i) {
            const IMAGE_RESOURCE_DIRECTORY_ENTRY* candidate =
                (const IMAGE_RESOURCE_DIRECTORY_ENTRY*)PeBytesAt(
                    view, at + sizeof *directory + i * sizeof *candidate, sizeof *candidate);
            if (candidate && (level > 0 || candidate->Name == 24)) {
                entry = candidate;
                break;
            }
        }
        if (!entry || (level < 2) != ((entry->OffsetToData & 0x80000000u) != 0))
            return NULL;
        at = base + (entry->OffsetToData & 0x7FFFFFFFu);
    }
    const IMAGE_RESOURCE_DATA_ENTRY* data =
        (const IMAGE_RESOURCE_DATA_ENTRY*)PeBytesAt(view, at, sizeof(IMAGE_RESOURCE_DATA_ENTRY));
    const char* text = data ? (const char*)PeBytesAt(view, data->OffsetToData, data->Size) : NULL;
    *length = text ? data->Size : 0;
    return text;
}
