// Writing one piece of a report: open, write, close. No handle is kept
// between pieces, so every piece stands alone and a failure loses only it.
#pragma once

// overwrite nonzero: the file afterwards holds exactly text.
// overwrite zero: text is added behind the file's end.
// A missing file is created; a file that cannot be opened drops the text.
// True when the file was opened and took the whole text: a report whose
// first write fails is not what the run found.
bool WriteTextToFile(const char* path, const char* text, int overwrite);
