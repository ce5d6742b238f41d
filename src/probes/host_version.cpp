// The SpecialBuild string of a release reads like "Build 2707 final": the
// word after the build number is what goes into the brackets, so the text
// behind "Build <number>" is taken and cut at the string's last blank. Only
// the first translation is read, and only when it is the sole one; a
// resource with several leaves the query path empty.
#include "probes/host_version.h"

#include <string.h>

#include "output/format_bounded.h"

const char kHostVersionError[] = "Winamp version: Error determining version";

namespace {

char gSpecialBuildQueryPath[50];

void ReleaseVersionBlock(void* block)
{
    HLOCAL memory = LocalHandle(block);
    LocalUnlock(memory);
    LocalFree(memory);
}

// Steps that need the block; the caller obtains and releases it.
const char* LineFromVersionBlock(const char* hostPath, DWORD handle, DWORD size, void* block,
                                 char* buffer, unsigned int capacity)
{
    if (!GetFileVersionInfoA(hostPath, handle, size, block))
        return kHostVersionError;

    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\", (void**)&fixed, &length))
        return kHostVersionError;
    // Read now: the cut below writes into the block, and with an empty query
    // path the "SpecialBuild text" may be these very bytes.
    int major = HIWORD(fixed->dwFileVersionMS);
    int minor = LOWORD(fixed->dwFileVersionMS);
    int third = HIWORD(fixed->dwFileVersionLS);
    int build = LOWORD(fixed->dwFileVersionLS);

    char* specialBuild = NULL;
    if (!VerQueryValueA(block, BuildSpecialBuildQueryPath(block), (void**)&specialBuild, &length))
        return kHostVersionError;

    // A five-digit build keeps only its first four digits in the key; the
    // fifth is then the character skipped behind it.
    char key[11];
    FormatBounded(key, sizeof key, "Build %d", build);
    const char* bracket = NULL;
    char* found = strstr(specialBuild, key);
    if (found) {
        char* keyEnd = found + lstrlenA(key);
        bracket = *keyEnd ? keyEnd + 1 : keyEnd;
    }
    char* lastBlank = strrchr(specialBuild, ' ');
    if (lastBlank)
        *lastBlank = '\0';

    // No key: a null argument, which prints "(null)" between the brackets.
    FormatBounded(buffer, capacity, "Winamp version: %d.%d%d Build %d [%s]", major, minor, third,
                  build, bracket);
    return buffer;
}

} // namespace

const char* SpecialBuildQueryPathFor(const WORD* translation, UINT length)
{
    gSpecialBuildQueryPath[0] = '\0';
    if (translation && (length & ~3u) == 4)
        FormatBounded(gSpecialBuildQueryPath, sizeof gSpecialBuildQueryPath,
                      "\\StringFileInfo\\%04x%04x\\SpecialBuild", translation[0], translation[1]);
    return gSpecialBuildQueryPath;
}

const char* BuildSpecialBuildQueryPath(const void* block)
{
    WORD* translation = NULL;
    UINT length = 0;
    VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&translation, &length);
    return SpecialBuildQueryPathFor(translation, length);
}

const char* BuildHostVersionLine(const char* hostPath, char* buffer, unsigned int capacity)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(hostPath, &handle);
    if (size == 0)
        return kHostVersionError;

    HLOCAL memory = LocalAlloc(LMEM_ZEROINIT, size);
    if (!memory)
        return kHostVersionError;
    void* block = LocalLock(memory);
    if (!block) {
        LocalFree(memory);
        return kHostVersionError;
    }

    const char* line = LineFromVersionBlock(hostPath, handle, size, block, buffer, capacity);
    ReleaseVersionBlock(block);
    return line;
}
