// my_plugin_compat_list.txt: which optional plug-in APIs each input plug-in
// that loads and hands out its module exports.
#pragma once

void InputPluginCompatList();
