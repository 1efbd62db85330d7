#!/usr/bin/env python3
"""The C++ of the pages that teach the engine, taken out so that the build compiles it as written.

    docs_code.py extract PAGE INDEX OUT.cpp   write the page's INDEX-th ```cpp block (0 the
                                             first, -1 the last) to OUT.cpp, when it differs
    docs_code.py check PAGE                  every code line of the blocks between the first
                                             and the last is a line of the last: the steps of a
                                             tutorial show pieces of its whole program

A line is compared without its comment and surrounding spaces; lines that hold only a comment,
a brace or nothing are not compared. examples/tutorial/CMakeLists.txt uses both on
docs/tutorial.md (the first block is a program of its own, the last the whole game) and the
first on README.md's "Using the engine" sample.
"""
import pathlib
import re
import sys

BLOCK = re.compile(r'^```cpp\n(.*?)^```', re.S | re.M)


def blocks(page):
    return [m.group(1) for m in BLOCK.finditer(pathlib.Path(page).read_text())]


def code_lines(block):
    lines = []
    for line in block.splitlines():
        code = line.split('//', 1)[0].strip() if not line.strip().startswith('#') else line.strip()
        if code and code not in ('{', '}', '};', '});'):
            lines.append(code)
    return lines


def extract(page, index, out):
    found = blocks(page)
    if not found:
        sys.exit('%s: no ```cpp block' % page)
    text = found[int(index)]
    path = pathlib.Path(out)
    if not path.exists() or path.read_text() != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(page):
    found = blocks(page)
    if len(found) < 3:
        sys.exit('%s: fewer than three ```cpp blocks' % page)
    whole = set(code_lines(found[-1]))
    missing = []
    for number, block in enumerate(found[1:-1], start=2):
        for line in code_lines(block):
            if line not in whole:
                missing.append('block %d: %s' % (number, line))
    if missing:
        print('%s: lines of the steps that the whole program (its last block) lacks:' % page)
        print('\n'.join('  ' + m for m in missing))
        return 1
    print('%s: every line of blocks 2 to %d is in the whole program' % (page, len(found) - 1))
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == 'extract':
        extract(*sys.argv[2:])
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == 'check':
        return check(sys.argv[2])
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main())
