// Installs laid out folder by folder for the runs that compare a bad
// plug-in's reports with those of its stand-in: the folders the reports
// search, the names the tests give plug-ins there, and the reports with
// their date-time stamps put aside.
#pragma once

#include <string>

namespace e2e {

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
std::string PathIn(const std::string& install, const Folder& folder, const std::string& name);

}  // namespace e2e
