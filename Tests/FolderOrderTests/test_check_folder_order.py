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
  Model (`App/Model.h`).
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
    "Views/Pane.cpp": '#include "App/Model.h"\n#include "Ledger/Store.h"\n',
    "App/Model.cpp": '#include "Views/Pane.h"\n#include "Ledger/Store.h"\n',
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
        ("Views/Pane.cpp", '#include "App/Shell.h"\n', "Views/Pane.cpp:1: Views/ may not use App/"),
        ("Ledger/Deep/Part.cpp", '#include "App/Model.h"\n', "Ledger/Deep/Part.cpp:1: Ledger/ may not use App/"),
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

    looped = README.replace("- `State/`: files. May use only the cores.", "- `State/`: files. May use Ledger/.")
    result = run(tree(tmp_path / "loop", GOOD, looped))
    assert result.returncode == 1
    assert "use each other in a loop: Ledger -> Net -> State -> Ledger" in result.stderr
