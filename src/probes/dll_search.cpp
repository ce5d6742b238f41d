// The folders are read once per run, when the first failed load is looked
// into, so a run where everything loads never reads them. PATH is kept in a
// fixed buffer: a longer one is cut, and its last folders are not searched.
#include "probes/dll_search.h"

#include "output/format_bounded.h"
#include "probes/program_folder.h"

namespace {

DllSearch gProcessSearch;
char gSystemFolder[MAX_PATH];
char gWindowsFolder[MAX_PATH];
char gSystem16Folder[MAX_PATH];
char gCurrentFolder[MAX_PATH];
char gPathFolders[4096];

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text >= 'A' && *text <= 'Z' ? (char)(*text | 0x20) : *text;
        if (c != *prefix)
            return false;
    }
    return true;
}

bool FindProcessModule(const char* name, char* path)
{
    HMODULE module = GetModuleHandleA(name);
    return module && GetModuleFileNameA(module, path, MAX_PATH) != 0;
}

bool AddFolder(DllSearch* search, const char* folder)
{
    if (!*folder || search->folderCount >= kMaxSearchFolders)
        return false;
    search->folders[search->folderCount++] = folder;
    return true;
}

}  // namespace

bool IsApiSetName(const char* name)
{
    return StartsWith(name, "api-ms-win-") || StartsWith(name, "ext-ms-");
}

bool AreApiSetsBuiltIn(DWORD majorVersion, DWORD minorVersion)
{
    return majorVersion > 6 || (majorVersion == 6 && minorVersion >= 1);
}

LONG FindDll(const DllSearch* search, const char* name, char* path, FileImage* image)
{
    if (search->apiSetsBuiltIn && IsApiSetName(name))
        return kDllBuiltIn;
    if (search->findLoadedModule(name, path)) {
        if (!search->openImage(path, image))
            image->size = 0, image->bytes = NULL, image->mapping = NULL;
        return kDllLoaded;
    }
    for (int i = 0; i < search->folderCount; ++i)
        if (FormatBounded(path, MAX_PATH, "%s\\%s", search->folders[i], name) == S_OK &&
            search->openImage(path, image))
            return kDllFile;
    return kDllMissing;
}

const DllSearch* GetProcessDllSearch()
{
    DllSearch* search = &gProcessSearch;
    if (search->openImage)
        return search;
    search->findLoadedModule = FindProcessModule;
    search->openImage = OpenFileImage;
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    search->apiSetsBuiltIn =
        GetVersionExA(&version) && AreApiSetsBuiltIn(version.dwMajorVersion, version.dwMinorVersion);

    AddFolder(search, GetProgramFolder());
    // The system's two folders always fit in MAX_PATH; a failed call leaves
    // the zeroed buffer empty and the folder is left out.
    GetSystemDirectoryA(gSystemFolder, MAX_PATH);
    AddFolder(search, gSystemFolder);
    GetWindowsDirectoryA(gWindowsFolder, MAX_PATH);
    if (gWindowsFolder[0])
        FormatBounded(gSystem16Folder, MAX_PATH, "%s\\system", gWindowsFolder);
    AddFolder(search, gSystem16Folder);
    AddFolder(search, gWindowsFolder);
    if (GetCurrentDirectoryA(MAX_PATH, gCurrentFolder) < MAX_PATH)
        AddFolder(search, gCurrentFolder);
    DWORD length = GetEnvironmentVariableA("PATH", gPathFolders, sizeof gPathFolders);
    if (length >= sizeof gPathFolders)
        gPathFolders[sizeof gPathFolders - 1] = '\0';
    else if (length == 0)
        gPathFolders[0] = '\0';
    // Each folder of PATH ends at its ';', which becomes its terminator.
    char* folder = gPathFolders;
    for (char* p = gPathFolders;; ++p) {
        char c = *p;
        if (c == ';' || c == '\0') {
            *p = '\0';
            AddFolder(search, folder);
            folder = p + 1;
        }
        if (c == '\0')
            break;
    }
    return search;
}
