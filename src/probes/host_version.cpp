// Reading the player's version resource: the fixed file information and
// the SpecialBuild string of the first translation, and only when it is the
// sole one; a resource with several leaves the query path empty. What the
// line makes of the two is probes/host_version_line.cpp's.
#include "probes/host_version.h"

#include "output/format_bounded.h"
#include "probes/host_version_line.h"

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
    // Read now: the line's cut writes into the block, and with an empty query
    // path the "SpecialBuild text" may be these very bytes.
    HostFileVersion version = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                               HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};

    char* specialBuild = NULL;
    if (!VerQueryValueA(block, BuildSpecialBuildQueryPath(block), (void**)&specialBuild, &length))
        return kHostVersionError;
    return FormatHostVersionLine(version, specialBuild, buffer, capacity);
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
