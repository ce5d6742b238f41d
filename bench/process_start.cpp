// What one process start costs inside Wine: starts an exe again and again
// (CreateProcessA, then a wait for its end) and prints the time of each
// start and end in milliseconds, one a line, timed with the performance
// counter. Started on the benchmark's bare host exe, which ends at once,
// it gives the price of the one start a supervised run adds to a run in
// the exe's own process.
//
// Usage: process_start.exe <exe> [starts, default 20]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: process_start.exe <exe> [starts]\n");
        return 2;
    }
    int starts = argc > 2 ? atoi(argv[2]) : 20;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < starts; ++i) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        char commandLine[MAX_PATH + 2];
        snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        if (!CreateProcessA(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                            &process)) {
            fprintf(stderr, "cannot start %s (error %lu)\n", argv[1], GetLastError());
            return 1;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        QueryPerformanceCounter(&after);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        printf("%.3f\n", (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
    }
    return 0;
}
