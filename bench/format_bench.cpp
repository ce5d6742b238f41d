// Throughput of FormatBounded beside the C runtime's formatting on the
// program's own formats and buffer sizes. Timed inside the process with the
// performance counter: each measure repeats one call until the target time
// has passed, the implementations take turns within every round, and the
// median of the rounds is printed, so that drift of the machine hits all
// of them alike.
//
// Usage: format_bench.exe [seconds per measure, default 0.2] [rounds, default 3]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "output/format_bounded.h"

namespace {

enum Implementation { kBounded, kMsvcrt, kCrtSnprintf, kImplementationCount };

#if defined(__USE_MINGW_ANSI_STDIO) && __USE_MINGW_ANSI_STDIO
const char kSnprintfName[] = "snprintf (mingw-w64's own)";
#else
const char kSnprintfName[] = "snprintf (msvcrt)";
#endif

const char* const kImplementationNames[kImplementationCount] = {
    "FormatBounded (built " KELVANE_OPTIMIZE_LEVEL ")", "_snprintf (msvcrt)", kSnprintfName};

enum Arguments { kEntry, kSummary, kMemory, kCompatRow, kPath, kVersionKey };

struct FormatCase {
    const char* format;
    unsigned int capacity;
    Arguments arguments;
};

const FormatCase kCases[] = {
    {"%s\t%s(%d kb)", 260, kEntry},
    {"\r\n%2d %s plugin%s installed", 2048, kSummary},
    {"Memory available: %.2f GB\r\n", 2048, kMemory},
    {"%s\t%s\t%s\t%s\t%s\r\n", 2048, kCompatRow},
    {"%s\\plugins\\%s", 260, kPath},
    {"\\StringFileInfo\\%04x%04x\\SpecialBuild", 260, kVersionKey},
};
const int kCaseCount = sizeof kCases / sizeof kCases[0];

char gBuffer[2048];
volatile char gSink;

// One call of the implementation on the case, with the arguments a run of
// the program would pass.
void FormatOnce(Implementation implementation, const FormatCase& c)
{
    char* d = gBuffer;
    unsigned int n = c.capacity;
    const char* f = c.format;
#define KELVANE_FORMAT_ALL(...)                                          \
    switch (implementation) {                                            \
    case kBounded: FormatBounded(d, n, f, __VA_ARGS__); break;           \
    case kMsvcrt: _snprintf(d, n - 1, f, __VA_ARGS__); d[n - 1] = 0; break; \
    default: snprintf(d, n, f, __VA_ARGS__); break;                      \
    }
    switch (c.arguments) {
    case kEntry: KELVANE_FORMAT_ALL("in_demo.dll", "", 51); break;
    case kSummary: KELVANE_FORMAT_ALL(12, "Input", "s"); break;
    case kMemory: KELVANE_FORMAT_ALL(3.9921875); break;
    case kCompatRow:
        KELVANE_FORMAT_ALL("in_alpha.dll", "{*}", "{#}", "%+", "{||} (Seekable)");
        break;
    case kPath: KELVANE_FORMAT_ALL("C:\\Program Files\\Winamp", "in_demo.dll"); break;
    case kVersionKey: KELVANE_FORMAT_ALL(0x0409, 0x04b0); break;
    }
#undef KELVANE_FORMAT_ALL
    gSink = gBuffer[0];
}

double gTicksPerSecond;

double Now()
{
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return (double)ticks.QuadPart / gTicksPerSecond;
}

// Calls per second of one implementation on one case over about `seconds`.
double MeasureRate(Implementation implementation, const FormatCase& c, double seconds)
{
    const int kBatch = 1000;
    long long calls = 0;
    double start = Now();
    double elapsed;
    do {
        for (int i = 0; i < kBatch; ++i)
            FormatOnce(implementation, c);
        calls += kBatch;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    return (double)calls / elapsed;
}

double Median(double* values, int count)
{
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && values[j] < values[j - 1]; --j) {
            double swap = values[j];
            values[j] = values[j - 1];
            values[j - 1] = swap;
        }
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

// The format as source text, with its control characters escaped.
const char* Escaped(const char* format)
{
    static char text[128];
    int length = 0;
    for (; *format && length < (int)sizeof text - 3; ++format) {
        char c = *format;
        const char* escape = c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : 0;
        if (escape) {
            text[length++] = escape[0];
            text[length++] = escape[1];
        } else {
            text[length++] = c;
        }
    }
    text[length] = 0;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 0.2;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    if (seconds <= 0)
        seconds = 0.2;
    if (rounds < 1 || rounds > 99)
        rounds = 3;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    gTicksPerSecond = (double)frequency.QuadPart;

    printf("Formatting throughput: calls per second, median of %d rounds of %.2f s per measure\n",
           rounds, seconds);
    printf("  B = %s, M = %s, S = %s\n", kImplementationNames[kBounded],
           kImplementationNames[kMsvcrt], kImplementationNames[kCrtSnprintf]);
    printf("  %-40s %12s %12s %12s %6s %6s\n", "format", "B calls/s", "M calls/s", "S calls/s",
           "B/M", "B/S");
    for (int i = 0; i < kCaseCount; ++i) {
        const FormatCase& c = kCases[i];
        double rates[kImplementationCount][99];
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < kImplementationCount; ++k)
                rates[k][round] = MeasureRate((Implementation)k, c, seconds);
        double median[kImplementationCount];
        for (int k = 0; k < kImplementationCount; ++k)
            median[k] = Median(rates[k], rounds);

        // The runtimes must agree with FormatBounded here, or the race is
        // not between equals.
        char expected[2048];
        FormatOnce(kBounded, c);
        strcpy(expected, gBuffer);
        const char* differs = "";
        for (int k = kMsvcrt; k < kImplementationCount; ++k) {
            FormatOnce((Implementation)k, c);
            if (strcmp(expected, gBuffer) != 0)
                differs = "  (output differs)";
        }
        char quoted[160];
        snprintf(quoted, sizeof quoted, "\"%s\"", Escaped(c.format));
        printf("  %-40s %12.0f %12.0f %12.0f %6.2f %6.2f%s\n", quoted, median[kBounded],
               median[kMsvcrt], median[kCrtSnprintf], median[kBounded] / median[kMsvcrt],
               median[kBounded] / median[kCrtSnprintf], differs);
    }
    return 0;
}
