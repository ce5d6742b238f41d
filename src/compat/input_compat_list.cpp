#include "compat/input_compat_list.h"

void InputPluginCompatList()
{
}
