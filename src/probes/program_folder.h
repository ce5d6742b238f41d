// The folder the running exe lives in: every path the program uses is
// formed from it, so the reports land beside the exe whatever the current
// directory is.
//
// Every file call of the program takes ANSI paths, and a folder whose name
// the ANSI code page cannot hold (Cyrillic under 1252, Hangul under 932)
// has no ANSI long name: GetModuleFileNameA puts '?' for those letters and
// names no folder at all. The folder is then spelled by its 8.3 short name
// where the volume keeps one, or else made the current directory and every
// path is spelled relative to it ("."): the loader then takes a relative
// plug-in path first in the exe's own folder, which is this very folder.
#pragma once
#include <windows.h>

// The folder without a trailing backslash; empty when the exe's file name
// holds no backslash; NULL when no spelling of it serves (the run then ends
// with "the reports are not what this run found": it is an install all the
// same). Computed on the first call, which may change the current
// directory; every call returns the same static buffer.
const char* GetProgramFolder();

// What the platform gave for one form of the folder's name in the ANSI
// code page.
enum NameSpelling {
    kNameMissing,  // the platform gave no such name
    kNameLossy,    // some letter has no ANSI form, or the ANSI form overflows MAX_PATH
    kNameSpelled,  // every letter converted, and back again to the same name
};

enum FolderSpelling {
    kFolderLong,      // the name as it is
    kFolderShort,     // its 8.3 short form
    kFolderRelative,  // "." with the folder as the current directory
    kFolderNone,      // nothing serves
};

// WideCharToMultiByte, or a test's stand-in for it.
typedef int(WINAPI* WideToMultiByteFunction)(UINT codePage, DWORD flags, LPCWCH wide,
                                             int wideLength, LPSTR text, int capacity,
                                             LPCCH defaultChar, LPBOOL usedDefaultChar);

// Spells the wide path in codePage (the ANSI one, GetACP()) into text of
// capacity bytes. No best-fit forms: a look-alike letter would name another
// folder, or none. Where the ANSI code page is UTF-8 (Windows 10 1903 on)
// the conversion takes no flag but WC_ERR_INVALID_CHARS and no used-default
// answer, and every name but one with a lone surrogate has a spelling.
NameSpelling SpellInCodePage(const WCHAR* path, UINT codePage, char* text, int capacity,
                             WideToMultiByteFunction convert);

// Which spelling the run uses, from the long name and its short form. Pure,
// so that every combination the platform may give can be tried.
FolderSpelling ChooseFolderSpelling(NameSpelling longName, NameSpelling shortName);

// Cuts a path of length characters at its last backslash, in place. The
// walk goes back by whole ANSI characters (CharPrevA), so a trail byte of a
// double-byte character that has the code of a backslash is never taken for
// a separator. A path whose only backslash is its first character, or that
// holds none, becomes the empty text.
void CutPathToFolder(char* path, DWORD length);

// The file name part of a path: what follows its last backslash, found
// back by whole characters as CutPathToFolder goes.
const char* FileNamePart(const char* path);
