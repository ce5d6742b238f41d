// Why a plug-in did not load, as far as the run can tell from the error
// code and from reading the file and the DLLs it needs (never loading
// them): a missing DLL with the chain of files that need it, a function a
// DLL lacks, a file that is no 32-bit Windows DLL. (The side-by-side
// assemblies that a 14001 lacks are not looked for: the system's text for
// the code names the cause, and reading manifests cost too much of the
// exe for so rare a failure.) Whatever the search
// record says is on disk and in the process is what the look sees, so the
// whole decision can be put to a test over made-up folders and images.
#pragma once
#include <windows.h>

#include "probes/dll_search.h"

const LONG kChainDepthLimit = 8;   // files in a chain below the plug-in
const LONG kDllLookupLimit = 64;   // DLL searches of one look
const LONG kMissingNoteLimit = 16; // missing DLLs named

// Writes into cause (capacity characters) what reading path found, for a
// load that failed with code: the file's kind when it is no 32-bit x86
// image; for 126 every DLL missing below it, each once, with its chain; for
// 127 also every function a DLL of the chains lacks. "" when reading finds
// nothing to say. The plug-in is named by the file name part of path.
void FindLoadCause(const DllSearch* search, const char* path, DWORD code, char* cause,
                   DWORD capacity);

// What the code alone tells (the start-up code refused or crashed), or NULL.
const char* CauseOfLoadError(DWORD code);
