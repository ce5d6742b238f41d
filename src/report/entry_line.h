// One found file's line in the listing, as a pure function of the search
// record: the rules for tabs and sizes can then be checked on records that
// no test folder can hold (a file of 4 GiB, a name that overruns the line).
#pragma once
#include <windows.h>

const unsigned int kEntryLineCapacity = MAX_PATH;

// Writes "name\t[\t](N kb)" into line (kEntryLineCapacity characters): a
// second tab for names shorter than 8 characters so that short names line
// up, and N the low 32 bits of the size in whole units of 1024, rounded
// down. A longer line is cut.
void FormatEntryLine(char* line, const WIN32_FIND_DATAA* found);
