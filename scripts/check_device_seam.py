#!/usr/bin/env python3
"""Checks that OpenGL is reached only through the render device (platform/device/).

No OpenGL or GLU call (gl..., glu...) and no OpenGL header outside the device's folders, in the
engine, the platform, the game, the examples, the tools and the benchmarks. Window and context
creation (SDL_GL_*, GLFW) is not OpenGL drawing and stays with the window modules. Tests may read
OpenGL state back; the peer benchmark drives another engine's OpenGL and is left out.

    python3 scripts/check_device_seam.py   # exit 1 and list the lines that break the seam
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["engine", "platform", "game", "examples", "tools", "bench"]
ALLOWED = ["platform/device/", "bench/peers/"]
CALL = re.compile(r"\bglu?[A-Z][A-Za-z0-9]*\s*\(")
HEADER = re.compile(r"#\s*include\s*[<\"](GL/|GLES|SDL_opengl|OpenGL/)")


def main():
    found = []
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h", ".hpp", ".cc"):
                continue
            rel = path.relative_to(ROOT).as_posix()
            if any(rel.startswith(a) for a in ALLOWED):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                code = line.split("//", 1)[0]
                if CALL.search(code) or HEADER.search(code):
                    found.append(f"{rel}:{number}: {line.strip()}")
    for line in found:
        print(line)
    sys.stdout.flush()
    if found:
        print(f"{len(found)} line(s) reach OpenGL outside platform/device/", file=sys.stderr)
        return 1
    print("no OpenGL outside platform/device/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
