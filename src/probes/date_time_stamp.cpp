// The user's locale, not the system's, sets the forms: the reader of the
// report is the user who ran it. Date and time come from one reading of the
// clock, so they cannot straddle midnight. A failed format call leaves its
// buffer as it was and the stamp is built from that.
#include "probes/date_time_stamp.h"

#include <windows.h>

#include "output/format_bounded.h"

namespace {
char gDateText[128];
char gTimeText[128];
char gStamp[256];
}

const char* FormatDateTimeStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, &now, NULL, gDateText, sizeof gDateText);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, NULL, gTimeText, sizeof gTimeText);
    FormatBounded(gStamp, sizeof gStamp, "%s at %s", gDateText, gTimeText);
    return gStamp;
}
