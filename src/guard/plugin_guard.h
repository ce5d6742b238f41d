// The worker's side of the guard: the marks around every plug-in call of
// both reports, the files it must pass over, and the ranges of the modules
// it loaded. Without a block (a run switched to its own process, one whose
// block could not be made, or a unit test) every mark does nothing and no
// file is skipped.
#pragma once
#include <windows.h>

#include "guard/guard_block.h"

void AttachGuardBlock(GuardBlock* block);

// True when an earlier worker died or stalled in this stage of this file.
bool IsPluginSkipped(LONG stage, const char* path);
// The same question of any block's skip list.
bool HasGuardSkip(const GuardBlock* block, LONG stage, const char* path);

// Marks the start of a test, or a change of stage within one; EndPluginTest
// marks that it returned. Each file's test takes the next number of the run
// (GuardBlock::testNumber), counted on from the block's firstTestNumber. Each mark also forgets an exception seen before
// it: the test that raised it came back, so it was handled.
void BeginPluginTest(LONG report, LONG stage, const char* path);
void EndPluginTest();

// Keeps the address ranges of a module just loaded from path and of the
// modules it brought in (see module_log.h).
void NoteLoadedModule(HMODULE module, const char* path);

// The last mark of a worker: the run is done and ends with exitCode.
void MarkRunFinished(UINT exitCode);
