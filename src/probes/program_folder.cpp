#include "probes/program_folder.h"

namespace {
char gProgramFolder[MAX_PATH];
bool gProgramFolderKnown = false;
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

const char* GetProgramFolder()
{
    if (!gProgramFolderKnown) {
        gProgramFolderKnown = true;
        DWORD length = GetModuleFileNameA(NULL, gProgramFolder, MAX_PATH);
        // A name cut to the buffer may come back unterminated (XP fills all
        // 260 places); the walk starts on the last stored byte either way and
        // the terminator it puts down lies within the buffer.
        CutPathToFolder(gProgramFolder, length);
    }
    return gProgramFolder;
}
