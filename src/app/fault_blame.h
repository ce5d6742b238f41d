// Which file a dead or stalled worker leaves to blame, read from the marks
// it left in the shared block, and the skip list that grows by it. Pure
// functions of the block, so that every case can be laid out in a test.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

// Fills blame with the stage and path the next worker must pass over.
// A crash at an address inside a module the worker loaded blames that
// module's load, unless it is the module under test, whose test under way
// takes the blame; a crash elsewhere, a death without a crash and a stall
// blame the test under way. False when nothing can be blamed. The blame's
// fault says what the watcher saw: code is the worker's exit code (the
// exception code when the crash recorder ended it), or the time limit when
// it stalled.
bool BlameFault(const GuardBlock* block, bool stalled, DWORD code, GuardSkip* blame);

// Adds blame to the block's skip list. False when it is there already (the
// skip did not help, so another run would fault the same way) or the list
// is full: the run cannot be finished.
bool AddGuardSkip(GuardBlock* block, const GuardSkip& blame);
