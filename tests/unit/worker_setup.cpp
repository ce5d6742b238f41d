// What the worker does with the functions it looks up: WER's UI off where
// WerSetFlags exists, DEP on where the player's exe carries the mark and
// SetProcessDEPPolicy exists. The doubles stand for the platform's calls
// (Wine offers both, and its DEP and error reporting are its own).
#include <gtest/gtest.h>

#include "guard/worker_setup.h"

namespace {

int gCalls;
DWORD gFlags;

HRESULT WINAPI RecordWerSetFlags(DWORD flags)
{
    ++gCalls;
    gFlags = flags;
    return S_OK;
}

// Fails as under an AlwaysOn or AlwaysOff system policy: nothing to do then.
BOOL WINAPI RecordSetProcessDepPolicy(DWORD flags)
{
    ++gCalls;
    gFlags = flags;
    return FALSE;
}

TEST(WorkerSetup, ErrorReportingUiOffWhereThePlatformOffersIt)
{
    gCalls = 0;
    TurnOffErrorReportingUi(NULL);  // XP
    EXPECT_EQ(gCalls, 0);

    TurnOffErrorReportingUi(RecordWerSetFlags);  // Vista and later
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gFlags, 0x20u);  // WER_FAULT_REPORTING_NO_UI
}

TEST(WorkerSetup, DepAsThePlayerHasIt)
{
    const PeHeaders unmarked = {IMAGE_FILE_MACHINE_I386, IMAGE_FILE_EXECUTABLE_IMAGE,
                                IMAGE_NT_OPTIONAL_HDR32_MAGIC,
                                IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE};
    const PeHeaders marked = {IMAGE_FILE_MACHINE_I386, IMAGE_FILE_EXECUTABLE_IMAGE,
                              IMAGE_NT_OPTIONAL_HDR32_MAGIC,
                              IMAGE_DLLCHARACTERISTICS_NX_COMPAT};
    const PeHeaders markedAmongOthers = {
        IMAGE_FILE_MACHINE_I386, IMAGE_FILE_EXECUTABLE_IMAGE, IMAGE_NT_OPTIONAL_HDR32_MAGIC,
        IMAGE_DLLCHARACTERISTICS_NX_COMPAT | IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE |
            IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE};
    // Every bit but the mark.
    const PeHeaders allButTheMark = {IMAGE_FILE_MACHINE_I386, IMAGE_FILE_EXECUTABLE_IMAGE,
                                     IMAGE_NT_OPTIONAL_HDR32_MAGIC,
                                     (WORD)~IMAGE_DLLCHARACTERISTICS_NX_COMPAT};
    struct Case {
        const char* what;
        const PeHeaders* host;  // NULL: winamp.exe missing or no image
        bool offered;           // SetProcessDEPPolicy exists (XP SP3, Vista SP1 on)
        bool enables;
    };
    const Case cases[] = {
        {"no readable host, offered", NULL, true, false},
        {"no readable host, not offered", NULL, false, false},
        {"unmarked host, offered", &unmarked, true, false},
        {"unmarked host, not offered", &unmarked, false, false},
        {"every other bit, offered", &allButTheMark, true, false},
        {"marked host, offered", &marked, true, true},
        {"marked host among other bits, offered", &markedAmongOthers, true, true},
        {"marked host, not offered (XP before SP3)", &marked, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCalls = 0;
        gFlags = 0;
        MatchHostDep(c.host, c.offered ? RecordSetProcessDepPolicy : NULL);
        EXPECT_EQ(gCalls, c.enables ? 1 : 0);
        if (c.enables)
            EXPECT_EQ(gFlags, 0x1u);  // PROCESS_DEP_ENABLE, alone
    }
}

}  // namespace
