// Which optional parts of the host's plug-in API an input plug-in provides,
// told by the names it exports alone: none of them is ever called. Each of
// the four marks of a list row is a pure function of this record, so every
// case of the marks can be checked without a DLL.
#pragma once
#include <windows.h>

// One presence flag per probed export, in the order they are looked up.
struct ExportProbe {
    bool getExtendedFileInfo;     // winampGetExtendedFileInfo
    bool getExtendedFileInfoW;    // winampGetExtendedFileInfoW
    bool useUnifiedFileInfoDlg;   // winampUseUnifiedFileInfoDlg
    bool addUnifiedFileInfoPane;  // winampAddUnifiedFileInfoPane
    bool setExtendedFileInfo;     // winampSetExtendedFileInfo
    bool setExtendedFileInfoW;    // winampSetExtendedFileInfoW
    bool readOpen;                // winampGetExtendedRead_open
    bool readOpenW;               // winampGetExtendedRead_openW
    bool readOpenWFloat;          // winampGetExtendedRead_openW_float
    bool readGetData;             // winampGetExtendedRead_getData
    bool readClose;               // winampGetExtendedRead_close
    bool readSetTime;             // winampGetExtendedRead_setTime
};

struct ProbedExport {
    const char* name;
    bool ExportProbe::*flag;
};

const int kProbedExportCount = 12;
// The export names and the flag each one sets, in lookup order.
extern const ProbedExport kProbedExports[kProbedExportCount];

// Looks up every probed name in the loaded module, in table order.
void ProbeExports(HMODULE module, ExportProbe* probe);

// Counts toward the summary's share: either metadata query export.
bool IsMetadataCapable(const ExportProbe& probe);

// The four marks of a row: metadata queries (*), metadata saving (#), the
// unified file info dialog (%) and the decoder API (||).
const char* MetadataQueryMark(const ExportProbe& probe);
const char* MetadataSaveMark(const ExportProbe& probe);
const char* FileInfoDialogMark(const ExportProbe& probe);
const char* DecoderMark(const ExportProbe& probe);
