// The exe's entry: the loader calls it once the process is up, with no C
// runtime before it (no start files, no msvcrt), so nothing runs ahead of
// the reports and the exe stays a few KB. A GUI-subsystem exe that opens no
// window: starting it shows nothing, and the two report files and the exit
// code are its whole output. The command line and the show command are not
// read. Only the exe links this file; the tests link the same code behind
// GoogleTest's own main.
#include <windows.h>

#include "app/supervisor.h"

extern "C" void WINAPI KelvaneStart(void)
{
    ExitProcess(RunKelvane());
}
