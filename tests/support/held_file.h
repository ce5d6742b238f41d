// Another process that holds a file open with no sharing, for as long as a
// test needs: every open of the file by anyone else fails meanwhile.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

struct HeldFile {
    PROCESS_INFORMATION process = {};
    bool held = false;
};

// Starts bin\fixtures\file_holder.exe on path (created when missing) and
// waits until the file is really held.
HeldFile HoldFile(const std::string& path);
// Ends the holder; the file is free again afterwards.
void ReleaseFile(HeldFile* file);

}  // namespace e2e
