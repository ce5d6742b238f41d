#include "support/pe_builder.h"

namespace e2e {

namespace {

void Put32(std::string& bytes, DWORD at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (char)((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& bytes, DWORD at, WORD value)
{
    bytes[at] = (char)(value & 0xFF);
    bytes[at + 1] = (char)(value >> 8);
}

// Appends data at a 4-byte boundary and returns its offset.
DWORD Append(std::string& bytes, const std::string& data)
{
    while (bytes.size() % 4)
        bytes += '\0';
    DWORD at = (DWORD)bytes.size();
    bytes += data;
    return at;
}

DWORD AppendString(std::string& bytes, const std::string& text)
{
    return Append(bytes, text + std::string(1, '\0'));
}

}  // namespace

std::string BuildDll(const BuiltDll& dll)
{
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 0x3C, kBuiltNtOffset);
    bytes.replace(kBuiltNtOffset, 4, std::string("PE\0\0", 4));
    Put16(bytes, kBuiltNtOffset + 4, IMAGE_FILE_MACHINE_I386);
    Put16(bytes, kBuiltNtOffset + 4 + 16, sizeof(IMAGE_OPTIONAL_HEADER32));
    Put16(bytes, kBuiltNtOffset + 4 + 18, IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE);
    const DWORD optional = kBuiltNtOffset + 24;
    Put16(bytes, optional, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    Put32(bytes, optional + 92, IMAGE_NUMBEROF_DIRECTORY_ENTRIES);

    if (!dll.imports.empty()) {
        std::vector<DWORD> names, thunks;
        for (const BuiltImport& import : dll.imports) {
            names.push_back(AppendString(bytes, import.dll));
            std::vector<DWORD> entries;
            for (const std::string& function : import.functions) {
                if (function[0] == '#')
                    entries.push_back(IMAGE_ORDINAL_FLAG32 | (DWORD)std::stoul(function.substr(1)));
                else
                    entries.push_back(AppendString(bytes, std::string(2, '\0') + function) + 0);
            }
            std::string table((entries.size() + 1) * 4, '\0');
            for (size_t i = 0; i < entries.size(); ++i)
                Put32(table, (DWORD)i * 4, entries[i]);
            thunks.push_back(Append(bytes, table));
        }
        std::string descriptors((dll.imports.size() + 1) * 20, '\0');
        for (size_t i = 0; i < dll.imports.size(); ++i) {
            Put32(descriptors, (DWORD)i * 20, thunks[i]);
            Put32(descriptors, (DWORD)i * 20 + 12, names[i]);
            Put32(descriptors, (DWORD)i * 20 + 16, thunks[i]);
        }
        DWORD at = Append(bytes, descriptors);
        Put32(bytes, kBuiltDirectoriesOffset + 8, at);
        Put32(bytes, kBuiltDirectoriesOffset + 12, (DWORD)descriptors.size());
    }

    if (!dll.exports.empty()) {
        DWORD count = (DWORD)dll.exports.size();
        DWORD start = Append(bytes, std::string(40, '\0'));
        DWORD functions = Append(bytes, std::string(count * 4, '\0'));
        DWORD names = Append(bytes, std::string(count * 4, '\0'));
        DWORD ordinals = Append(bytes, std::string(count * 2, '\0'));
        for (DWORD i = 0; i < count; ++i) {
            Put32(bytes, names + i * 4, AppendString(bytes, dll.exports[i].name));
            Put16(bytes, ordinals + i * 2, (WORD)i);
        }
        for (DWORD i = 0; i < count; ++i) {
            DWORD target = 0x10;  // code outside the export table
            if (!dll.exports[i].forward.empty())
                target = AppendString(bytes, dll.exports[i].forward);
            Put32(bytes, functions + i * 4, target);
        }
        Put32(bytes, start + 16, 1);  // Base
        Put32(bytes, start + 20, count);
        Put32(bytes, start + 24, count);
        Put32(bytes, start + 28, functions);
        Put32(bytes, start + 32, names);
        Put32(bytes, start + 36, ordinals);
        Put32(bytes, kBuiltDirectoriesOffset, start);
        Put32(bytes, kBuiltDirectoriesOffset + 4, (DWORD)bytes.size() - start);
    }

    if (!dll.delayLoaded.empty()) {
        DWORD name = AppendString(bytes, dll.delayLoaded);
        std::string descriptor(64, '\0');
        Put32(descriptor, 0, 1);
        Put32(descriptor, 4, name);
        DWORD at = Append(bytes, descriptor);
        Put32(bytes, kBuiltDirectoriesOffset + 13 * 8, at);
        Put32(bytes, kBuiltDirectoriesOffset + 13 * 8 + 4, 32);
    }

    if (!dll.manifest.empty()) {
        // Three levels, one entry each, offsets from the root; then the data entry.
        DWORD root = Append(bytes, std::string(3 * 24 + 16, '\0'));
        const DWORD ids[3] = {24, 2, 1033};
        for (DWORD level = 0; level < 3; ++level) {
            DWORD at = root + level * 24;
            Put16(bytes, at + 14, 1);  // NumberOfIdEntries
            Put32(bytes, at + 16, ids[level]);
            Put32(bytes, at + 20, (level < 2 ? 0x80000000u : 0) + (level + 1) * 24);
        }
        DWORD text = Append(bytes, dll.manifest);
        Put32(bytes, root + 72, text);
        Put32(bytes, root + 76, (DWORD)dll.manifest.size());
        Put32(bytes, kBuiltDirectoriesOffset + 2 * 8, root);
        Put32(bytes, kBuiltDirectoriesOffset + 2 * 8 + 4, (DWORD)bytes.size() - root);
    }

    // Enough for a loader to map it: a base, equal section and file
    // alignments, the image size, and a subsystem.
    while (bytes.size() % 0x200)
        bytes += '\0';
    Put32(bytes, optional + 28, 0x10000000);           // ImageBase
    Put32(bytes, optional + 32, 0x200);                // SectionAlignment
    Put32(bytes, optional + 36, 0x200);                // FileAlignment
    Put16(bytes, optional + 40, 4);                    // MajorOperatingSystemVersion
    Put16(bytes, optional + 48, 4);                    // MajorSubsystemVersion
    Put32(bytes, optional + 56, (DWORD)bytes.size());  // SizeOfImage
    Put32(bytes, optional + 60, (DWORD)bytes.size());  // SizeOfHeaders: the whole file
    Put16(bytes, optional + 68, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    Put32(bytes, optional + 72, 0x100000);             // stack and heap reserve and commit
    Put32(bytes, optional + 76, 0x1000);
    Put32(bytes, optional + 80, 0x100000);
    Put32(bytes, optional + 84, 0x1000);
    return bytes;
}

}  // namespace e2e
