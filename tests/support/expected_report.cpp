#include "support/expected_report.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include "support/expected_texts.h"

namespace e2e {

const char kExpectedHeaderMiddle[] =
    "\r\n"
    "If you see `Loading test failed' against an entry then there is a likely chance that the\r\n"
    "plugin will not be correctly loaded by Winamp (this is often due to a missing dependancy).\r\n"
    "Visit http://www.dependencywalker.com/ for an app which allows you to see what is missing.\r\n"
    "\r\n"
    "\r\n"
    "<< OS Information >>\r\n"
    "\r\n";

namespace {

const char kCountedNote[] = "\r\n";
const char kUncountedNote[] = "(These are not included in the plugin counts below)\r\n\r\n";

struct ExpectedRow {
    const char* heading;
    const char* note;
    const char* summaryName;  // null for the rows kept out of the summary
};

const ExpectedRow kExpectedRows[] = {
    {"<< Input plugins >>", kCountedNote, "Input"},
    {"<< Output plugins >>", kCountedNote, "Output"},
    {"<< Visualisation plugins >>", kCountedNote, "Visualisation"},
    {"<< DSP plugins >>", kCountedNote, "DSP"},
    {"<< General Purpose plugins >>", kCountedNote, "General Purpose"},
    {"<< Media Library plugins >>", kCountedNote, "Media Library"},
    {"<< Portable plugins >>", kCountedNote, "Portable"},
    {"<< Encoder plugins >>", kCountedNote, "Encoder"},
    {"<< System Components (*.w5s) >>", kUncountedNote, nullptr},
    {"<< Root Winamp Folder Dlls >>", kUncountedNote, nullptr},
    {"<< Gracenote Folder (Plugins\\Gracenote) Dlls >>", kUncountedNote, nullptr},
};
const int kExpectedRowCount = sizeof kExpectedRows / sizeof kExpectedRows[0];

// The text up to and including the first CR LF at or after *from.
std::string TakeLine(const std::string& text, size_t* from)
{
    size_t end = text.find("\r\n", *from);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string line = text.substr(*from, end - *from);
    *from = end;
    return line;
}

}  // namespace

std::string ExpectHeader(const std::string& report, const std::string& versionLine,
                         const std::string& windows)
{
    size_t at = 0;
    EXPECT_EQ(TakeLine(report, &at),
              "Generating Winamp plugin file report for " + versionLine + "\r\n");
    std::string stampLine = TakeLine(report, &at);
    const std::string lead = kExpectedStampLead;
    EXPECT_EQ(stampLine.substr(0, lead.size()), lead);
    EXPECT_TRUE(stampLine.size() > lead.size() + 2 &&
                IsStamp(stampLine.substr(lead.size(), stampLine.size() - lead.size() - 2)))
        << stampLine;
    const std::string middle = kExpectedHeaderMiddle;
    EXPECT_EQ(report.substr(at, middle.size()), middle);
    at += middle.size();
    EXPECT_EQ(TakeLine(report, &at), "Running on: Windows " + windows + "\r\n");
    EXPECT_EQ(TakeLine(report, &at), ExpectedMemoryLine() + "\r\n");
    return report.substr(at < report.size() ? at : report.size());
}

std::string ExpectedBody(const std::vector<ListedEntry>& entries)
{
    std::string body;
    std::vector<int> counts;
    for (int row = 0; row < kExpectedRowCount; ++row) {
        body += std::string("\r\n\r\n") + kExpectedRows[row].heading + "\r\n" +
                kExpectedRows[row].note;
        int found = 0;
        for (const ListedEntry& entry : entries) {
            if (entry.row == row) {
                body += entry.line + "\r\n";
                ++found;
            }
        }
        body += found ? "(" + std::to_string(found) + " found)\r\n" : "none found\r\n";
        if (kExpectedRows[row].summaryName)
            counts.push_back(found);
    }
    return body + ExpectedSummary(counts);
}

std::string ExpectedSummary(const std::vector<int>& counts)
{
    std::string summary = "\r\n\r\n<< Summary of installed plugins >>\r\n";
    int total = 0;
    for (size_t row = 0; row < counts.size() && kExpectedRows[row].summaryName; ++row) {
        // A row reads "plugins" for every count but 1, the total only above 1.
        char line[128];
        snprintf(line, sizeof line, "\r\n%2d %s plugin%s installed", counts[row],
                 kExpectedRows[row].summaryName, counts[row] == 1 ? "" : "s");
        summary += line;
        total += counts[row];
    }
    return summary + "\r\n\r\nTotal: " + std::to_string(total) + " plugin" +
           (total > 1 ? "s" : "") + " installed";
}

}  // namespace e2e
