#!/usr/bin/env python3
"""Writes docs/platform.md, the platform reference, from the public headers of platform/.

Run it after changing one of those headers:
    python3 scripts/gen_platform_docs.py          # write the page
    python3 scripts/gen_platform_docs.py --check  # exit 1 if the page is out of date

What it reads, header by header (HEADERS below, in that order):
  the comment before '#pragma once'   the section's introduction
  a function declaration              a table row: its signature, and as its description the
                                      comment on the line(s) right above it and the one after it
                                      on the same line
  a comment block followed by a blank line, not by a declaration: a note, printed as text
  an enum                             its names, with the comment above it
  a class or struct                   its public part, as written, in a code block
Everything in `namespace internal` and after `private:` is left out, and so are inline
definitions of members (`inline T Class::f(...) {...}`) with the comment right above them: they
are how a class works, not what it offers.
"""
import pathlib
import re
import sys

from doc_page import write_or_check

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "docs" / "platform.md"
HEADERS = [
    ("window.h", "Window, presenting and the clock"),
    ("input.h", "Keyboard, mouse and joystick"),
    ("keys.h", "Key, mouse and joystick button names"),
    ("draw2d.h", "2D drawing and text"),
    ("audio.h", "Sound"),
    ("run_script.h", "Scripted runs: options, screenshots"),
    ("replay.h", "Replays and recordings"),
    ("pixmap.h", "Images"),
    ("files.h", "Files"),
    ("stream.h", "Binary read stream"),
    ("sizes.h", "Checked sizes"),
    ("random.h", "Random numbers"),
    ("log.h", "Debug log and fatal errors"),
]

INTRO = """# Platform reference

The platform layer gives a program its window, input, 2D drawing, sound, images and files. It
knows nothing of entities: the engine's commands (`docs/commands.md`) build on it, and a
program calls both. Everything below is in namespace `platform`; include
`platform/platform.h` for all of it, or one header at a time.

```cpp
#include "engine/engine.h"
#include "platform/platform.h"

Graphics3D(800, 600, 0, 2, 60);               // the engine opens the window
while (!platform::KeyHit(platform::kKeyEscape) && !platform::AppTerminate()) {
  const float dt = platform::FrameMillisecs() / 1000;  // seconds the last frame took
  if (platform::MouseDown(platform::kMouseLeft)) { /* ... */ }
  UpdateWorld(1);
  RenderWorld();
  platform::Flip();                           // show the frame, read new input
}
```

This page is generated from the headers by `scripts/gen_platform_docs.py`.
"""

DECLARATION = re.compile(r"^(?:static\s+)?(?:[\w:<>,\s]+?[\s\*&]+)(\w+)\s*\(")


def strip_comment(line):
    code, _, comment = line.partition("//")
    return code.rstrip(), comment.strip()


def comment_text(line):
    return line.strip()[2:].strip()


class Section:
    def __init__(self, header, title):
        self.header, self.title = header, title
        self.intro = []
        self.parts = []  # ("note", text) | ("functions", [(signature, text)]) | ("code", text)

    def add_function(self, signature, text):
        if not self.parts or self.parts[-1][0] != "functions":
            self.parts.append(("functions", []))
        self.parts[-1][1].append((signature, text))


def parse(header, title):
    lines = (ROOT / "platform" / header).read_text().splitlines()
    section = Section(header, title)
    i = 0
    while i < len(lines) and lines[i].startswith("//"):
        section.intro.append(comment_text(lines[i]))
        i += 1
    pending = []
    depth_internal = False
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if stripped.startswith("namespace internal"):
            depth_internal = True
        if depth_internal:
            if stripped.startswith("}  // namespace internal"):
                depth_internal = False
            i += 1
            continue
        if stripped.startswith("//"):
            pending.append(comment_text(stripped))
            i += 1
            continue
        if re.match(r"^inline\s[^(]*\w::~?\w+\(", stripped):
            pending = []
            depth = 0
            while i < len(lines):
                depth += lines[i].count("{") - lines[i].count("}")
                i += 1
                if depth == 0 and "}" in lines[i - 1]:
                    break
            continue
        if not stripped:
            if pending:
                section.parts.append(("note", " ".join(pending)))
                pending = []
            i += 1
            continue
        if stripped.startswith(("#", "namespace", "}  // namespace", "struct Sound;")):
            pending = []
            i += 1
            continue
        if re.match(r"^(class|struct)\s+\w+[^;]*$", stripped):
            # The public part of the body, as written.
            body = [line.rstrip()]
            depth = line.count("{") - line.count("}")
            private = False
            i += 1
            while i < len(lines) and depth > 0:
                current = lines[i]
                depth += current.count("{") - current.count("}")
                marker = current.strip()
                if marker in ("private:", "protected:"):
                    private = True
                elif marker == "public:":
                    private = False
                elif depth <= 0:
                    body.append(current.rstrip())
                elif not private:
                    body.append(current.rstrip())
                i += 1
            text = "\n".join(body)
            section.parts.append(("code", (" ".join(pending), text)))
            pending = []
            continue
        if stripped.startswith("enum"):
            decl = stripped
            while "}" not in decl:
                i += 1
                decl += " " + strip_comment(lines[i].strip())[0]
            name = re.match(r"enum\s+(?:class\s+)?(\w+)", decl).group(1)
            inner = decl[decl.index("{") + 1:decl.index("}")]
            names = [n.split("=")[0].strip() for n in inner.split(",") if n.strip()]
            text = " ".join(pending)
            section.add_function(f"enum {name}", (text + " " if text else "") +
                                 ", ".join(f"`{n}`" for n in names))
            pending = []
            i += 1
            continue
        # A declaration, possibly over several lines, ending at its ';'.
        code, trailing = strip_comment(line)
        decl = code.strip()
        while not decl.endswith(";") and i + 1 < len(lines):
            i += 1
            more_code, more_trailing = strip_comment(lines[i])
            decl += " " + more_code.strip()
            trailing = (trailing + " " + more_trailing).strip()
        signature = re.sub(r"\s+", " ", decl.rstrip(";")).replace("( ", "(")
        text = " ".join(pending + ([trailing] if trailing else []))
        section.add_function(signature, text)
        pending = []
        i += 1
    if pending:
        section.parts.append(("note", " ".join(pending)))
    return section


def anchor(title):
    return re.sub(r"[^a-z0-9 -]", "", title.lower()).replace(" ", "-")


def render(sections):
    out = [INTRO]
    for s in sections:
        out.append(f"- [{s.title}](#{anchor(s.title)}) (`platform/{s.header}`)")
    out.append("")
    count = 0
    for s in sections:
        out.append(f"## {s.title}\n")
        out.append(f"`platform/{s.header}`: " + " ".join(s.intro) + "\n")
        for kind, value in s.parts:
            if kind == "note":
                out.append(value + "\n")
            elif kind == "code":
                text, body = value
                if text:
                    out.append(text + "\n")
                out.append("```cpp\n" + body + "\n```\n")
            else:
                out.append("| declaration | what it does |")
                out.append("|---|---|")
                for signature, text in value:
                    count += 1
                    out.append(f"| `{signature}` | {text.replace('|', '/')} |")
                out.append("")
    return "\n".join(out), count


def main():
    sections = [parse(header, title) for header, title in HEADERS]
    public = sorted(p.name for p in (ROOT / "platform").glob("*.h")
                    if "Internal to the platform library" not in p.read_text()[:400])
    missing = sorted(set(public) - {h for h, _ in HEADERS} - {"platform.h"})
    undescribed = [f"{s.header}: {signature}" for s in sections for kind, rows in s.parts
                   if kind == "functions" for signature, text in rows if not text.strip()]
    if missing or undescribed:
        if missing:
            print("public headers not in the reference: " + ", ".join(missing), file=sys.stderr)
        for entry in undescribed:
            print("without a description: " + entry, file=sys.stderr)
        sys.exit(1)
    page, count = render(sections)
    write_or_check(OUT, page, f"{count} entries", __file__)


if __name__ == "__main__":
    main()
