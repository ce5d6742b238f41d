// my_plugin_compat_list.txt: which optional plug-in APIs each input plug-in
// that loads and hands out its module exports.
#pragma once

// Searches Plugins\in_*.dll of the program folder on its own, probes every
// plug-in that loads and hands out its input module, and rewrites the list.
void InputPluginCompatList();

// The summary's share in whole percent, truncated (2 of 3 gives 66); listed
// is above 0.
int MetadataPercentage(int metadataCapable, int listed);
