#include "support/expected_texts.h"

#include <windows.h>

#include <stdio.h>

#include "support/e2e.h"

namespace e2e {

const char kExpectedFailureLine[] =
    "Winamp plugin file report unable to be generated as this does not appear to be a valid "
    "Winamp install.\n";

const char kExpectedCompatLegend[] =
    "Listing of installed input plugins (in_*) and the relevent apis which they indicate that they\r\n"
    "support to allow you to see how well the plugin is likely to work with different Winamp builds.\r\n"
    "\r\n"
    "Note: This is a best guess at how well the plugins shown should work with Winamp and until\r\n"
    "      you actually use the plugins with Winamp in normal use you will not otherwise know.\r\n"
    "\r\n"
    "\r\n"
    "A * means the plugin has support for metadata queries on a file (2.9+)\r\n"
    "A # means the plugin supports saving modified metadata via Winamp apis (2.9+)\r\n"
    "A % means the plugin supports the unified file info dialog and a '%+' shows it adds its own pages (5.5+)\r\n"
    "A || means the plugin supports the api_decoder used for transcoding/replaygain/etc (5.34+)\r\n"
    "\r\n"
    "A || means the plugin supports the api_decoder used for transcoding/replaygain/etc (5.34+)\r\n"
    "     and '(Seekable)' indicates extra support in processing of audio data via api_decoder\r\n"
    "\r\n"
    "A {} around a symbol means the plugin supports the unicode version of the api\r\n"
    "\r\n"
    "\r\n";

std::string ExpectedCompatSummary(const std::string& install, const std::string& count,
                                  const std::string& share)
{
    std::string summary = "Summary:\r\n\r\n'Kelvane (External)' found " + count +
                          " installed input plugins in '" + install + "\\Plugins'";
    if (!share.empty())
        summary += "\r\n" + share +
                   " of the plugins installed provide the needed 5.x api (\"winampGetExtendedFileInfo(..)\r\n"
                   "or winampGetExtendedFileInfoW(..)\") to allow the formats provided by the plugins to work with\r\n"
                   "most of Winamp 5.x's features (more important with higher versions).";
    return summary;
}

std::string StampForm(bool pm)
{
    switch (GetUserDefaultLCID()) {
    case 0x409:  // en_US: M/d/yyyy h:mm:ss tt
        return pm ? "#/#/# at #:#:# PM" : "#/#/# at #:#:# AM";
    case 0x407:  // de_DE: dd.MM.yyyy HH:mm:ss
        return "#.#.# at #:#:#";
    default:     // en_GB dd/MM/yyyy, ja_JP yyyy/MM/dd; both HH:mm:ss
        return "#/#/# at #:#:#";
    }
}

bool IsStamp(const std::string& stamp)
{
    return MatchesForm(stamp, StampForm(false)) || MatchesForm(stamp, StampForm(true));
}

std::string ExpectedMemoryLine()
{
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    ULONGLONG hundredths = (memory.ullTotalPhys * 100 + (1ull << 29)) >> 30;
    char line[64];
    snprintf(line, sizeof line, "Memory available: %llu.%02llu GB", hundredths / 100,
             hundredths % 100);
    return line;
}

}  // namespace e2e
