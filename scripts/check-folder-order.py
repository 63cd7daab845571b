#!/usr/bin/env python3
"""Checks that the content program's folders use each other in one direction.

Reads the "May use" line of every folder in Sources/KestovaApp/README.md and
every `#include "Folder/..."` line of the C++ files below it, and fails,
naming file, line and folder, when a file includes a folder (or a file of
one) that its own folder's line does not allow. A line allows whole folders
("State/") and single files ("App/Model.h"); "every folder" allows all.

Usage: check-folder-order.py [SOURCE_FOLDER]   (default: Sources/KestovaApp)
Exit status 0 when every include is allowed, 1 otherwise.
"""

import pathlib
import re
import sys

# "- `Net/`: what it holds. May use State/."
LINE = re.compile(r"^- `(?P<folder>[A-Za-z]+)/`:(?P<text>.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"(?P<folder>[A-Za-z]+)/(?P<rest>[^"]+)"')
# "State/," allows a folder, "App/Model.h" one file; "App/'s Model" is words.
TOKEN = re.compile(r"\b(?P<folder>[A-Z][A-Za-z]+)/(?:(?P<file>[A-Za-z0-9_]+\.h)\b|(?=[\s,.;)]|$))")
SOURCES = (".h", ".cpp")


class Rules:
    def __init__(self, folders, files, everything):
        self.folders = folders  # folder -> folders it may use
        self.files = files  # folder -> single files it may use
        self.everything = everything  # folders that may use every folder

    def allows(self, folder, used, path):
        if used == folder or folder in self.everything:
            return True
        return used in self.folders[folder] or f"{used}/{path}" in self.files[folder]


def read_rules(readme):
    """The "May use" lines of the README, with its problems."""
    folders, files, everything, problems = {}, {}, set(), []
    lines = readme.read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        match = LINE.match(line)
        if not match:
            continue
        folder = match["folder"]
        # A line may wrap onto indented lines below it.
        text = match["text"]
        for more in lines[number:]:
            if not more.startswith("  ") or more.lstrip().startswith("- "):
                break
            text += " " + more.strip()
        if "May use" not in text:
            continue
        allowed = text.split("May use", 1)[1]
        folders[folder], files[folder] = set(), set()
        if allowed.strip().startswith("every folder"):
            everything.add(folder)
            continue
        for token in TOKEN.finditer(allowed):
            if token["file"]:
                files[folder].add(f"{token['folder']}/{token['file']}")
            else:
                folders[folder].add(token["folder"])
    for folder, used in folders.items():
        for other in sorted(used - set(folders)):
            problems.append(f"{readme}: the line of {folder}/ names {other}/, which has no line")
    whole = {folder: set(folders) - {folder} if folder in everything else used for folder, used in folders.items()}
    problems += cycles(whole)
    return Rules(folders, files, everything), problems


def cycles(folders):
    """Folder-level allowances must form one order: name every loop."""
    problems, state = [], {}

    def visit(folder, trail):
        state[folder] = "open"
        for used in sorted(folders.get(folder, ())):
            if state.get(used) == "open":
                loop = trail[trail.index(used):] + [used]
                problems.append("the README's lines use each other in a loop: " + " -> ".join(loop))
            elif used not in state:
                visit(used, trail + [used])
        state[folder] = "done"

    for folder in sorted(folders):
        if folder not in state:
            visit(folder, [folder])
    return problems


def check(root):
    root = pathlib.Path(root)
    rules, problems = read_rules(root / "README.md")
    known = set(rules.folders)
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(root)
        folder = relative.parts[0] if len(relative.parts) > 1 else None
        if folder not in known:
            problems.append(f"{relative}: its folder has no \"May use\" line in {root / 'README.md'}")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match["folder"] not in known:
                continue
            if not rules.allows(folder, match["folder"], match["rest"]):
                problems.append(
                    f"{relative}:{number}: {folder}/ may not use {match['folder']}/ "
                    f"(#include \"{match['folder']}/{match['rest']}\")"
                )
    return problems


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    root = pathlib.Path(argv[1]) if len(argv) > 1 else here.parent / "Sources" / "KestovaApp"
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} problem(s) with the folder order", file=sys.stderr)
        return 1
    print("every include keeps the folder order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
