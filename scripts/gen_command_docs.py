#!/usr/bin/env python3
"""Writes docs/commands.md, the command reference, from engine/engine.h.

Run it after changing the command declarations or their comments:
    python3 scripts/gen_command_docs.py          # write the page
    python3 scripts/gen_command_docs.py --check  # exit 1 if the page is out of date

What it reads, from the first banner of engine.h on:
  // ------------------      a group: the line between two dashed lines is its title (## heading)
  // Title
  // ------------------
  // -- Subtitle --          a subsection of the group (### heading)
  int Name(args);  // text   a command; its description follows it on the same line,
  // text                    or stands alone on the line right above it. An int command
  int Name(args);            returns 0 unless its description says what it "returns"
  // text ...                any other comment block (ended by a blank line) is a note, printed
                             before the table of the group or subsection it belongs to
A declaration may run over several lines; it ends at its ';'. The commands found must be exactly
those of engine/core/command_list.h, each once.
"""
import pathlib
import re
import sys

from doc_page import write_or_check

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADER = ROOT / "engine" / "engine.h"
COMMAND_LIST = ROOT / "engine" / "core" / "command_list.h"
OUT = ROOT / "docs" / "commands.md"

INTRO = """# Engine command reference

A program drives the engine through these commands: free functions declared in
`engine/engine.h`, each a thin forward to the method or class function of the same name on an
engine class (named after each heading). Open the window with `Graphics3D`, build a scene of
entities (cameras, lights, meshes, sprites, pivots), then call `UpdateWorld` and `RenderWorld`
once a frame.

```cpp
#include "engine/engine.h"

Graphics3D(800, 600, 0, 2, 60);
TCamera* camera = CreateCamera(nullptr);
TLight* light = CreateLight(1, nullptr);
TMesh* cube = CreateCube(nullptr);
PositionEntity(cube, 0, 0, 5, 0);
for (;;) {
  TurnEntity(cube, 0, 1, 0, 0);
  UpdateWorld(1);
  RenderWorld();
  // present the frame (platform::Flip)
}
```

How to read the tables:

- **Receiver first.** A command of a method takes the object it acts on as its first argument,
  then the method's arguments in order. Every argument is given; none has a default.
- **Results.** A command that only acts returns `int` 0, except the eight that return nothing
  (`void`). Other commands return what they look up or make. `EntityInView` returns the camera's
  answer cut to a whole number; `FreeBrush` always returns 0.
- **Missing objects.** A command given no object to act on (a null receiver, or none where the
  command cannot do without one, such as the target of `PointEntity`) ends the program with the
  message "*Command*: no object given" on standard error and exit status 1. Where an argument
  is optional (a parent, a brush, a texture, a space to convert from or to), none is accepted and
  the tables say what it means. Lookups that find nothing return none (`nullptr`) or 0.
- **Freed entities.** After `FreeEntity` (or `ClearWorld`) an entity's pointer, and those of its
  children, must not be used again. Records that name an entity forget it when it is freed:
  `CollisionEntity`, `EntityCollided` and `PickedEntity` then answer none, and a freed bone
  leaves its mesh. The freed-entity checks catch the mistake: while they are on, a command given
  a freed entity ends the program with "*Command*: entity was freed" and exit status 1. A
  program's Debug build turns them on (or its CMake option `STAY_ABOARD_CHECKED`), against the
  installed package too; `EntityChecks` switches them at run time. They cost a hash lookup per
  entity argument while on (`bench/checked_commands.cpp`).
- **Before the window.** `Graphics3D` opens the window and the OpenGL context. Before it, the
  commands that draw or make OpenGL objects do nothing, return 0 or none, and write one line
  "ERROR: Cannot ... before Graphics3D" to the debug log: `RenderWorld`, `Wireframe`, `Text`,
  `BeginFlat2D`, `EndFlat2D`, `CreateTexture`, `LoadTexture`, `LoadAnimTexture`,
  `BackBufferToTex`; `LoadBrush`, `LoadSprite` and the model loaders then make their objects
  without textures. Every other command works without a window: entities, meshes, surfaces,
  brushes, cameras, lights, picking, collisions, animation, `UpdateWorld` and `ClearWorld`.
- **Refusals are logged once.** A command that refuses (no window yet, an index or a collision
  type out of range, a sequence that does not exist ...) writes its line the first time only, so
  a mistake made every frame gives one line, not sixty a second (`platform::DebugLogOnce`).
- **Units.** Positions and directions are in the engine's left-handed space: +x right, +y up,
  +z forward. Angles are degrees. `glob` is 0 for values relative to the parent and anything
  else for world values. Colours are 0..255 per channel, alpha 0..1. Vertex, triangle, texture
  slot and frame numbers count from 0; `GetSurface`, `GetChild` and the collision readers count
  from 1.
- **Ownership.** Entities belong to the world from their creation until `FreeEntity` (or
  `ClearWorld`). Brushes and textures that a command hands out are the program's until
  `FreeBrush` or `FreeTexture`; whatever else still uses them keeps them alive. Surfaces belong
  to their mesh.

This page is generated from `engine/engine.h` by `scripts/gen_command_docs.py`.
"""

BANNER = re.compile(r"^// -{10,}$")
SUBSECTION = re.compile(r"^// -- (.+) --$")
DECLARATION = re.compile(r"^[A-Za-z_][\w:<>]*\*?\s+\*?\w+\(")
SIGNATURE = re.compile(r"^(.*?)\b(\w+)\((.*)\)$", re.S)


class Section:
    def __init__(self, title):
        self.title = title
        self.notes = []      # paragraphs, each a list of lines
        self.commands = []   # (name, arguments, result, description)


class Group(Section):
    def __init__(self, title):
        super().__init__(title)
        self.subsections = []

    def current(self):
        return self.subsections[-1] if self.subsections else self


def parse(text):
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if BANNER.match(line))
    groups = []
    pending = []  # comment lines not yet placed
    i = start
    while i < len(lines):
        line = lines[i].rstrip()
        if BANNER.match(line):
            # Dashes, title, dashes.
            groups.append(Group(lines[i + 1][3:].strip()))
            pending = []
            i += 3
            continue
        sub = SUBSECTION.match(line)
        if sub:
            groups[-1].subsections.append(Section(sub.group(1)))
            pending = []
        elif line.startswith("//"):
            pending.append(line[2:].strip())
        elif not line:
            if pending:
                groups[-1].current().notes.append(pending)
                pending = []
        elif DECLARATION.match(line):
            decl = line
            while ";" not in decl:
                i += 1
                decl += " " + lines[i].strip()
            code, _, comment = decl.partition(";")
            description = comment.strip().removeprefix("//").strip()
            if not description and pending:
                description = pending.pop()
            if pending:
                groups[-1].current().notes.append(pending)
                pending = []
            m = SIGNATURE.match(code.strip())
            if not m:
                sys.exit(f"engine.h: cannot read the declaration: {decl}")
            result, name, args = m.group(1).strip(), m.group(2), m.group(3).strip()
            groups[-1].current().commands.append((name, args, result, description))
        i += 1
    return groups


def type_name(cpp):
    cpp = cpp.replace("const std::string&", "string").replace("std::string", "string")
    return cpp.replace("*", "").strip()


def arguments(args):
    if not args:
        return "—"
    out = []
    for arg in args.split(","):
        words = arg.strip().rsplit(" ", 1)
        cpp_type, name = (words[0], words[1]) if len(words) == 2 else ("", words[0])
        name = name.lstrip("*&").rstrip("_")
        out.append(f"`{name}`: {type_name(cpp_type)}")
    return ", ".join(out)


def result(cpp, description):
    # An int command returns a value only where its description says so ("returns ...");
    # every other one only acts and returns 0.
    if cpp == "void":
        return "nothing"
    if cpp == "int" and not re.search(r"\breturns\b", description):
        return "0"
    return type_name(cpp)


def anchor(title):
    slug = re.sub(r"[^\w\- ]", "", title.lower()).strip()
    return slug.replace(" ", "-")


def listed_commands():
    return re.findall(r"X\((\w+)\)", COMMAND_LIST.read_text().split("#pragma once", 1)[1])


def render(groups):
    sections = [s for g in groups for s in [g] + g.subsections]
    total = sum(len(s.commands) for s in sections)
    out = [INTRO, f"{total} commands in all:\n"]
    for g in groups:
        count = len(g.commands) + sum(len(s.commands) for s in g.subsections)
        out.append(f"- [{g.title}](#{anchor(g.title)}) ({count})")
    out.append("")
    for g in groups:
        out.append(f"## {g.title}\n")
        for section in [g] + g.subsections:
            if section is not g:
                out.append(f"### {section.title}\n")
            for note in section.notes:
                out.append(" ".join(note) + "\n")
            if section.commands:
                out.append("| command | arguments | result | what it does |")
                out.append("|---|---|---|---|")
                for name, args, res, description in section.commands:
                    out.append(f"| `{name}` | {arguments(args)} | {result(res, description)} | {description} |")
                out.append("")
    return "\n".join(out), total


def main():
    groups = parse(HEADER.read_text())
    documented = [c[0] for g in groups for s in [g] + g.subsections for c in s.commands]
    listed = listed_commands()
    missing = sorted(set(listed) - set(documented))
    extra = sorted(set(documented) - set(listed))
    twice = sorted({n for n in documented if documented.count(n) > 1})
    undescribed = [c[0] for g in groups for s in [g] + g.subsections for c in s.commands if not c[3]]
    if missing or extra or twice or undescribed:
        for label, names in (("not in engine.h", missing), ("not in command_list.h", extra),
                             ("declared twice", twice), ("without a description", undescribed)):
            if names:
                print(f"commands {label}: {', '.join(names)}", file=sys.stderr)
        sys.exit(1)

    page, total = render(groups)
    write_or_check(OUT, page, f"{total} commands", __file__)


if __name__ == "__main__":
    main()
