// The host version line from what the version resource gave: the four
// numbers of the file version and the SpecialBuild text. No platform call
// is made here, so every turn of the key, the bracket and the last blank
// can be tried on plain text.
#pragma once

// The four components of the file version, in the order the line names them.
struct HostFileVersion {
    int major;
    int minor;
    int third;
    int build;
};

// "Winamp version: 5.57 Build 2707 [final]" into buffer, cut to capacity,
// and returns buffer. The bracket holds what follows "Build <build>" (its
// first occurrence, the one character behind it skipped), up to the text's
// last blank; "(null)" when the key does not occur. A build of five digits
// keeps only four in the key. specialBuild is cut in place at its last blank.
char* FormatHostVersionLine(const HostFileVersion& version, char* specialBuild, char* buffer,
                            unsigned int capacity);
