// A unicode form of an API outranks the plain one: braces mark it whether
// the plain form is there too or not. The decoder is only usable with an
// open function, getData and close all present; setTime adds seeking.
#include "compat/export_probe.h"

const ProbedExport kProbedExports[kProbedExportCount] = {
    {"winampGetExtendedFileInfo", &ExportProbe::getExtendedFileInfo},
    {"winampGetExtendedFileInfoW", &ExportProbe::getExtendedFileInfoW},
    {"winampUseUnifiedFileInfoDlg", &ExportProbe::useUnifiedFileInfoDlg},
    {"winampAddUnifiedFileInfoPane", &ExportProbe::addUnifiedFileInfoPane},
    {"winampSetExtendedFileInfo", &ExportProbe::setExtendedFileInfo},
    {"winampSetExtendedFileInfoW", &ExportProbe::setExtendedFileInfoW},
    {"winampGetExtendedRead_open", &ExportProbe::readOpen},
    {"winampGetExtendedRead_openW", &ExportProbe::readOpenW},
    {"winampGetExtendedRead_openW_float", &ExportProbe::readOpenWFloat},
    {"winampGetExtendedRead_getData", &ExportProbe::readGetData},
    {"winampGetExtendedRead_close", &ExportProbe::readClose},
    {"winampGetExtendedRead_setTime", &ExportProbe::readSetTime},
};

void ProbeExports(HMODULE module, ExportProbe* probe)
{
    for (int i = 0; i < kProbedExportCount; ++i)
        probe->*kProbedExports[i].flag = GetProcAddress(module, kProbedExports[i].name) != NULL;
}

bool IsMetadataCapable(const ExportProbe& probe)
{
    return probe.getExtendedFileInfo || probe.getExtendedFileInfoW;
}

const char* MetadataQueryMark(const ExportProbe& probe)
{
    if (probe.getExtendedFileInfoW)
        return "{*}";
    return probe.getExtendedFileInfo ? " * " : "";
}

const char* MetadataSaveMark(const ExportProbe& probe)
{
    if (probe.setExtendedFileInfoW)
        return "{#}";
    return probe.setExtendedFileInfo ? " # " : "";
}

const char* FileInfoDialogMark(const ExportProbe& probe)
{
    // Adding a pane means nothing without the dialog it would go into.
    if (!probe.useUnifiedFileInfoDlg)
        return "  ";
    return probe.addUnifiedFileInfoPane ? "%+" : "% ";
}

const char* DecoderMark(const ExportProbe& probe)
{
    bool unicodeOpen = probe.readOpenW || probe.readOpenWFloat;
    bool open = probe.readOpen || unicodeOpen;
    bool complete = open && probe.readGetData && probe.readClose;
    if (!complete)
        return "    ";
    if (unicodeOpen)
        return probe.readSetTime ? "{||} (Seekable)" : "{||}";
    return probe.readSetTime ? " ||  (Seekable)" : " || ";
}
