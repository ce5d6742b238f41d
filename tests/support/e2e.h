// End-to-end harness: lays out an install folder from fixtures, runs the
// real kelvane.exe in it (from another current directory) and hands back the
// exit code and the exact bytes of both reports.
//
// Paths are Windows paths in the ANSI code page; the test exes run under
// Wine beside kelvane.exe and the fixtures (bin/ and bin/fixtures/).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// bin/: the folder of the running test exe, without a trailing backslash.
std::string BinDir();
// bin/fixtures/NAME
std::string FixturePath(const std::string& name);

// A new, empty folder bin/installs/NAME (an old one of that name is removed
// with everything in it). Returns its path.
std::string MakeInstall(const std::string& name);
// Creates the folder and its missing parents.
void MakeDir(const std::string& path);
// Removes a folder with everything in it; a missing one is fine.
void RemoveTree(const std::string& path);

// Copies bin/fixtures/FIXTURE to DEST; with size > 0 zero bytes are appended
// behind the image so that the copy is exactly size bytes long (it fails the
// test when the image is larger already).
void CopyFixture(const std::string& fixture, const std::string& dest, DWORD size = 0);
void WriteBytes(const std::string& path, const std::string& bytes);
// Marks the file read-only and tells whether the platform then refuses to
// open it for writing: Wine keeps the mark in the Unix write bits, which
// root ignores, so under Wine as root there is no read-only case to show.
bool MakeReadOnly(const std::string& path);
// The names the platform's own search returns for pattern, in its order.
std::vector<std::string> SearchNames(const std::string& pattern);
// The file's bytes; exists is false (and the result empty) when it cannot be read.
std::string ReadBytes(const std::string& path, bool* exists = nullptr);

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    DWORD elapsedMs = 0;         // from the start of the exe to its end
    bool reportExists = false;   // my_plugin_list_ext.txt
    std::string report;
    bool compatExists = false;   // my_plugin_compat_list.txt
    std::string compat;
    bool problemsExists = false; // my_plugin_problems.txt
    std::string problems;
};

struct RunOptions {
    // Name the exe is copied under; Wine's per-exe settings key on it.
    std::string exeName = "kelvane.exe";
    // Windows version Wine reports to this exe ("winxp", "win7", "win10"...),
    // set as Wine's per-application Version; empty keeps the prefix default.
    std::string windowsVersion;
    // Current directory of the run; empty means bin/ (never the install).
    std::string currentDirectory;
    // Copy the exe in before the run (false: it is there already).
    bool copyExe = true;
    // Settings written into the copy of the exe (see FindSettingsBlock);
    // 0 or false keeps the value the exe was built with. Setting any of
    // them fails the test, and runs nothing, when the copy's settings
    // block cannot be found.
    DWORD timeLimitMs = 0;    // how long one plug-in test may take
    DWORD finishGraceMs = 0;  // how long a finished worker gets to end
    bool inProcess = false;   // run the reports in the exe's own process
    // How long the run may take before the harness ends it, with every
    // process it started, and fails the test.
    DWORD waitMs = 120000;
};

// The exe's settings block: the 16 bytes "kelvane.settings" followed by
// three little-endian 32-bit values, the time limit of a plug-in test in
// milliseconds, the grace a finished worker gets to end in milliseconds,
// and the switch that runs the reports in-process (0 or 1). Returns the
// offset of the values, or std::string::npos unless the tag stands in the
// image exactly once.
size_t FindSettingsBlock(const std::string& image);
// The settingIndex-th value (0 to 2) of the block at offset.
DWORD ReadSetting(const std::string& image, size_t offset, int settingIndex);

// Runs kelvane.exe in the install and reads the three reports afterwards.
RunResult RunKelvane(const std::string& install, const RunOptions& options = RunOptions());

// Checks a text against a simple form: '#' stands for one or more digits,
// every other character for itself.
bool MatchesForm(const std::string& text, const std::string& form);

}  // namespace e2e
