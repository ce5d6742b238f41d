// The PE reader over malformed images. Each image is copied so that it ends
// right before a page that may not be read: a read of a byte past the file
// crashes the test instead of passing unseen.
#include <gtest/gtest.h>

#include <string>

#include "probes/pe_image.h"
#include "support/pe_builder.h"

using namespace e2e;

namespace {

// The bytes at the very end of a readable region.
class GuardedImage {
public:
    explicit GuardedImage(const std::string& bytes)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        DWORD page = system.dwPageSize;
        DWORD pages = (DWORD)(bytes.size() + page - 1) / page + 1;
        base_ = (BYTE*)VirtualAlloc(NULL, pages * page, MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        data_ = base_ + (pages - 1) * page - bytes.size();
        CopyMemory(data_, bytes.data(), bytes.size());
        size_ = (DWORD)bytes.size();
    }
    ~GuardedImage() { VirtualFree(base_, 0, MEM_RELEASE); }
    const BYTE* data() const { return data_; }
    DWORD size() const { return size_; }

private:
    BYTE* base_;
    BYTE* data_;
    DWORD size_;
};

void Put32(std::string& bytes, DWORD at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (char)((value >> (8 * i)) & 0xFF);
}

// Reads everything a look into a failed load reads: kind, every import
// with its names, and a few exports; returns the kind.
LONG ReadAll(const std::string& bytes, int* imports = nullptr)
{
    GuardedImage image(bytes);
    PeView view;
    LONG kind = ReadPeView(image.data(), image.size(), &view);
    PeHeaders headers;
    ParsePeHeaders(image.data(), image.size(), &headers);
    int count = 0;
    for (DWORD i = 0;; ++i) {
        const IMAGE_IMPORT_DESCRIPTOR* import = PeImportAt(&view, i);
        if (!import)
            break;
        ++count;
        PeStringAt(&view, import->Name);
        for (DWORD t = 0;; ++t) {
            DWORD thunk = PeImportThunkAt(&view, import, t);
            if (!thunk)
                break;
            if (!(thunk & IMAGE_ORDINAL_FLAG32))
                PeStringAt(&view, thunk + 2);
        }
    }
    const char* forward;
    PeFindExport(&view, "Name", 0, &forward);
    PeFindExport(&view, NULL, 3, &forward);
    // The resources a look reads, each byte of what they give touched.
    DWORD length = 0;
    const WORD types[2][2] = {{24, 2}, {16, 0}};
    for (const WORD* type : types) {
        const BYTE* data = PeResourceData(&view, type[0], type[1], &length);
        volatile BYTE sum = 0;
        for (DWORD i = 0; data && i < length; ++i)
            sum = (BYTE)(sum + data[i]);
    }
    if (imports)
        *imports = count;
    return kind;
}

TEST(PeReader, KindsOfFile)
{
    std::string ne(128, '\0');
    ne.replace(0, 2, "MZ");
    ne[0x3C] = 0x40;
    ne.replace(0x40, 2, "NE");
    std::string pe64 = BuildDll({});
    pe64[0x44] = (char)0x64;
    pe64[0x45] = (char)0x86;
    PeView view;
    struct Case {
        std::string bytes;
        LONG kind;
    } cases[] = {
        {"", kImageNoExecutable},
        {"M", kImageNoExecutable},
        {"MZ", kImageDos},
        {std::string("MZ") + std::string(100, '\0'), kImageDos},
        {ne, kImageNe},
        {pe64, kImagePe},
        {BuildDll({}), kImagePeX86},
    };
    for (const Case& c : cases) {
        GuardedImage image(c.bytes);
        EXPECT_EQ(ReadPeView(image.data(), image.size(), &view), c.kind) << c.bytes.size();
    }
    GuardedImage image(pe64);
    PeHeaders headers;
    ASSERT_TRUE(ParsePeHeaders(image.data(), image.size(), &headers));
    EXPECT_EQ(headers.machine, 0x8664);
    EXPECT_EQ(headers.characteristics, IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE);
}

TEST(PeReader, MalformedImagesReadNothingOutsideTheFile)
{
    BuiltDll dll;
    dll.imports = {{"a.dll", {"One", "#2"}}, {"b.dll", {"Two"}}};
    dll.exports = {{"Name", ""}, {"Other", "x.Y"}};
    dll.manifest = "<assembly/>";
    const std::string good = BuildDll(dll);
    GuardedImage whole(good);
    PeView goodView;
    ReadPeView(whole.data(), whole.size(), &goodView);
    DWORD manifestLength = 0;
    const BYTE* manifest = PeResourceData(&goodView, 24, 2, &manifestLength);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(std::string((const char*)manifest, manifestLength), "<assembly/>");
    EXPECT_EQ(PeResourceData(&goodView, 24, 1, &manifestLength), nullptr);
    EXPECT_EQ(PeResourceData(&goodView, 16, 0, &manifestLength), nullptr);
    DWORD resources = 0;
    for (int i = 0; i < 4; ++i)
        resources |= (DWORD)(BYTE)good[kBuiltDirectoriesOffset + 16 + i] << (8 * i);
    const DWORD directories = kBuiltDirectoriesOffset;
    int imports = 0;
    EXPECT_EQ(ReadAll(good, &imports), kImagePeX86);
    EXPECT_EQ(imports, 2);

    struct Case {
        const char* what;
        DWORD at;       // offset to overwrite, or the length to keep (cut)
        DWORD value;
        bool cut;
    } cases[] = {
        {"e_lfanew past the end", 0x3C, 0x7FFFFFF0, false},
        {"e_lfanew that wraps", 0x3C, 0xFFFFFFFE, false},
        {"cut in the file header", 0x48, 0, true},
        {"cut in the optional header", 0x80, 0, true},
        {"cut in the data directories", directories + 4, 0, true},
        {"huge optional header", kBuiltNtOffset + 20, 0xFFFF, false},
        {"huge rva count", kBuiltNtOffset + 24 + 92, 0xFFFFFFFF, false},
        {"sections without end", kBuiltNtOffset + 6, 0xFFFF, false},
        {"import table past the end", directories + 8, 0xFFFFFFF0, false},
        {"export table past the end", directories, 0xFFFFFFF0, false},
        {"headers claim 4 GiB", kBuiltNtOffset + 24 + 60, 0xFFFFFFFF, false},
        {"resource entry that leads back to the root", resources + 20, 0x80000000, false},
        {"resource entry past the end", resources + 20, 0xFFFFFFFF, false},
        {"manifest longer than the file", resources + 76, 0xFFFFFF00, false},
        {"manifest past the end", resources + 72, 0xFFFFFF00, false},
        {"cut in the import table", (DWORD)good.size() - 60, 0, true},
        {"cut in the strings", (DWORD)good.size() - 3, 0, true},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        if (c.cut)
            bytes.resize(c.at);
        else if (c.at == kBuiltNtOffset + 6 || c.at == kBuiltNtOffset + 20) {
            bytes[c.at] = (char)(c.value & 0xFF);
            bytes[c.at + 1] = (char)(c.value >> 8);
        } else
            Put32(bytes, c.at, c.value);
        ReadAll(bytes);
        SUCCEED() << c.what;
    }
}

TEST(PeReader, HugeCountsEndAtTheirCaps)
{
    // An import table that is never terminated: every descriptor the same,
    // over a file larger than the cap allows.
    BuiltDll dll;
    dll.imports = {{"a.dll", {"F"}}};
    std::string bytes = BuildDll(dll);
    DWORD table = 0;
    for (int i = 0; i < 4; ++i)
        table |= (DWORD)(BYTE)bytes[kBuiltDirectoriesOffset + 8 + i] << (8 * i);
    std::string descriptor = bytes.substr(table, 20);
    bytes.resize(table);
    for (DWORD i = 0; i < kMaxImportDlls + 50; ++i)
        bytes += descriptor;
    Put32(bytes, kBuiltNtOffset + 24 + 60, (DWORD)bytes.size());
    int imports = 0;
    ReadAll(bytes, &imports);
    EXPECT_EQ(imports, (int)kMaxImportDlls);

    // An export table that claims 4 billion names and functions: the search
    // halves at most 17 times, and no slot offset wraps onto another slot.
    BuiltDll exporting;
    exporting.exports = {{"Name", ""}};
    bytes = BuildDll(exporting);
    DWORD start = 0;
    for (int i = 0; i < 4; ++i)
        start |= (DWORD)(BYTE)bytes[kBuiltDirectoriesOffset + i] << (8 * i);
    Put32(bytes, start + 24, 0xFFFFFFFF);
    Put32(bytes, start + 20, 0xFFFFFFFF);
    GuardedImage image(bytes);
    PeView view;
    ReadPeView(image.data(), image.size(), &view);
    const char* forward;
    EXPECT_EQ(PeFindExport(&view, "Zzz", 0, &forward), kExportMissing);
    EXPECT_EQ(PeFindExport(&view, NULL, 0x7FFFFFFF, &forward), kExportMissing);
}

TEST(PeReader, ExportsByNameOrdinalAndForward)
{
    BuiltDll dll;
    dll.exports = {{"Alpha", ""}, {"Beta", "other.Gamma"}, {"Delta", ""}};
    GuardedImage image(BuildDll(dll));
    PeView view;
    ASSERT_EQ(ReadPeView(image.data(), image.size(), &view), kImagePeX86);
    const char* forward = nullptr;
    EXPECT_EQ(PeFindExport(&view, "Alpha", 0, &forward), kExportFound);
    EXPECT_EQ(PeFindExport(&view, "Delta", 0, &forward), kExportFound);
    EXPECT_EQ(PeFindExport(&view, "alpha", 0, &forward), kExportMissing);
    EXPECT_EQ(PeFindExport(&view, "Omega", 0, &forward), kExportMissing);
    EXPECT_EQ(PeFindExport(&view, NULL, 1, &forward), kExportFound);
    EXPECT_EQ(PeFindExport(&view, NULL, 4, &forward), kExportMissing);
    EXPECT_EQ(PeFindExport(&view, NULL, 0, &forward), kExportMissing);
    ASSERT_EQ(PeFindExport(&view, "Beta", 0, &forward), kExportForwarded);
    EXPECT_STREQ(forward, "other.Gamma");
}

}  // namespace
