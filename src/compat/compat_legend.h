// The fixed opening of the compatibility list that explains its marks.
#pragma once

// 18 lines, each ending in CR LF. It holds '%' characters, so it is written
// as it stands and never used as a format.
extern const char kCompatLegend[];
