// Which Windows the report was made on, reduced to a small class number,
// with the service-pack text the system reports. The table knows the
// releases from 95 to 7 by name; everything it does not know is one class.
#pragma once
#include <windows.h>

// 1 to 11 for a named release, kUnknownWindowsClass (-1) otherwise.
typedef int WindowsVersionClass;
const WindowsVersionClass kUnknownWindowsClass = -1;

// The names of classes 1 to 11 and, as entry 12, "OS Unknown" for the
// class -1, one after the other, each ended by its NUL: a text with no
// address in it, where a table of pointers would cost a relocation each.
extern const char kWindowsNames[];

// GetVersionExA's shape, so that a test can stand in for the system and
// hand back any record, or fail.
typedef BOOL(WINAPI* GetVersionExAFunction)(OSVERSIONINFOA* record);

// Asks the system once with the 148-byte record and, for version 6.0 only,
// again with the 156-byte extended one to read the product type. The
// service-pack text of the first answer goes to servicePack (128 characters)
// when one is given. The answers' results are not examined: a failed query
// leaves the zero-filled fields at 0.
WindowsVersionClass ClassifyWindowsVersion(char* servicePack);
WindowsVersionClass ClassifyWindowsVersionWith(GetVersionExAFunction getVersionEx,
                                               char* servicePack);

// The class's entry of kWindowsNames.
const char* WindowsNameOf(WindowsVersionClass windowsClass);

// " (text)" after the name, or the empty text when the class is unknown or
// the system reported no service pack.
void FormatServicePackSuffix(WindowsVersionClass windowsClass, const char* servicePack,
                             char* suffix, unsigned int capacity);
