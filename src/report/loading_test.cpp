// A plug-in is loaded into this very process and freed at once; only
// whether a module results is reported. The error mode is set for the load
// alone, so that a missing drive or a dependency the system cannot find
// brings up no box nobody is there to answer, and is put back afterwards.
// It keeps Windows' error box off as well: the mode replaces the whole set.
// The whole test, the module's detach included, is marked for the guard.
#include <windows.h>

#include "guard/plugin_guard.h"
#include "output/text_file.h"
#include "report/plugin_listing.h"

const char kLoadingTestFailedMark[] = "\tLoading test failed";

void RunLoadingTest(const char* fullPath, const char* reportPath)
{
    BeginPluginTest(kReportPluginList, kStageLoad, fullPath);
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    HMODULE module = LoadLibraryA(fullPath);
    if (!module) {
        WriteTextToFile(reportPath, kLoadingTestFailedMark, 0);
    } else {
        NoteLoadedModule(module, fullPath);
        FreeLibrary(module);
    }
    SetErrorMode(previousMode);
    EndPluginTest();
}
