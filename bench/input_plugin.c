/* An input plug-in that hands out its module, so that the compatibility
   pass does its whole work on it: the module call and the lookups of the
   optional exports. It offers the metadata query, the unified dialog and a
   complete seekable decoder, so its row carries marks in every column. The
   optional exports are never called; they only need to be found. */
#include <windows.h>

static struct {
    int version;
    const char* description;
} gModule = {0x100, "bench input plug-in"};

__declspec(dllexport) void* winampGetInModule2(void)
{
    return &gModule;
}

__declspec(dllexport) int winampGetExtendedFileInfo(void) { return 0; }
__declspec(dllexport) int winampUseUnifiedFileInfoDlg(void) { return 0; }
__declspec(dllexport) int winampGetExtendedRead_openW(void) { return 0; }
__declspec(dllexport) int winampGetExtendedRead_getData(void) { return 0; }
__declspec(dllexport) int winampGetExtendedRead_close(void) { return 0; }
__declspec(dllexport) int winampGetExtendedRead_setTime(void) { return 0; }

BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
