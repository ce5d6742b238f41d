// The marks of a compatibility list row, case by case over the exports a
// plug-in has, the legend's fixed size, and the summary's share.
#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>
#include <string>

#include "compat/compat_legend.h"
#include "compat/export_probe.h"
#include "compat/input_compat_list.h"

namespace {

// A probe with exactly the named exports present; a name the probe does not
// look up fails the test.
ExportProbe ProbeOf(std::initializer_list<const char*> names)
{
    ExportProbe probe = {};
    for (const char* name : names) {
        bool known = false;
        for (const ProbedExport& entry : kProbedExports) {
            if (strcmp(entry.name, name) == 0) {
                probe.*entry.flag = true;
                known = true;
            }
        }
        EXPECT_TRUE(known) << name << " is not probed";
    }
    return probe;
}

struct MarkCase {
    std::initializer_list<const char*> exports;
    const char* mark;
};

template <size_t N>
void ExpectMarks(const char* (*markOf)(const ExportProbe&), const MarkCase (&cases)[N])
{
    for (size_t i = 0; i < N; ++i)
        EXPECT_STREQ(markOf(ProbeOf(cases[i].exports)), cases[i].mark) << "case " << i;
}

TEST(CompatMarks, MetadataQueries)
{
    const MarkCase cases[] = {
        {{}, ""},
        {{"winampGetExtendedFileInfoW"}, "{*}"},
        {{"winampGetExtendedFileInfo"}, " * "},
        {{"winampGetExtendedFileInfo", "winampGetExtendedFileInfoW"}, "{*}"},
        // Saving says nothing about queries.
        {{"winampSetExtendedFileInfo", "winampSetExtendedFileInfoW"}, ""},
    };
    ExpectMarks(MetadataQueryMark, cases);
}

TEST(CompatMarks, MetadataSaving)
{
    const MarkCase cases[] = {
        {{}, ""},
        {{"winampSetExtendedFileInfoW"}, "{#}"},
        {{"winampSetExtendedFileInfo"}, " # "},
        {{"winampSetExtendedFileInfo", "winampSetExtendedFileInfoW"}, "{#}"},
        {{"winampGetExtendedFileInfo", "winampGetExtendedFileInfoW"}, ""},
    };
    ExpectMarks(MetadataSaveMark, cases);
}

TEST(CompatMarks, UnifiedFileInfoDialog)
{
    const MarkCase cases[] = {
        {{}, "  "},
        {{"winampAddUnifiedFileInfoPane"}, "  "},
        {{"winampUseUnifiedFileInfoDlg"}, "% "},
        {{"winampUseUnifiedFileInfoDlg", "winampAddUnifiedFileInfoPane"}, "%+"},
    };
    ExpectMarks(FileInfoDialogMark, cases);
}

TEST(CompatMarks, Decoder)
{
    const char* open = "winampGetExtendedRead_open";
    const char* openW = "winampGetExtendedRead_openW";
    const char* openWFloat = "winampGetExtendedRead_openW_float";
    const char* getData = "winampGetExtendedRead_getData";
    const char* close = "winampGetExtendedRead_close";
    const char* setTime = "winampGetExtendedRead_setTime";
    const MarkCase cases[] = {
        // Not complete, whatever else is there.
        {{}, "    "},
        {{setTime}, "    "},
        {{getData, close, setTime}, "    "},
        {{open, openW, openWFloat, close, setTime}, "    "},
        {{open, openW, openWFloat, getData, setTime}, "    "},
        // Complete.
        {{open, getData, close}, " || "},
        {{open, getData, close, setTime}, " ||  (Seekable)"},
        {{openW, getData, close}, "{||}"},
        {{openWFloat, getData, close}, "{||}"},
        {{openWFloat, getData, close, setTime}, "{||} (Seekable)"},
        {{open, openW, getData, close, setTime}, "{||} (Seekable)"},
    };
    ExpectMarks(DecoderMark, cases);
}

TEST(CompatMarks, OnlyTheQueryExportsMakeAPlugInMetadataCapable)
{
    EXPECT_TRUE(IsMetadataCapable(ProbeOf({"winampGetExtendedFileInfo"})));
    EXPECT_TRUE(IsMetadataCapable(ProbeOf({"winampGetExtendedFileInfoW"})));
    EXPECT_FALSE(IsMetadataCapable(ProbeOf({})));
    EXPECT_FALSE(IsMetadataCapable(ProbeOf({"winampSetExtendedFileInfo", "winampSetExtendedFileInfoW",
                                            "winampUseUnifiedFileInfoDlg",
                                            "winampGetExtendedRead_openW"})));
}

TEST(CompatList, LegendIs18LinesOf1000Characters)
{
    std::string legend = kCompatLegend;
    EXPECT_EQ(legend.size(), 1000u);
    size_t lines = 0;
    for (size_t at = legend.find("\r\n"); at != std::string::npos; at = legend.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 18u);
    EXPECT_EQ(legend.substr(legend.size() - 6), "\r\n\r\n\r\n");
}

TEST(CompatList, PercentageIsTruncated)
{
    struct { int capable, listed, percent; } cases[] = {
        {2, 3, 66}, {1, 3, 33}, {4, 4, 100}, {0, 4, 0}, {5, 7, 71},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetadataPercentage(c.capable, c.listed), c.percent) << c.capable << "/" << c.listed;
}

}  // namespace
