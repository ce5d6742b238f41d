/* A plug-in that ends the process that loads it, from its DllMain: every
   copy of it in a bench install costs the supervisor one worker. */
#include <windows.h>

BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        ExitProcess(0);
    return TRUE;
}
