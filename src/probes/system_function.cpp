#include "probes/system_function.h"

void* FunctionOf(HMODULE module, const char* name)
{
    return (void*)GetProcAddress(module, name);
}

void* KernelFunction(const char* name)
{
    return FunctionOf(LoadLibraryA("kernel32.dll"), name);
}
