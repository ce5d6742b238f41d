// The run: program folder, the two paths, the install check, the phases in
// their fixed order, and the exit code.
#pragma once

// Never returns: ends the process with 0 after a full run, or 1 when the
// program folder holds no winamp.exe.
void RunReports();
