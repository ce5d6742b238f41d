// The folders are read once per run, when the first failed load is looked
// into, so a run where everything loads never reads them. They are laid out
// one after the other in one buffer, each ended by a ';' that becomes its
// terminator, PATH's own folders last. A PATH longer than the buffer's room
// is left out.
#include "probes/dll_search.h"

#include "output/format_bounded.h"
#include "probes/program_folder.h"

namespace {

DllSearch gProcessSearch;
char gSystemFolder[MAX_PATH];
char gWindowsFolder[MAX_PATH];
char gFolders[4 * MAX_PATH + 32768];

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if ((*text | 0x20) != *prefix)
            return false;
    return true;
}

bool FindProcessModule(const char* name, char* path)
{
    HMODULE module = GetModuleHandleA(name);
    return module && GetModuleFileNameA(module, path, MAX_PATH) != 0;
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
    ZeroMemory(image, sizeof *image);
    if (search->apiSetsBuiltIn && IsApiSetName(name))
        return kDllBuiltIn;
    if (search->findLoadedModule(name, path)) {
        search->openImage(path, image);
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

    // The system's two folders always fit in MAX_PATH; a failed call leaves
    // the zeroed buffer empty and its folder is left out.
    GetSystemDirectoryA(gSystemFolder, MAX_PATH);
    GetWindowsDirectoryA(gWindowsFolder, MAX_PATH);
    FormatBounded(gFolders, 5 * MAX_PATH, "%s;%s;%s\\system;%s;", GetProgramFolder(),
                  gSystemFolder, gWindowsFolder, gWindowsFolder);
    char* end = gFolders + lstrlenA(gFolders);
    DWORD length = GetCurrentDirectoryA(MAX_PATH, end);
    if (length < MAX_PATH)
        end += length;
    *end++ = ';';
    DWORD room = (DWORD)(gFolders + sizeof gFolders - end);
    if (GetEnvironmentVariableA("PATH", end, room) >= room)
        *end = '\0';
    char* folder = gFolders;
    for (char* p = gFolders;; ++p) {
        char c = *p;
        if (c == ';' || c == '\0') {
            *p = '\0';
            if (*folder && search->folderCount < kMaxSearchFolders)
                search->folders[search->folderCount++] = folder;
            folder = p + 1;
        }
        if (c == '\0')
            break;
    }
    return search;
}
