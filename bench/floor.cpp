// The floor of the benchmark: the least a run over an install can cost. It
// makes the program's eleven category searches and load-tests every entry
// (error mode set and restored around each load), then searches
// Plugins\in_*.dll again and loads and frees each input plug-in once more.
// It writes nothing, formats nothing, looks up no export and calls nothing
// in a plug-in: what the program spends beyond this is its own overhead.
// Linked like kelvane.exe, without the C runtime, so that both start alike.
#include <windows.h>

namespace {

struct SearchRow {
    const char* pattern; // below the program folder
    const char* folder;  // where a found name is loaded from
};

const SearchRow kSearchRows[] = {
    {"\\plugins\\in_*.dll", "\\plugins\\"},
    {"\\plugins\\out_*.dll", "\\plugins\\"},
    {"\\plugins\\vis_*.dll", "\\plugins\\"},
    {"\\plugins\\dsp_*.dll", "\\plugins\\"},
    {"\\plugins\\gen_*.dll", "\\plugins\\"},
    {"\\plugins\\ml_*.dll", "\\plugins\\"},
    {"\\plugins\\pmp_*.dll", "\\plugins\\"},
    {"\\plugins\\enc_*.dll", "\\plugins\\"},
    {"\\system\\*.w5s", "\\system\\"},
    {"\\*.dll", "\\"},
    {"\\plugins\\gracenote\\*.dll", "\\plugins\\gracenote\\"},
};

char gFolder[MAX_PATH];
char gPattern[MAX_PATH * 2];
char gPath[MAX_PATH * 2];

// folder + first + second into the destination, cut to its capacity.
void JoinPath(char* destination, int capacity, const char* first, const char* second)
{
    lstrcpynA(destination, gFolder, capacity);
    int length = lstrlenA(destination);
    lstrcpynA(destination + length, first, capacity - length);
    length = lstrlenA(destination);
    lstrcpynA(destination + length, second, capacity - length);
}

void LoadTestRow(const SearchRow& row)
{
    WIN32_FIND_DATAA found;
    JoinPath(gPattern, sizeof gPattern, row.pattern, "");
    HANDLE search = FindFirstFileA(gPattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        JoinPath(gPath, sizeof gPath, row.folder, found.cFileName);
        UINT kept = SetErrorMode(SEM_FAILCRITICALERRORS);
        HMODULE module = LoadLibraryA(gPath);
        if (module)
            FreeLibrary(module);
        SetErrorMode(kept);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void ReloadInputPlugins()
{
    WIN32_FIND_DATAA found;
    JoinPath(gPattern, sizeof gPattern, "\\Plugins\\in_*.dll", "");
    HANDLE search = FindFirstFileA(gPattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        JoinPath(gPath, sizeof gPath, "\\Plugins\\", found.cFileName);
        HMODULE module = LoadLibraryA(gPath);
        if (module)
            FreeLibrary(module);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace

extern "C" void WINAPI FloorStart(void)
{
    // Bench folders are plain ASCII, so the last backslash is the cut.
    DWORD length = GetModuleFileNameA(NULL, gFolder, MAX_PATH);
    while (length > 0 && gFolder[length - 1] != '\\')
        --length;
    gFolder[length > 0 ? length - 1 : 0] = '\0';

    for (const SearchRow& row : kSearchRows)
        LoadTestRow(row);
    ReloadInputPlugins();
    ExitProcess(0);
}
