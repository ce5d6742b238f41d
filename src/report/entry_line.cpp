// Only the low half of the size is read: plug-ins are far below 4 GiB, and
// the "%d" of the line holds any low half shifted down by 10 bits.
#include "report/entry_line.h"

#include "output/format_bounded.h"

void FormatEntryLine(char* line, const WIN32_FIND_DATAA* found)
{
    const char* secondTab = lstrlenA(found->cFileName) < 8 ? "\t" : "";
    FormatBounded(line, kEntryLineCapacity, "%s\t%s(%d kb)", found->cFileName, secondTab,
                  (int)(found->nFileSizeLow >> 10));
}
