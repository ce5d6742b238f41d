// An rva is taken as an offset within the headers, else within the raw
// data of the section that holds it; data a section has only in memory
// (past its raw size) is not in the file and so reads as absent. All sums
// are checked by subtraction so that no offset can wrap. Every read goes
// through PeBytesAt, the one place that knows the file's bounds.
#include "probes/pe_image.h"

namespace {

bool Fits(DWORD offset, DWORD length, DWORD size)
{
    return offset <= size && length <= size - offset;
}

// The data directory's entry, or NULL when the optional header has none.
const IMAGE_DATA_DIRECTORY* DirectoryOf(const PeView* view, DWORD index)
{
    return index < view->directoryCount ? view->directories + index : NULL;
}

// Kept a call of its own: inlined into its callers it comes out larger.
__attribute__((noinline))
const DWORD* DwordAt(const PeView* view, DWORD rva)
{
    return (const DWORD*)PeBytesAt(view, rva, 4);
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
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(bytes + at);
    if (bytes[at] == 'N' && bytes[at + 1] == 'E')
        return kImageNe;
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
    DWORD count = (optionalSize - directoriesAt) / sizeof(IMAGE_DATA_DIRECTORY);
    if (count > nt->OptionalHeader.NumberOfRvaAndSizes)
        count = nt->OptionalHeader.NumberOfRvaAndSizes;
    view->directoryCount = count;
    // A section table that runs past the file's end is read as none.
    DWORD sectionsAt = optionalAt + optionalSize;
    count = nt->FileHeader.NumberOfSections;
    if (count <= kMaxPeSections && Fits(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER), size)) {
        view->sections = (const IMAGE_SECTION_HEADER*)(bytes + sectionsAt);
        view->sectionCount = count;
    }
    return kImagePeX86;
}

const BYTE* PeBytesAt(const PeView* view, DWORD rva, DWORD length)
{
    DWORD offset = rva;
    if (!Fits(rva, length, view->headersSize)) {
        offset = 0xFFFFFFFFu;
        for (DWORD i = 0; i < view->sectionCount; ++i) {
            const IMAGE_SECTION_HEADER* section = view->sections + i;
            DWORD into = rva - section->VirtualAddress;
            if (rva < section->VirtualAddress || !Fits(into, length, section->SizeOfRawData))
                continue;
            offset = section->PointerToRawData + into;
            if (offset < into)
                return NULL;
            break;
        }
    }
    return Fits(offset, length, view->size) ? view->bytes + offset : NULL;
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
    const IMAGE_DATA_DIRECTORY* range = DirectoryOf(view, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!range || index >= kMaxImportDlls)
        return NULL;
    const IMAGE_IMPORT_DESCRIPTOR* import = (const IMAGE_IMPORT_DESCRIPTOR*)PeBytesAt(
        view, range->VirtualAddress + index * sizeof *import, sizeof *import);
    return import && import->Name ? import : NULL;
}

DWORD PeImportThunkAt(const PeView* view, const IMAGE_IMPORT_DESCRIPTOR* import, DWORD index)
{
    DWORD rva = import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk;
    const DWORD* thunk = DwordAt(view, rva + index * 4);
    return thunk && index < kMaxImportThunks ? *thunk : 0;
}

LONG PeFindExport(const PeView* view, const char* name, DWORD ordinal, const char** forward)
{
    const IMAGE_DATA_DIRECTORY* range = DirectoryOf(view, IMAGE_DIRECTORY_ENTRY_EXPORT);
    const IMAGE_EXPORT_DIRECTORY* exports =
        range ? (const IMAGE_EXPORT_DIRECTORY*)PeBytesAt(view, range->VirtualAddress,
                                                         sizeof *exports)
              : NULL;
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
            DWORD middle = (low + high) / 2;
            const DWORD* nameRva = DwordAt(view, exports->AddressOfNames + middle * 4);
            const BYTE* text = nameRva ? (const BYTE*)PeStringAt(view, *nameRva) : NULL;
            if (!text)
                break;
            const BYTE* wanted = (const BYTE*)name;
            while (*wanted && *wanted == *text)
                ++wanted, ++text;
            if (*wanted == *text) {
                const WORD* slot =
                    (const WORD*)PeBytesAt(view, exports->AddressOfNameOrdinals + middle * 2, 2);
                if (slot)
                    index = *slot;
                break;
            }
            if (*wanted < *text)
                high = middle;
            else
                low = middle + 1;
        }
    }
    if (index >= exports->NumberOfFunctions || index > 0xFFFF)
        return kExportMissing;
    const DWORD* function = DwordAt(view, exports->AddressOfFunctions + index * 4);
    if (!function || *function == 0)
        return kExportMissing;
    if (*function - range->VirtualAddress < range->Size) {
        *forward = PeStringAt(view, *function);
        return *forward ? kExportForwarded : kExportMissing;
    }
    return kExportFound;
}
