// The classification follows the version numbers the way the releases it
// names reported them. On NT every major version it does not know (3, and
// just as well 7 and 10) falls into "NT 3.51", while 6.2 and later minor
// versions are "OS Unknown"; a Windows 8 or 10 without a compatibility
// manifest reports 6.2 in any case.
#include "probes/windows_version.h"

#include "output/format_bounded.h"

const char kWindowsNames[] = "95\0" "98\0" "ME\0" "NT 3.51\0" "NT 4\0" "2000\0" "XP\0"
                            "Server 2003\0" "Vista\0" "Server Longhorn\0" "7\0" "OS Unknown";

static_assert(sizeof(OSVERSIONINFOA) == 148, "the plain record every Windows accepts");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the extended record with the product type");

namespace {

WindowsVersionClass ClassifyNt(DWORD major, DWORD minor)
{
    switch (major) {
    case 4:
        return minor == 0 ? 5 : 4;
    case 5:
        return minor == 1 ? 7 : minor == 2 ? 8 : 6;
    case 6:
        // 6.0 is settled by the product type, which needs a second query.
        return minor == 0 ? 9 : minor == 1 ? 11 : kUnknownWindowsClass;
    default:
        return 4;
    }
}

} // namespace

WindowsVersionClass ClassifyWindowsVersionWith(GetVersionExAFunction getVersionEx,
                                               char* servicePack)
{
    OSVERSIONINFOEXA record;
    ZeroMemory(&record, sizeof record);
    record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    getVersionEx((OSVERSIONINFOA*)&record);
    if (servicePack)
        lstrcpynA(servicePack, record.szCSDVersion, 128);

    if (record.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        DWORD minor = record.dwMinorVersion;
        return minor == 10 ? 2 : minor == 90 ? 3 : 1;
    }
    if (record.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return kUnknownWindowsClass;

    WindowsVersionClass windowsClass = ClassifyNt(record.dwMajorVersion, record.dwMinorVersion);
    if (record.dwMajorVersion == 6 && record.dwMinorVersion == 0) {
        // Only the extended record tells Vista from its server sibling.
        record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
        getVersionEx((OSVERSIONINFOA*)&record);
        windowsClass = record.wProductType == VER_NT_WORKSTATION ? 9 : 10;
    }
    return windowsClass;
}

// Kept a call of its own: inlined where it is called it comes out larger.
__attribute__((noinline))
WindowsVersionClass ClassifyWindowsVersion(char* servicePack)
{
    return ClassifyWindowsVersionWith(GetVersionExA, servicePack);
}

const char* WindowsNameOf(WindowsVersionClass windowsClass)
{
    int entry = windowsClass >= 1 && windowsClass <= 11 ? windowsClass : 12;
    const char* name = kWindowsNames;
    while (--entry) {
        while (*name++) {
        }
    }
    return name;
}

void FormatServicePackSuffix(WindowsVersionClass windowsClass, const char* servicePack,
                             char* suffix, unsigned int capacity)
{
    if (windowsClass != kUnknownWindowsClass && servicePack[0])
        FormatBounded(suffix, capacity, " (%s)", servicePack);
    else
        suffix[0] = '\0';
}
