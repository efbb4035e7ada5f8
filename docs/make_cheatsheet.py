#!/usr/bin/env python3
"""Writes docs/cheatsheet.md from the public headers: every command by subsystem, with the
headers' own section titles. Run it after changing a public header; with --check it only
reports whether the cheatsheet is current."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADERS = [
    ("core.h", "Engine, loop, frames, timer and maths in degrees"),
    ("errors.h", "Runtime errors"),
    ("display.h", "Display and window"),
    ("images.h", "Images"),
    ("sprites.h", "Sprites"),
    ("text.h", "Text and strings"),
    ("drawing.h", "2D drawing"),
    ("bitmaps.h", "Bitmaps"),
    ("input.h", "Keyboard, mouse, controllers, clipboard and registry"),
    ("sound.h", "Sound"),
    ("music.h", "Music"),
    ("files.h", "Files"),
    ("memoryblocks.h", "Memory blocks"),
    ("maths.h", "Vectors and matrices"),
    ("objects.h", "3D objects"),
    ("camera.h", "Cameras"),
    ("light.h", "Lights, ambient light and fog"),
    ("terrain.h", "Terrain grids"),
]
SECTION = re.compile(r"^//\s*-+\s*(.*?)\s*-*\s*$")
DECL = re.compile(r"^(?:inline\s+)?([\w:<>\*&\s]+?)\s*\b([A-Z]\w*)\s*\(([^;{]*)\)\s*(?:;|\{)")


def clean_args(args):
    args = re.sub(r"\s*=\s*[^,]+", lambda m: m.group(0).replace(" ", ""), args)
    return re.sub(r"\s+", " ", args).strip()


def commands(header):
    out, section = [], None
    text = open(os.path.join(ROOT, "include", "zarvo", header)).read()
    # Join declarations split over several lines.
    text = re.sub(r",\s*\n\s*", ", ", text)
    for line in text.splitlines():
        line = line.strip()
        m = SECTION.match(line)
        if m and m.group(1):
            section = m.group(1)
            out.append(("section", section))
            continue
        if line.startswith("//") or line.startswith("#"):
            continue
        m = DECL.match(line)
        if m:
            ret, name, args = m.group(1).strip(), m.group(2), clean_args(m.group(3))
            out.append(("command", f"{ret} {name}({args})"))
    return out


SKIP = {"zarvo.h", "keys.h", "version.h", "errors.h"}


def all_headers():
    """The known headers in their order, then any others (new subsystems) by name."""
    known = [h for h, _ in HEADERS]
    folder = os.path.join(ROOT, "include", "zarvo")
    extra = sorted(h for h in os.listdir(folder) if h.endswith(".h") and h not in known and h not in SKIP)
    out = list(HEADERS)
    for h in extra:
        lines = open(os.path.join(folder, h)).read().splitlines()
        first = lines[1] if lines and "@file" in lines[0] and len(lines) > 1 else (lines[0] if lines else "")
        title = re.sub(r"^/+\s*(@file\s*)?", "", first).split(":")[0].strip() or h
        if title.lower().startswith("@file") or not title:
            title = h
        out.append((h, title))
    return out


def render():
    lines = ["# Zarvo cheatsheet", "",
             "Every command, by subsystem, as declared in `include/zarvo/`. All are in namespace",
             "`zarvo`; `#include <zarvo/zarvo.h>` brings them all. Numbers for resources are chosen",
             "by the program. Failures store a runtime error: `GetLastErrorCode()`,",
             "`RuntimeErrorText(code)`. Key names for `KeyState` are in `zarvo/keys.h`",
             "(`kKeyEscape`, `kKeySpace`, `kKeyA`, ...); the version is in `zarvo/version.h`.",
             "The reference with every command's units, ranges and errors: `cmake --build build",
             "--target docs`, then `build/docs/html/index.html`.", ""]
    for header, title in all_headers():
        lines += [f"## {title} (`zarvo/{header}`)", "", "```cpp"]
        first = True
        for kind, value in commands(header):
            if kind == "section":
                if not first:
                    lines.append("")
                lines.append(f"// {value}")
            else:
                lines.append(value + ";")
            first = False
        lines += ["```", ""]
    return "\n".join(lines)


def main():
    target = os.path.join(ROOT, "docs", "cheatsheet.md")
    text = render()
    if "--check" in sys.argv:
        current = open(target).read() if os.path.exists(target) else ""
        if current != text:
            print("docs/cheatsheet.md is out of date: run docs/make_cheatsheet.py")
            return 1
        return 0
    with open(target, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
