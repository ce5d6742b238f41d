// The plugin file report as the tests expect it: the header's fixed middle
// lines once, and the body built from a table of listed entries, so that a
// test writes down only what its install holds. Every heading, note and
// summary word is written out here by hand; nothing comes from the
// program's own tables.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Lines 3 to 10 of the header: from the empty line behind the stamp line to
// the empty line before "Running on:", each with its CR LF.
extern const char kExpectedHeaderMiddle[];

// Checks that the report opens with the twelve header lines for the host
// version line and the Windows text ("XP (Service Pack 3)"); the stamp and
// the memory figure are checked against their forms. Returns what follows
// the header.
std::string ExpectHeader(const std::string& report, const std::string& versionLine,
                         const std::string& windows);

// The rows of the report, in report order; only the first eight are counted.
const int kInputRow = 0;
const int kOutputRow = 1;
const int kVisualisationRow = 2;
const int kDspRow = 3;
const int kGeneralPurposeRow = 4;
const int kMediaLibraryRow = 5;
const int kPortableRow = 6;
const int kEncoderRow = 7;
const int kSystemRow = 8;
const int kRootRow = 9;
const int kGracenoteRow = 10;

struct ListedEntry {
    int row;
    // The entry as the report shows it, without its CR LF:
    // "in_fail.dll\t(12 kb)\tLoading test failed".
    std::string line;
};

// The body, from the two empty lines before the first heading to the total
// line: every row's heading and note, then its entries in the order given
// and "(N found)", or "none found"; then the summary, counted from the
// entries of the first eight rows.
std::string ExpectedBody(const std::vector<ListedEntry>& entries);

// The summary alone, from the two empty lines before its heading to the
// total line, for the counts of the first eight rows.
std::string ExpectedSummary(const std::vector<int>& counts);

}  // namespace e2e
