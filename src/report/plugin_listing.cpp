#include "report/plugin_listing.h"

void ListPluginCategories(const char*)
{
}

void WritePluginSummary(const char*)
{
}
