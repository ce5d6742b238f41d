// Writing one piece of a report: open, write, close. No handle is kept
// between pieces, so every piece stands alone and a failure loses only it.
#pragma once
#include <windows.h>

// overwrite nonzero: the file afterwards holds exactly text.
// overwrite zero: text is added behind the file's end.
// A missing file is created; a file that cannot be opened drops the text.
// True when the file was opened and took the whole text: a report whose
// first write fails is not what the run found.
bool WriteTextToFile(const char* path, const char* text, int overwrite);

// The same for the text FormatBounded makes of format and the arguments,
// cut at 2,047 characters.
bool WriteFormattedToFile(const char* path, int overwrite, const char* format, ...);

// Keeps the length of the file that path names as the run's own writes
// leave it: every later WriteTextToFile and CutTextFile given this very
// buffer (the pointer, not an equal text) updates *length, so a run can say
// where each report stood without asking the file system. Up to three
// files; the path buffer and *length must live as long as the writes.
void TrackTextFileLength(const char* path, DWORD* length);

// Cuts the file back to length bytes (a resumed run drops what a dead
// worker wrote past its last checkpoint). True when the file now has that
// length; a missing file is left missing.
bool CutTextFile(const char* path, DWORD length);
