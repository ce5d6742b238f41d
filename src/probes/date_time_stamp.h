// When a report was made, as the user would write it: the date and the time
// in the forms the user's locale sets, from one reading of the clock.
#pragma once

// "<date> at <time>". Returns a static buffer that the next call overwrites.
const char* FormatDateTimeStamp();
