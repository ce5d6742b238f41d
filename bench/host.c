/* The stand-in for the player's exe in a bench install: the program only
   looks for it and reads its (absent) version resource. */
#include <windows.h>

void WINAPI HostStart(void)
{
    ExitProcess(0);
}
