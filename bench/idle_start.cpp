// An exe that ends at once but starts like kelvane.exe: GUI subsystem,
// static C and C++ runtime, and the same DLLs loaded (kernel32, msvcrt,
// user32, version). Its start is the price of a worker's start before the
// worker does any work.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    if (commandLine[0] == '\x01') {
        // Never taken: the calls make the imports the same as the program's.
        CharPrevA(commandLine, commandLine + 1);
        GetFileVersionInfoSizeA(commandLine, NULL);
    }
    return 0;
}
