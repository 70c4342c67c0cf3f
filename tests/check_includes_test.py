#!/usr/bin/env python3
"""The include check finds each kind of include against the layers in a
small tree made for it, and passes a tree without any.

    tests/check_includes_test.py CHECK-SCRIPT
"""

import os
import subprocess
import sys
import tempfile

FILES = {
    "platform/include/platform/io.h": '#include "mml/reader.h"\n',
    "platform/src/mark.h": "",
    "platform/src/io.cpp": '#include "platform/io.h"\n#include "platform/src/mark.h"\n',
    "mml/reader.h": "#include <string>\n",
    "mml/reader.cpp": '#include "mml/reader.h"\n#include "platform/src/mark.h"\n',
    "converter/core/hearing.h": '#include "converter/core/convert.h"\n',
    "converter/core/convert.h": '#include "platform/io.h"\n',
    "converter/core/convert.cpp": '#include "converter/core/convert.h"\n#include "converter/core/hearing.h"\n'
                                  '#include "editor/core/core.h"\n',
    "editor/core/core.h": '#include "mml/reader.h"\n',
    "converter/qt/window.cpp": '#include "converter/core/convert.h"\n#include "editor/core/core.h"\n',
    "tests/reader_test.cpp": '#include "mml/reader.h"\n#include "converter/qt/window.cpp"\n',
    "stray/tool.cpp": "int main() {}\n",
}

EXPECTED = [
    "platform/include/platform/io.h:1: includes mml/reader.h: platform -> mml runs the wrong way",
    "mml/reader.cpp:2: includes platform/src/mark.h: a private header of platform",
    "converter/core/convert.cpp:3: includes editor/core/core.h: converter/core -> editor/core runs sideways",
    "converter/qt/window.cpp:2: includes editor/core/core.h: the converter's converter/qt reaches into the editor's "
    "editor/core",
    "tests/reader_test.cpp:2: includes converter/qt/window.cpp: a private header of converter/qt",
    "stray/tool.cpp: lies in no layer",
    "circle of includes among converter/core/convert, converter/core/hearing",
]

# Wrong only where the lines above say: no other line is reported.
CLEAN = {name: text for name, text in FILES.items() if name.startswith(("platform/src/io", "mml/reader.h"))}


def run(check, files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()


def main():
    check = sys.argv[1]
    failures = []
    code, lines = run(check, FILES)
    if code != 1:
        failures.append(f"the faulty tree passed (exit {code})")
    for expected in EXPECTED:
        if not any(line.startswith(expected) for line in lines):
            failures.append(f"not reported: {expected}")
    if len(lines) != len(EXPECTED):
        failures.append(f"{len(lines)} lines reported, {len(EXPECTED)} expected")
    code, lines = run(check, CLEAN)
    if code != 0:
        failures.append(f"a clean tree failed: {lines}")
    for failure in failures:
        print(failure)
    if failures:
        print("reported:\n  " + "\n  ".join(run(check, FILES)[1]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
