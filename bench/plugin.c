/* A plug-in that loads and does nothing: every copy of it in a bench
   install costs the loader's work alone. No C runtime, no exports. */
#include <windows.h>

BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
