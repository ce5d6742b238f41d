// The stamp against the user locale's own forms for the same moment.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "probes/date_time_stamp.h"

namespace {

std::string StampFor(const SYSTEMTIME& time)
{
    char date[128] = "", clock[128] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time, NULL, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, NULL, clock, sizeof clock);
    return std::string(date) + " at " + clock;
}

TEST(DateTimeStamp, DateAtTimeInTheUserForms)
{
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    std::string stamp = FormatDateTimeStamp();
    GetLocalTime(&after);
    // The clock may tick between the readings; the stamp is one of them.
    if (stamp != StampFor(before))
        EXPECT_EQ(stamp, StampFor(after));
}

TEST(DateTimeStamp, EveryCallRewritesOneBuffer)
{
    const char* first = FormatDateTimeStamp();
    EXPECT_EQ(FormatDateTimeStamp(), first);
}

} // namespace
