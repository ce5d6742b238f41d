// When a report was made: the local date and time in the user's own short
// forms, "<date> at <time>".
#pragma once

// One reading of the clock. Returns a static 256-character buffer that the
// next call overwrites.
const char* FormatDateTimeStamp();
