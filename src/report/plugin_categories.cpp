// The host's own plug-in kinds come first and are counted; the last three
// rows are other DLLs of the install that can break a plug-in's load, so
// they are listed and load-tested but kept out of the plug-in counts.
#include "report/plugin_categories.h"

namespace {
const char kUncountedNote[] = "(These are not included in the plugin counts below)\r\n\r\n";
}

const CategoryForm kCategoryForms[4] = {
    {"%s\\plugins\\%s_*.dll", "%s\\plugins\\%s", "plugins ", "\r\n"},
    {"%s\\system\\*.%s", "%s\\system\\%s", "", kUncountedNote},
    {"%s\\*.%s", "%s\\%s", "", kUncountedNote},
    {"%s\\plugins\\gracenote\\*.%s", "%s\\plugins\\gracenote\\%s", "", kUncountedNote},
};

const PluginCategory kPluginCategories[kPluginCategoryCount] = {
    {"in", "Input", 0, true},
    {"out", "Output", 0, true},
    {"vis", "Visualisation", 0, true},
    {"dsp", "DSP", 0, true},
    {"gen", "General Purpose", 0, true},
    {"ml", "Media Library", 0, true},
    {"pmp", "Portable", 0, true},
    {"enc", "Encoder", 0, true},
    {"w5s", "System Components (*.w5s)", 1, false},
    {"dll", "Root Winamp Folder Dlls", 2, false},
    {"dll", "Gracenote Folder (Plugins\\Gracenote) Dlls", 3, false},
};

int gPluginFoundCounts[kPluginCategoryCount];
