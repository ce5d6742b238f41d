// The entry of kelvane_crt.exe, the "before" of the start-up comparison:
// the C runtime's start files call WinMain, which runs the reports as
// src/app/main.cpp's entry does in kelvane.exe.
#include <windows.h>

#include "app/run_reports.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    ExitProcess(RunReports());
}
