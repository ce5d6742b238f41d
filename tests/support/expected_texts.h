// Texts the reports must hold, written out by hand once for every test that
// compares whole files, and the forms of the lines that vary from run to run.
#pragma once

#include <string>

namespace e2e {

// The whole plugin file report of a folder without winamp.exe.
extern const char kExpectedFailureLine[];

// The 18 lines that follow the compatibility list's header line.
extern const char kExpectedCompatLegend[];

// The list's closing summary for count plug-ins found in install; with
// share ("66% (2)") the percentage line follows.
std::string ExpectedCompatSummary(const std::string& install, const std::string& count,
                                  const std::string& share = "");

// The form (see MatchesForm) of a stamp in this process's user locale:
// en_US, en_GB, de_DE or ja_JP; time half ending in " AM"/" PM" for en_US
// is given by pm.
std::string StampForm(bool pm = false);
// True when stamp has the form of this locale's stamps.
bool IsStamp(const std::string& stamp);

// "Memory available: N.NN GB" for this machine, rounded half up from the
// exact byte count.
std::string ExpectedMemoryLine();

}  // namespace e2e
