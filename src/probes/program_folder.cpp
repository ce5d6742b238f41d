#include "probes/program_folder.h"

namespace {
// Vista's, hidden below Vista's version in winnls.h.
const DWORD kWcErrInvalidChars = 0x80;

char gProgramFolder[MAX_PATH];
bool gProgramFolderKnown = false;
const char* gProgramFolderResult;

// Read from the image at run time: a test patches its copy of the exe (the
// tag marks the place) to pass over the short name, which Wine makes up for
// every folder, so that the relative spelling runs too.
struct FolderSettings {
    char tag[16];
    DWORD ignoreShortName;
};
const FolderSettings kFolderSettingsImage = {
    {'k', 'e', 'l', 'v', 'a', 'n', 'e', '.', 'f', 'o', 'l', 'd', 'e', 'r', 's', '.'},
    0,
};
const volatile FolderSettings& kFolderSettings = kFolderSettingsImage;

// The wide path in the ANSI code page, into gProgramFolder.
NameSpelling SpellAnsi(const WCHAR* path)
{
    return SpellInCodePage(path, GetACP(), gProgramFolder, MAX_PATH, WideCharToMultiByte);
}

const char* FindProgramFolder()
{
    WCHAR exe[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, exe, MAX_PATH);
    NameSpelling longName = kNameMissing;
    NameSpelling shortName = kNameMissing;
    if (length != 0 && length < MAX_PATH) {
        longName = SpellAnsi(exe);
        if (longName != kNameSpelled && !kFolderSettings.ignoreShortName) {
            WCHAR shortExe[MAX_PATH];
            DWORD shortLength = GetShortPathNameW(exe, shortExe, MAX_PATH);
            if (shortLength != 0 && shortLength < MAX_PATH)
                shortName = SpellAnsi(shortExe);
        }
    }
    switch (ChooseFolderSpelling(longName, shortName)) {
    case kFolderLong:
        // gProgramFolder holds the long name: the short one was not asked.
    case kFolderShort:
        CutPathToFolder(gProgramFolder, (DWORD)lstrlenA(gProgramFolder));
        return gProgramFolder;
    case kFolderRelative: {
        WCHAR* cut = exe + length;
        while (cut != exe && *cut != L'\\')
            --cut;
        *cut = L'\0';
        if (!SetCurrentDirectoryW(exe))
            return NULL;
        gProgramFolder[0] = '.';
        gProgramFolder[1] = '\0';
        return gProgramFolder;
    }
    default:
        return NULL;
    }
}
}  // namespace

NameSpelling SpellInCodePage(const WCHAR* path, UINT codePage, char* text, int capacity,
                             WideToMultiByteFunction convert)
{
    BOOL lossy = FALSE;
    bool utf8 = codePage == CP_UTF8;
    int length = convert(codePage, utf8 ? kWcErrInvalidChars : WC_NO_BEST_FIT_CHARS, path, -1,
                         text, capacity, NULL, utf8 ? NULL : &lossy);
    return length == 0 || lossy ? kNameLossy : kNameSpelled;
}

FolderSpelling ChooseFolderSpelling(NameSpelling longName, NameSpelling shortName)
{
    if (longName == kNameSpelled)
        return kFolderLong;
    if (longName == kNameMissing)
        return kFolderNone;
    return shortName == kNameSpelled ? kFolderShort : kFolderRelative;
}

void CutPathToFolder(char* path, DWORD length)
{
    if (length == 0) {
        path[0] = '\0';
        return;
    }
    // The walk starts on the last whole character, not on the last byte:
    // a name that ends in a double-byte character with a backslash-coded
    // trail byte must not be cut there either.
    char* cursor = CharPrevA(path, path + length);
    while (*cursor != '\\' && cursor != path)
        cursor = CharPrevA(path, cursor);
    *cursor = '\0';
}

const char* FileNamePart(const char* path)
{
    const char* name = path + lstrlenA(path);
    while (name > path) {
        const char* previous = CharPrevA(path, name);
        if (*previous == '\\')
            break;
        name = previous;
    }
    return name;
}

const char* GetProgramFolder()
{
    if (!gProgramFolderKnown) {
        gProgramFolderKnown = true;
        gProgramFolderResult = FindProgramFolder();
    }
    return gProgramFolderResult;
}
