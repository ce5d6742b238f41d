// The host's own plug-in kinds come first and are counted; the last three
// rows are other DLLs of the install that can break a plug-in's load, so
// they are listed and load-tested but kept out of the plug-in counts.
#include "report/plugin_categories.h"

namespace {
const char kPluginsPattern[] = "%s\\plugins\\%s_*.dll";
const char kPluginsPath[] = "%s\\plugins\\%s";
const char kPluginsSuffix[] = "plugins ";
const char kCountedNote[] = "\r\n";
const char kUncountedNote[] = "(These are not included in the plugin counts below)\r\n\r\n";
}

const PluginCategory kPluginCategories[kPluginCategoryCount] = {
    {"in", "Input", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"out", "Output", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"vis", "Visualisation", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"dsp", "DSP", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"gen", "General Purpose", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"ml", "Media Library", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"pmp", "Portable", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"enc", "Encoder", kPluginsPattern, kPluginsPath, kPluginsSuffix, kCountedNote, true},
    {"w5s", "System Components (*.w5s)", "%s\\system\\*.%s", "%s\\system\\%s", "",
     kUncountedNote, false},
    {"dll", "Root Winamp Folder Dlls", "%s\\*.%s", "%s\\%s", "", kUncountedNote, false},
    {"dll", "Gracenote Folder (Plugins\\Gracenote) Dlls", "%s\\plugins\\gracenote\\*.%s",
     "%s\\plugins\\gracenote\\%s", "", kUncountedNote, false},
};

int gPluginFoundCounts[kPluginCategoryCount];
