// What a file that the loader refused is, from its first bytes and its
// headers: the things users put where a DLL belongs (an empty or cut-short
// download, the web page of a download link, the archive the DLL came in,
// a DOS or 16-bit program, the build for another processor), each with the
// words an entry says about it and what to do.
#pragma once
#include <windows.h>

#include "probes/pe_image.h"

enum FileKind {
    kFileDll,  // a 32-bit x86 image, whole as far as its headers tell
    kFileEmpty,
    kFileCutShort,
    kFileWebPage,
    kFileZip,
    kFileRar,
    kFile7z,
    kFileDos,
    kFileNe,
    kFileX64,
    kFileArm64,
    kFileArm,
    kFileItanium,
    kFileOtherCpu,
    kFileDamagedPe,
    kFileNoProgram,
};

struct FileKindText {
    FileKind kind;
    // Of the file itself: "It is ...". The cut-short one takes the bytes
    // there are and the bytes its headers say (%u, %u).
    const char* sentence;
    // Of a dependency, after "which ", with its verb ("is ..."); takes the
    // same two figures as the sentence.
    const char* phrase;
    // What to do, after "To do: " (%s: the file's path).
    const char* action;
};

// The kind of a file of fileSize bytes whose first size bytes (all of it,
// or as far as a read went) are given; view is filled by the PE reader.
FileKind ClassifyFile(const BYTE* bytes, DWORD size, DWORD fileSize, PeView* view);

// The kind's row of the table; every kind has one.
const FileKindText* FileKindTextOf(FileKind kind);
