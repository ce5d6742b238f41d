#!/usr/bin/env python3
"""The frame limit holds in every build: with the program's own flags, and
no -Werror beside them, a function whose frame is larger than the limit does
not compile, and one well under it does. Without a stack probe a frame of a
page or more could step over the stack's guard page.

usage: check_frame_limit.py LIMIT COMPILER FLAG...
"""
import os
import subprocess
import sys
import tempfile

from checks import exit_code, ok

SOURCE = """
void UseBuffer(char* buffer);
void FillFrame()
{
    char buffer[%d];
    UseBuffer(buffer);
}
"""

def compile_frame(compiler, flags, local_size, folder):
    source = os.path.join(folder, "frame_%d.cpp" % local_size)
    with open(source, "w") as f:
        f.write(SOURCE % local_size)
    command = [compiler] + flags + ["-c", source, "-o", source + ".obj"]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


def main(limit, compiler, flags):
    ok(not any(flag == "-Werror" for flag in flags), "the program's flags hold no -Werror")
    with tempfile.TemporaryDirectory() as folder:
        # (the local's size, whether the function must compile)
        for local_size, compiles in ((limit // 2, True), (limit + 1200, False)):
            code, errors = compile_frame(compiler, flags, local_size, folder)
            if compiles:
                ok(code == 0, "a %d-byte local compiles%s" % (local_size, errors and ": " + errors))
            else:
                ok(code != 0 and "frame size" in errors and "-Werror=frame-larger-than" in errors,
                   "a %d-byte local fails for its frame: %s" % (local_size, errors.strip() or
                                                                 "it compiled"))
    return exit_code()


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2], sys.argv[3:]))
