// The user locale (not the system's) decides both forms, and nothing is added
// but " at ": no time zone, no weekday. A format call that fails leaves its
// half as it was; the stamp is made from whatever the buffer then holds.
#include "probes/date_time_stamp.h"

#include <windows.h>

#include "output/format_bounded.h"

namespace {
char gStampDate[128];
char gStampTime[128];
char gStamp[256];
}

const char* FormatDateTimeStamp()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, &now, NULL, gStampDate, 128);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, NULL, gStampTime, 128);
    FormatBounded(gStamp, sizeof gStamp, "%s at %s", gStampDate, gStampTime);
    return gStamp;
}
