// The SpecialBuild string of a release reads like "Build 2707 final": the
// word after the build number is what goes into the brackets, so the text
// behind "Build <number>" is taken and cut at the string's last blank. The
// two searches compare bytes exactly, case and all, and are written out
// here: the program takes nothing from a C runtime.
#include "probes/host_version_line.h"

#include "output/format_bounded.h"

namespace {

// Where the first occurrence of key within text ends, or null when key
// does not occur.
char* EndOfFirstOccurrence(char* text, const char* key)
{
    for (; *text; ++text) {
        int i = 0;
        while (key[i] && text[i] == key[i])
            ++i;
        if (!key[i])
            return text + i;
    }
    return 0;
}

// The text's last blank (0x20), or null.
char* LastBlank(char* text)
{
    char* blank = 0;
    for (; *text; ++text)
        if (*text == ' ')
            blank = text;
    return blank;
}

} // namespace

char* FormatHostVersionLine(const HostFileVersion& version, char* specialBuild, char* buffer,
                            unsigned int capacity)
{
    // A five-digit build keeps only its first four digits in the key; the
    // fifth is then the character skipped behind it.
    char key[11];
    FormatBounded(key, sizeof key, "Build %d", version.build);
    const char* bracket = 0;
    char* keyEnd = EndOfFirstOccurrence(specialBuild, key);
    if (keyEnd)
        bracket = *keyEnd ? keyEnd + 1 : keyEnd;
    // Made after the search and also without a key: it shortens the bracket
    // when the last blank lies inside it.
    char* lastBlank = LastBlank(specialBuild);
    if (lastBlank)
        *lastBlank = '\0';

    // No key: a null argument, which prints "(null)" between the brackets.
    FormatBounded(buffer, capacity, "Winamp version: %d.%d%d Build %d [%s]", version.major,
                  version.minor, version.third, version.build, bracket);
    return buffer;
}
