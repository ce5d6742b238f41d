// The folder the running exe lives in: every path the program uses is
// formed from it, so the reports land beside the exe whatever the current
// directory is.
#pragma once
#include <windows.h>

// The folder without a trailing backslash; empty when the exe's file name
// holds no backslash or cannot be had. Computed on the first call; every
// call returns the same static buffer.
const char* GetProgramFolder();

// Cuts a path of length characters at its last backslash, in place. The
// walk goes back by whole ANSI characters (CharPrevA), so a trail byte of a
// double-byte character that has the code of a backslash is never taken for
// a separator. A path whose only backslash is its first character, or that
// holds none, becomes the empty text.
void CutPathToFolder(char* path, DWORD length);
