// Functions that only some Windows versions have are looked up at run time;
// one lookup serves every caller, and hands back a plain pointer that a
// cast turns into the caller's function type.
#pragma once
#include <windows.h>

// The function name exports, or NULL.
void* FunctionOf(HMODULE module, const char* name);

// The function kernel32 exports by that name, or NULL.
void* KernelFunction(const char* name);
