// A GUI-subsystem exe that opens no window: starting it shows nothing, and
// the two report files and the exit code are its whole output. The command
// line and the show command are not read.
#include <windows.h>

#include "app/supervisor.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    ExitProcess(RunKelvane());
}
