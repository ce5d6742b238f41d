// The stamp: one reading of the clock in the user's own short date and time
// forms, joined by " at ". The test sets the user's forms to pictures that
// no locale has by default, so a stamp built from anything else (fixed
// pictures, the locale's forms without the user's changes, the long date)
// shows. The forms live in the prefix's registry, where every process of
// the suite reads them: this exe runs alone (date_time_stamp.cmake) and
// puts them back at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>

#include "probes/date_time_stamp.h"

namespace {

// The stamp for one moment under the forms "yyyy-MM-dd" and "HH.mm.ss".
std::string StampUnderTestForms(const SYSTEMTIME& t)
{
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u at %02u.%02u.%02u", t.wYear, t.wMonth, t.wDay,
             t.wHour, t.wMinute, t.wSecond);
    return stamp;
}

std::string UserForm(LCTYPE type)
{
    char form[80] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, type, form, sizeof form);
    return form;
}

TEST(DateTimeStamp, UserShortDateAndTimeFormsJoinedByAt)
{
    const std::string date = UserForm(LOCALE_SSHORTDATE);
    const std::string time = UserForm(LOCALE_STIMEFORMAT);
    ASSERT_FALSE(date.empty() || time.empty());
    bool set = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd") &&
               SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, "HH.mm.ss");
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    std::string stamp = FormatDateTimeStamp();
    GetLocalTime(&after);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, date.c_str());
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, time.c_str());
    ASSERT_TRUE(set) << "the user's forms cannot be set";
    EXPECT_EQ(UserForm(LOCALE_SSHORTDATE), date);
    EXPECT_EQ(UserForm(LOCALE_STIMEFORMAT), time);
    // The clock may tick between the readings; the stamp is one of them.
    EXPECT_TRUE(stamp == StampUnderTestForms(before) || stamp == StampUnderTestForms(after))
        << stamp;
}

TEST(DateTimeStamp, EveryCallRewritesOneBuffer)
{
    const char* first = FormatDateTimeStamp();
    EXPECT_EQ(FormatDateTimeStamp(), first);
}

} // namespace
