// The player's version as one line, from the version resource of its exe:
// the four numbers of the file version and a word or two of its
// SpecialBuild string in square brackets.
#pragma once
#include <windows.h>

typedef BOOL(WINAPI* VerQueryValueFunction)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// What the line reads when any step of reading the resource fails.
extern const char kHostVersionError[];

// "Winamp version: 5.57 Build 2707 [final]" into buffer (cut to capacity),
// and returns buffer; or returns kHostVersionError and leaves buffer alone.
// version.dll is loaded from the system folder for the call and freed; the
// version block is the program's one heap block. Both are released before
// the call returns, whatever path it takes.
const char* BuildHostVersionLine(const char* hostPath, char* buffer, unsigned int capacity);

// "\StringFileInfo\llllcccc\SpecialBuild" for the block's translation list
// when that holds exactly one language and code-page pair, else the empty
// text, asked of the block through version.dll's VerQueryValueA. Returns a
// static 50-character buffer, rewritten by every call.
const char* BuildSpecialBuildQueryPath(const void* block, VerQueryValueFunction verQueryValue);

// The same from a translation list as VerQueryValueA hands it out: the
// words and the length in bytes. Exactly one pair means a length of 4 to 7.
const char* SpecialBuildQueryPathFor(const WORD* translation, UINT length);
