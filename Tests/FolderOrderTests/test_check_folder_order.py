"""The folder-order check on small trees: it passes a tree that keeps its
README's lines and names file, line and folder of every include that breaks
them."""

import os
import pathlib
import subprocess
import sys

import pytest

CHECK = pathlib.Path(
    os.environ.get("KESTOVA_FOLDER_CHECK", pathlib.Path(__file__).resolve().parents[2] / "scripts/check-folder-order.py")
)

README = """# Fixture

- `State/`: files. May use only the cores.
- `Net/`: the client. May use State/.
- `Ledger/`: the ledger,
  on two lines. May use State/, Net/.
- `Views/`: view models. May use State/, Net/, Ledger/, and App/'s
  Model (`App/Model.h`). Its folders may use that too, and what their
  own lines name:
  - `Views/Brand/`: the design system. May use nothing more.
  - `Views/Shared/`: what two screens use. May use Views/Brand/.
  - `Views/Pane/`: a screen. May use Views/Brand/, Views/Shared/.
  - `Views/Sheet/`: a screen. May use Views/Brand/,
    Views/Shared/Rules.h.
  - `Views/Window/`: the window. May use Views/Pane/, Views/Sheet/,
    Views/Brand/, Views/Shared/.
- `App/`: the shell. May use every folder.
- `qml/`: the views, not C++.
"""


def tree(root, files, readme=README):
    root.mkdir(parents=True, exist_ok=True)
    (root / "README.md").write_text(readme, encoding="utf-8")
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return root


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


GOOD = {
    "State/AppState.h": '#pragma once\n#include "PrivateFile.h"\n',
    "Net/Client.cpp": '#include "Net/Client.h"\n#include "State/AppState.h"\n',
    "Ledger/Store.cpp": '#include "Net/Client.h"\n#include <QFile>\n',
    "Views/Brand/Pill.cpp": '#include "Views/Brand/Pill.h"\n#include "State/AppState.h"\n',
    "Views/Shared/Rules.h": '#include "Views/Brand/Pill.h"\n',
    # A file beside it and a core's file by their bare names.
    "Views/Pane/Pane.h": '#pragma once\n#include "Graphemes.h"\n',
    "Views/Pane/Pane.cpp": '#include "Pane.h"\n#include "App/Model.h"\n#include "Ledger/Store.h"\n'
                           '#include "Views/Shared/Rules.h"\n',
    "Views/Sheet/Sheet.h": '#include "Views/Shared/Rules.h"\n#include "Views/Brand/Pill.h"\n',
    "Views/Window/Window.h": '#include "Views/Pane/Pane.h"\n#include "Views/Sheet/Sheet.h"\n#include "Net/Client.h"\n',
    "App/Model.cpp": '#include "Views/Window/Window.h"\n#include "Views/Pane/Pane.h"\n#include "Ledger/Store.h"\n',
}


def test_a_tree_that_keeps_its_lines_passes(tmp_path):
    result = run(tree(tmp_path, GOOD))
    assert result.returncode == 0, result.stderr
    assert "keeps the folder order" in result.stdout


@pytest.mark.parametrize(
    "name, text, expected",
    [
        ("State/AppState.h", '#pragma once\n\n#include "Ledger/Store.h"\n', "State/AppState.h:3: State/ may not use Ledger/"),
        ("Net/Client.cpp", '#include "Net/Client.h"\n  #  include "Views/Pane.h"\n', "Net/Client.cpp:2: Net/ may not use Views/"),
        ("Views/Pane/Pane.cpp", '#include "App/Shell.h"\n', "Views/Pane/Pane.cpp:1: Views/Pane/ may not use App/"),
        ("Ledger/Deep/Part.cpp", '#include "App/Model.h"\n', "Ledger/Deep/Part.cpp:1: Ledger/ may not use App/"),
        # One screen into another, either way.
        ("Views/Pane/Pane.cpp", '#include "Views/Sheet/Sheet.h"\n', "Views/Pane/Pane.cpp:1: Views/Pane/ may not use Views/Sheet/"),
        ("Views/Sheet/Sheet.h", '#include "Views/Pane/Pane.h"\n', "Views/Sheet/Sheet.h:1: Views/Sheet/ may not use Views/Pane/"),
        # The design system into a screen, or into what screens share.
        ("Views/Brand/Pill.cpp", '#include "Views/Window/Window.h"\n', "Views/Brand/ may not use Views/Window/"),
        ("Views/Brand/Pill.cpp", '#include "Views/Shared/Rules.h"\n', "Views/Brand/ may not use Views/Shared/"),
        # A screen into the window, and a line's single file allows no other.
        ("Views/Pane/Pane.cpp", '#include "Views/Window/Window.h"\n', "Views/Pane/ may not use Views/Window/"),
        ("Views/Sheet/Sheet.h", '#include "Views/Shared/Other.h"\n', "Views/Sheet/ may not use Views/Shared/"),
        # A folder below Views/ into a file directly in Views/ or the other way.
        ("Views/Pane/Pane.cpp", '#include "Views/Entry.h"\n', "Views/Pane/ may not use Views/"),
        ("Views/Entry.cpp", '#include "Views/Pane/Pane.h"\n', "Views/Entry.cpp:1: Views/ may not use Views/Pane/"),
        # Lower folders may not reach into a folder of Views/ either.
        ("Net/Client.cpp", '#include "Views/Brand/Pill.h"\n', "Net/Client.cpp:1: Net/ may not use Views/Brand/"),
        # Another folder's file by its bare name (the build puts the folders
        # of Views/ on the include path) or by a path from the file's own
        # folder is judged by the folder that holds it.
        ("Views/Sheet/Sheet.h", '#include "Pane.h"\n',
         'Views/Sheet/Sheet.h:1: Views/Sheet/ may not use Views/Pane/ (#include "Pane.h", that is "Views/Pane/Pane.h")'),
        ("Net/Client.cpp", '#include "Rules.h"\n', "Net/Client.cpp:1: Net/ may not use Views/Shared/"),
        ("Views/Sheet/Sheet.h", '#include "../Pane/Pane.h"\n', "Views/Sheet/Sheet.h:1: Views/Sheet/ may not use Views/Pane/"),
    ],
)
def test_a_back_include_is_named_by_file_line_and_folder(tmp_path, name, text, expected):
    result = run(tree(tmp_path, {**GOOD, name: text}))
    assert result.returncode == 1
    assert expected in result.stderr


def test_a_file_outside_every_line_and_a_loop_in_the_lines_fail(tmp_path):
    result = run(tree(tmp_path, {**GOOD, "Stray/Thing.cpp": "\n"}))
    assert result.returncode == 1
    assert "Stray/Thing.cpp: its folder has no" in result.stderr

    # Once Views/ has folders with lines, a folder of it without one fails.
    result = run(tree(tmp_path / "stray", {**GOOD, "Views/Stray/Thing.cpp": "\n"}))
    assert result.returncode == 1
    assert "Views/Stray/Thing.cpp: its folder has no" in result.stderr

    looped = README.replace("- `State/`: files. May use only the cores.", "- `State/`: files. May use Ledger/.")
    result = run(tree(tmp_path / "loop", GOOD, looped))
    assert result.returncode == 1
    assert "use each other in a loop: Ledger -> Net -> State -> Ledger" in result.stderr

    # Two screens that allow each other, and a lower folder that allows a
    # folder of Views/ (whose folders may use the lower one).
    looped = README.replace("May use Views/Brand/, Views/Shared/.", "May use Views/Brand/, Views/Shared/, Views/Sheet/.")
    looped = looped.replace("May use Views/Brand/,\n    Views/Shared/Rules.h.", "May use Views/Pane/.")
    result = run(tree(tmp_path / "screens", GOOD, looped))
    assert result.returncode == 1
    assert "use each other in a loop: Views/Pane -> Views/Sheet -> Views/Pane" in result.stderr

    looped = README.replace("- `Net/`: the client. May use State/.", "- `Net/`: the client. May use State/, Views/Brand/.")
    result = run(tree(tmp_path / "down", GOOD, looped))
    assert result.returncode == 1
    assert "Net -> Views/Brand -> Net" in result.stderr
