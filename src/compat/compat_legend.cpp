// Word for word as the list has always read, its spelling and the repeated
// line on the bars included, so that lists of different runs compare alike.
#include "compat/compat_legend.h"

const char kCompatLegend[] =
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
