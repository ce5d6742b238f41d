// In the worker: notes where each error exception happened, so that a crash
// can be laid at the door of the module that holds (or held) the address,
// and ends the process at once on a crash that nothing handles, before a
// debugger or an error box comes up in front of the user. The supervisor
// sees the worker gone without its finished mark and reads the note.
#pragma once

#include "guard/guard_block.h"

void InstallCrashRecorder(GuardBlock* block);
// Puts the end-on-crash filter and the worker's error mode back after a
// plug-in may have replaced them.
void RestoreCrashRecorder();
