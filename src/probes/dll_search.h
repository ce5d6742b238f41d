// Where the loader finds a DLL that a module loaded by its full path
// imports, in the order it looks (safe search, the default from XP SP2 on):
// the modules already in the process, the exe's folder, the system folder,
// the 16-bit system folder, the Windows folder, the current folder, then
// every folder of PATH. The DLLs Windows always takes from the system folder
// (KnownDLLs) need no table of their own: they stand in the system folder,
// so the search finds them whichever way it goes. API-set names are the
// system's own from Windows 7 on. The two questions put to the system go
// through the search record, so a test can lay out any folders it likes.
#pragma once
#include <windows.h>

#include "probes/file_image.h"

const int kMaxSearchFolders = 40;

struct DllSearch {
    // The file of a module of this name already in the process, into path
    // (MAX_PATH characters); false when there is none.
    bool (*findLoadedModule)(const char* name, char* path);
    // The file's image; false when there is no such file.
    bool (*openImage)(const char* path, FileImage* image);
    const char* folders[kMaxSearchFolders];
    int folderCount;
    bool apiSetsBuiltIn;
};

// api-ms-win-* and ext-ms-*, in any case.
bool IsApiSetName(const char* name);
// Windows 7 (6.1) and later resolve API-set names themselves.
bool AreApiSetsBuiltIn(DWORD majorVersion, DWORD minorVersion);

const LONG kDllMissing = 0;
const LONG kDllBuiltIn = 1;  // an API-set name: nothing to read
const LONG kDllLoaded = 2;   // in the process already: path and image are its file's
const LONG kDllFile = 3;     // found in a folder: path and image are that file's
// On kDllLoaded and kDllFile the image is open (size 0 when the loaded
// module's file could not be read) and the caller closes it.
LONG FindDll(const DllSearch* search, const char* name, char* path, FileImage* image);

// This process's search: its folders, its modules, the disk and the running
// Windows. Fills the record once; later calls return the same one.
const DllSearch* GetProcessDllSearch();
