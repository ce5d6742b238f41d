// Bounded printf-style formatting into a fixed buffer.
//
// The contract is StringCchPrintfA's: the result is always terminated within
// the capacity and is a prefix of the full output. The rendering is our own
// so that "%.2f" rounds the same on every Windows, whatever its C runtime.
#pragma once
#include <stdarg.h>
#include <windows.h>

// Status codes, as the SDK names them.
#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#endif

// Renders "%s", "%d", "%u", "%2d", "%04x", "%08X", "%.2f" and "%%"; nothing else occurs in
// the program's formats. Returns S_OK, STRSAFE_E_INSUFFICIENT_BUFFER when the
// output was cut, or E_INVALIDARG (destination untouched) for a capacity of
// 0 or above 2,147,483,647.
HRESULT FormatBounded(char* destination, unsigned int capacity, const char* format, ...);

// The same, with the arguments as a list.
HRESULT FormatBoundedList(char* destination, unsigned int capacity, const char* format,
                          va_list args);
