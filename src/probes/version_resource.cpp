// Each block is a WORD length, a WORD value length, a WORD type, a
// NUL-ended UTF-16 key, padding to 4 bytes, the value, padding, and then
// its children to the block's end. String values count their length in
// characters (type 1), the fixed record in bytes (type 0).
#include "probes/version_resource.h"

namespace {

const int kMaxVersionBlocks = 128;

struct Block {
    DWORD end;  // past the block
    const WCHAR* key;
    DWORD keyLength;  // characters
    DWORD valueAt;
    DWORD valueLength;  // as the block says, in its type's unit
    WORD type;
    DWORD childrenAt;
};

DWORD Align4(DWORD at)
{
    return (at + 3) & ~3u;
}

WORD WordAt(const BYTE* data, DWORD at)
{
    return (WORD)(data[at] | data[at + 1] << 8);
}

// The block at at within [at, limit); false when it does not fit.
bool ReadBlock(const BYTE* data, DWORD at, DWORD limit, Block* block)
{
    if (at >= limit || limit - at < 6)
        return false;
    DWORD length = WordAt(data, at);
    if (length < 6 || length > limit - at)
        return false;
    block->end = at + length;
    block->valueLength = WordAt(data, at + 2);
    block->type = WordAt(data, at + 4);
    DWORD key = at + 6;
    DWORD p = key;
    while (p + 1 < block->end && WordAt(data, p))
        p += 2;
    if (p + 1 >= block->end)
        return false;
    block->key = (const WCHAR*)(data + key);
    block->keyLength = (p - key) / 2;
    block->valueAt = Align4(p + 2);
    DWORD valueBytes = block->type == 1 ? block->valueLength * 2 : block->valueLength;
    if (block->valueAt > block->end || valueBytes > block->end - block->valueAt)
        return false;
    block->childrenAt = Align4(block->valueAt + valueBytes);
    return true;
}

bool KeyIs(const Block& block, const char* text)
{
    DWORD i = 0;
    for (; text[i]; ++i)
        if (i >= block.keyLength || block.key[i] != (WCHAR)(BYTE)text[i])
            return false;
    return i == block.keyLength;
}

// A string block's value in the ANSI code page, into text (64 characters).
void CopyText(const BYTE* data, const Block& block, char* text)
{
    DWORD characters = block.valueLength;
    const WCHAR* value = (const WCHAR*)(data + block.valueAt);
    while (characters && value[characters - 1] == 0)
        --characters;
    text[0] = '\0';
    if (!characters)
        return;
    // Cut to what the field holds: a double-byte code page may need two
    // bytes a character, so a conversion that does not fit is tried again
    // with half as many.
    if (characters > 63)
        characters = 63;
    int written = WideCharToMultiByte(CP_ACP, 0, value, (int)characters, text, 63, NULL, NULL);
    if (written <= 0 && characters > 31)
        written = WideCharToMultiByte(CP_ACP, 0, value, 31, text, 63, NULL, NULL);
    text[written > 0 ? written : 0] = '\0';
}

}  // namespace

bool ReadVersionResource(const BYTE* data, DWORD length, VersionFacts* facts)
{
    ZeroMemory(facts, sizeof *facts);
    Block root;
    if (!ReadBlock(data, 0, length, &root) || !KeyIs(root, "VS_VERSION_INFO"))
        return false;
    if (root.valueLength >= sizeof(VS_FIXEDFILEINFO)) {
        const VS_FIXEDFILEINFO* fixed = (const VS_FIXEDFILEINFO*)(data + root.valueAt);
        if (fixed->dwSignature == 0xFEEF04BD) {
            facts->hasFileVersion = true;
            facts->fileVersion[0] = HIWORD(fixed->dwFileVersionMS);
            facts->fileVersion[1] = LOWORD(fixed->dwFileVersionMS);
            facts->fileVersion[2] = HIWORD(fixed->dwFileVersionLS);
            facts->fileVersion[3] = LOWORD(fixed->dwFileVersionLS);
        }
    }
    // StringFileInfo, its first table, and the table's strings.
    int blocks = 0;
    Block info;
    for (DWORD at = root.childrenAt; blocks < kMaxVersionBlocks && ReadBlock(data, at, root.end, &info);
         at = Align4(info.end), ++blocks) {
        if (!KeyIs(info, "StringFileInfo"))
            continue;
        Block table;
        if (!ReadBlock(data, info.childrenAt, info.end, &table))
            break;
        Block item;
        for (DWORD p = table.childrenAt; blocks < kMaxVersionBlocks && ReadBlock(data, p, table.end, &item);
             p = Align4(item.end), ++blocks) {
            if (item.type != 1)
                continue;
            if (KeyIs(item, "ProductName"))
                CopyText(data, item, facts->productName);
            else if (KeyIs(item, "CompanyName"))
                CopyText(data, item, facts->companyName);
        }
        break;
    }
    return facts->hasFileVersion || facts->productName[0] || facts->companyName[0];
}
