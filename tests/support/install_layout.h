// Installs laid out folder by folder for the runs that compare a bad
// plug-in's reports with those of its stand-in: the folders the reports
// search, the names the tests give plug-ins there, and the reports with
// their date-time stamps put aside.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace e2e {

// A short time limit, so that a stall costs seconds and not half a minute,
// and a short grace for a worker that has finished but does not end.
const DWORD kTimeLimitMs = 3000;
const DWORD kFinishGraceMs = 2000;
// What one fault may cost beyond its time limit or grace: ending the
// worker and starting a fresh one, on a busy machine.
const DWORD kFaultSlackMs = 2500;

// Every bad plug-in and its stand-in are padded to this size, so that both
// list as "(8 kb)".
const DWORD kPluginSize = 8192;

// The stand-ins: a DLL that fails to load, and one that loads.
const char kFailsToLoad[] = "plugin_missing_dependency.dll";
const char kLoads[] = "plugin_ok.dll";

// A folder of the install (below it; "" is the install folder itself), and
// the prefix and extension of the plug-ins a test puts there.
struct Folder {
    const char* path;
    const char* prefix;
    const char* extension;
};

extern const Folder kInput;
extern const Folder kOutput;
extern const Folder kVisualisation;
extern const Folder kDsp;
extern const Folder kGeneral;
extern const Folder kMediaLibrary;
extern const Folder kSystem;
extern const Folder kRoot;
// Named apart from the root's DLLs, so that a line of the report tells
// which folder it is from.
extern const Folder kGracenote;
extern const Folder kAllFolders[9];

std::string FileName(const Folder& folder, const char* stem);

// A fixture and the name it is copied to.
struct Plugin {
    const char* fixture;
    const char* name;
};

// A new install bin/installs/NAME of a plain player (host_plain.exe as
// winamp.exe; none without withHost) and the plug-ins given, each copied
// into Plugins under its name, in the order given. Returns its path.
std::string MakeInputInstall(const std::string& name, const std::vector<Plugin>& plugins,
                             bool withHost = true);
std::string PathIn(const std::string& install, const Folder& folder, const std::string& name);

// The time limit and grace of every bad-vs-stand-in run: short, so that a
// stall costs little.
RunOptions ShortLimits();

// A case's two runs in the same folder: with the bad plug-ins, then with
// their stand-ins.
struct CaseRuns {
    RunResult bad;
    RunResult clean;
};

// layOut puts the plug-ins in the install: the bad ones, or with standIn
// their stand-ins in their place.
CaseRuns RunBadThenStandIns(const std::string& install,
                            const std::function<void(bool standIn)>& layOut,
                            const RunOptions& options);

}  // namespace e2e
