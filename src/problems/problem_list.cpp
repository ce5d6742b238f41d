// Each entry is formed whole and appended in one write, so that a run cut
// short leaves whole entries behind. The look into a failed load runs after
// its test is over, outside the watcher's marks: it loads nothing and its
// every read is bounded, so it neither crashes nor stalls. A run where
// everything loads pays for three writes and nothing else.
#include "problems/problem_list.h"

#include "guard/guard_block.h"
#include "guard/skip_list.h"
#include "output/format_bounded.h"
#include "output/text_file.h"
#include "probes/date_time_stamp.h"
#include "probes/program_folder.h"
#include "problems/load_cause.h"

LONG gProblemCount;

namespace {

char gProblemsPath[MAX_PATH];
char gProblemText[2048];
char gCause[1024];
char gSystemText[512];

const char kTitleForm[] = "Plugin problems found by 'Kelvane (External) v2.0' on %s\r\n\r\n";

bool WriteTitle()
{
    FormatBounded(gProblemsPath, sizeof gProblemsPath, "%s\\my_plugin_problems.txt",
                  GetProgramFolder());
    FormatBounded(gProblemText, sizeof gProblemText, kTitleForm, FormatDateTimeStamp());
    return WriteTextToFile(gProblemsPath, gProblemText, 1);
}

void WriteEntry()
{
    if (!gProblemsPath[0])
        return;
    ++gProblemCount;
    WriteTextToFile(gProblemsPath, gProblemText, 0);
}

// The system's own text for the code, its line break cut; "" when it has
// none.
const char* SystemTextOf(DWORD code)
{
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, code, 0, gSystemText, sizeof gSystemText, NULL);
    if (length >= sizeof gSystemText)
        length = 0;
    while (length && (gSystemText[length - 1] == '\r' || gSystemText[length - 1] == '\n' ||
                      gSystemText[length - 1] == ' '))
        --length;
    gSystemText[length] = '\0';
    return gSystemText;
}

}  // namespace

bool BeginProblemList()
{
    gProblemCount = 0;
    return WriteTitle();
}

void WriteNotAnInstallProblems()
{
    WriteTitle();
    WriteTextToFile(gProblemsPath,
                    "No plugins were tested: this folder holds no winamp.exe.\r\n", 0);
}

void EndProblemList()
{
    if (gProblemCount == 0)
        lstrcpynA(gProblemText, "No problems: every file loaded and every input plugin gave its module.\r\n",
                  sizeof gProblemText);
    else
        FormatBounded(gProblemText, sizeof gProblemText, "\r\n%d problem%s found.\r\n",
                      gProblemCount, gProblemCount == 1 ? "" : "s");
    WriteTextToFile(gProblemsPath, gProblemText, 0);
}

void NoteLoadFailure(const char* name, const char* fullPath, DWORD code)
{
    if (!gProblemsPath[0])
        return;
    DWORD attributes = GetFileAttributesA(fullPath);
    const char* cause = CauseOfLoadError(code);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        cause = "It is a folder with a DLL's name.";
    } else if (!cause) {
        FindLoadCause(GetProcessDllSearch(), fullPath, code, gCause, sizeof gCause);
        cause = gCause;
    }
    const char* systemText = SystemTextOf(code);
    FormatBounded(gProblemText, sizeof gProblemText, "%s: does not load, error %u%s%s\r\n%s%s%s",
                  name, code, *systemText ? ": " : "", systemText, *cause ? "    " : "", cause,
                  *cause ? "\r\n" : "");
    WriteEntry();
}

void NotePassedOver(const char* name, LONG stage, const char* fullPath)
{
    const GuardFault* fault = FindPluginSkipFault(stage, fullPath);
    const char* what = stage == kStageCall ? "its winampGetInModule2" : "it";
    const char* when = stage == kStageCall ? "" : " while loading";
    char place[96];
    place[0] = '\0';
    if (!fault) {
        FormatBounded(gProblemText, sizeof gProblemText,
                      "%s: not loaded: its path is longer than 259 characters\r\n", name);
        WriteEntry();
        return;
    }
    if (fault->kind == kFaultCrashed) {
        if (fault->module[0])
            FormatBounded(place, sizeof place, " in %s at offset 0x%08X", fault->module,
                          fault->offset);
        else
            FormatBounded(place, sizeof place, " at 0x%08X, in no module", fault->offset);
    }
    if (fault->byLeftThread) {
        FormatBounded(gProblemText, sizeof gProblemText,
                      fault->kind == kFaultCrashed
                          ? "%s: a thread it left running crashed during a later test "
                            "(exception 0x%08X%s); passed over since\r\n"
                          : "%s: a thread it left running ended the program during a later "
                            "test (exit code %u); passed over since\r\n",
                      name, fault->code, place);
    } else if (fault->kind == kFaultCrashed) {
        FormatBounded(gProblemText, sizeof gProblemText,
                      "%s: %s crashed%s (exception 0x%08X%s); passed over since\r\n", name, what,
                      when, fault->code, place);
    } else if (fault->kind == kFaultHung) {
        FormatBounded(gProblemText, sizeof gProblemText,
                      "%s: %s hung%s for %u ms; passed over since\r\n", name, what,
                      stage == kStageCall ? "" : " in its start-up code (DllMain)", fault->code);
    } else {
        FormatBounded(gProblemText, sizeof gProblemText,
                      "%s: %s ended the program%s (exit code %u); passed over since\r\n", name,
                      what, when, fault->code);
    }
    WriteEntry();
}

void NoteNoInputModule(const char* name, bool exported)
{
    FormatBounded(gProblemText, sizeof gProblemText,
                  "%s: no input plugin: %s\r\n", name,
                  exported ? "its winampGetInModule2 gave no module"
                           : "it exports no winampGetInModule2");
    WriteEntry();
}
