// Every module in the worker's process, logged with the test that brought
// it in and the span of tests in which it was there, so that an address
// is laid on the module that held it at the time: a plug-in's imports are
// the plug-in's, and a range that a later module reuses stays its first
// owner's for a thread of that owner.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

// The loader's own lock, a critical section in the process's environment
// block; its owner is the thread inside the loader.
CRITICAL_SECTION* LoaderLockOf();

// Logs the modules there now as the worker's own (no owner).
void StartModuleLog(GuardBlock* block);
// Logs the modules that appeared since the last look as the test under
// way's, and closes the span of those gone: after the test's load they went
// before it, at its end (atTestEnd) they went in it.
void NoteModules(bool atTestEnd);
