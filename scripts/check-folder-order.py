#!/usr/bin/env python3
"""Checks that the content program's folders use each other in one direction.

Reads the "May use" line of every folder in Sources/KestovaApp/README.md and
every `#include "..."` line of the C++ files below it, and fails, naming
file, line and folder, when a file includes a folder (or a file of one) that
its own folder's line does not allow. A line allows whole folders ("State/")
and single files ("App/Model.h"); "every folder" allows all.

An include is judged by the file it reaches, found as the compiler finds it:
beside the including file, then from the source folder; a bare name
("OnboardingRailModel.h") that neither holds is the file of that name in
whichever folder has it, as the build puts folders of the tree on the
include path. So a file of another folder is judged the same however its
include is written.

A folder's folders may have lines of their own ("- `Views/Setup/`: ...",
also as an indented item): such a folder may use what its parent's line
allows and what its own line names ("Views/Brand/"). Once a folder has
folders with lines, each of its folders needs one. Allowing a folder allows
the folders inside it.

Usage: check-folder-order.py [SOURCE_FOLDER]   (default: Sources/KestovaApp)
Exit status 0 when every include is allowed, 1 otherwise.
"""

import os
import pathlib
import re
import sys

# "- `Net/`: what it holds. May use State/."   "  - `Views/Setup/`: ..."
LINE = re.compile(r"^\s*- `(?P<folder>[A-Za-z]+(?:/[A-Za-z]+)*)/`:(?P<text>.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"(?P<path>[^"]+)"')
# "State/," allows a folder, "Views/Brand/" a folder's folder, "App/Model.h"
# one file; "App/'s Model" is words.
TOKEN = re.compile(
    r"\b(?P<folder>[A-Z][A-Za-z]+(?:/[A-Z][A-Za-z]+)*)/(?:(?P<file>[A-Za-z0-9_]+\.h)\b|(?=[\s,.;)]|$))"
)
SOURCES = (".h", ".cpp")


def parent(folder):
    return folder.rsplit("/", 1)[0] if "/" in folder else None


def within(inner, outer):
    """Whether folder `inner` is `outer` or inside it."""
    return inner == outer or inner.startswith(outer + "/")


class Rules:
    def __init__(self, folders, files, everything):
        self.folders = folders  # folder -> folders its own line names
        self.files = files  # folder -> single files its own line names
        self.everything = everything  # folders that may use every folder

    def known(self):
        return set(self.folders)

    def owner(self, path):
        """The folder with a line that holds `path` (a relative file path), or None."""
        parts = pathlib.PurePosixPath(path).parts[:-1]
        for count in range(len(parts), 0, -1):
            folder = "/".join(parts[:count])
            if folder in self.folders:
                return folder
        return None

    def has_folders(self, folder):
        return any(parent(other) == folder for other in self.folders)

    def lineage(self, folder):
        """The folder and the folders it is in, innermost first."""
        while folder:
            yield folder
            folder = parent(folder)

    def allowed_folders(self, folder):
        return set().union(*(self.folders[line] for line in self.lineage(folder)))

    def allowed_files(self, folder):
        return set().union(*(self.files[line] for line in self.lineage(folder)))

    def allows(self, folder, used, path):
        if used == folder or any(line in self.everything for line in self.lineage(folder)):
            return True
        if any(within(used, allowed) for allowed in self.allowed_folders(folder)):
            return True
        return path in self.allowed_files(folder)

    def uses(self):
        """Folder -> every folder it may use, for the loop check."""
        known = self.known()
        whole = {}
        for folder in known:
            if any(line in self.everything for line in self.lineage(folder)):
                whole[folder] = {other for other in known if not within(other, folder) and not within(folder, other)}
            else:
                allowed = self.allowed_folders(folder)
                whole[folder] = {other for other in known if any(within(other, used) for used in allowed)}
        return whole


def read_rules(readme):
    """The "May use" lines of the README, with its problems."""
    folders, files, everything, problems = {}, {}, set(), []
    lines = readme.read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        match = LINE.match(line)
        if not match:
            continue
        folder = match["folder"]
        indent = len(line) - len(line.lstrip())
        # A line may wrap onto lines indented below it.
        text = match["text"]
        for more in lines[number:]:
            if not more.startswith(" " * (indent + 2)) or more.lstrip().startswith("- "):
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
        if parent(folder) and parent(folder) not in folders:
            problems.append(f"{readme}: {folder}/ has a line, but {parent(folder)}/ has none")
    rules = Rules(folders, files, everything)
    problems += cycles(rules.uses())
    return rules, problems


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


def resolve(root, including, written, by_name):
    """The files below `root` (as paths relative to it) that `#include
    "written"` in the file `including` (relative too) reaches: the file
    beside it, else the one from `root`, else, for a bare name, every file of
    that name in the tree. Nothing for a file outside the tree (a core's), and
    the path as written when it names no file, so that an include of a file
    not yet there is judged by its folder still."""
    for base in (including.parent, pathlib.PurePosixPath()):
        candidate = pathlib.PurePosixPath(os.path.normpath((base / written).as_posix()))
        if not candidate.as_posix().startswith("../") and (root / candidate).is_file():
            return [candidate.as_posix()]
    if "/" not in written:
        return by_name.get(written, [])
    return [written]


def check(root):
    root = pathlib.Path(root)
    rules, problems = read_rules(root / "README.md")
    files = [path for path in sorted(root.rglob("*")) if path.suffix in SOURCES and path.is_file()]
    by_name = {}
    for path in files:
        by_name.setdefault(path.name, []).append(path.relative_to(root).as_posix())
    for path in files:
        relative = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        folder = rules.owner(relative.as_posix())
        # A file outside every line, or in a folder of a folder whose
        # folders have lines but not this one.
        if folder is None or (len(relative.parts) - 1 > folder.count("/") + 1 and rules.has_folders(folder)):
            problems.append(f"{relative}: its folder has no \"May use\" line in {root / 'README.md'}")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            for reached in resolve(root, relative, match["path"], by_name):
                used = rules.owner(reached)
                if used is not None and not rules.allows(folder, used, reached):
                    shown = match["path"] if reached == match["path"] else f"{match['path']}\", that is \"{reached}"
                    problems.append(f"{relative}:{number}: {folder}/ may not use {used}/ (#include \"{shown}\")")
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
