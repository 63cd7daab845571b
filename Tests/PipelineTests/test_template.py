"""The workspace template as the build ships it: its shape, its default
user files, and Python that Debian's 3.11 can run."""

import ast
import json
import os
import stat
import subprocess
from pathlib import Path

import pytest

from conftest import REPO, bundle_dir

USER_FILES = {"brand.md", "brand.json", "history.md", "settings.json", "editing.md", "editing.json"}


def test_top_level_is_the_user_files_and_the_pipeline(template):
    # Set-up replaces every other top-level name at every run: a "templates"
    # here would wipe the user's own templates folder.
    assert {p.name for p in template.iterdir()} == USER_FILES | {"pipeline"}
    assert (template / "pipeline").is_dir()
    assert not any(p.name == "__pycache__" for p in template.rglob("*"))


def test_json_files_parse(template):
    for path in [*template.glob("*.json"), *template.glob("pipeline/**/*.json")]:
        json.loads(path.read_text(encoding="utf-8"))


def test_default_settings_leave_every_reader_its_own_default(template):
    assert json.loads((template / "settings.json").read_text(encoding="utf-8")) == {"interviewComplete": False}


def test_default_editing_style_is_bold_with_the_default_pool(template):
    editing = json.loads((template / "editing.json").read_text(encoding="utf-8"))
    assert editing == {
        "preset": "bold",
        "title": {"show": True, "position": 0.12},
        "captions": {"position": 0.8, "size": 64, "maxWords": 3, "emphasisColor": "accent", "uppercase": False},
        "punchIns": True,
        "backgroundBlur": True,
        "introCard": True,
        "look": "ink",
        "coldOpen": True,
        "pool": ["boxed", "editorial", "cinematic"],
    }
    text = (template / "editing.json").read_text(encoding="utf-8")
    assert text == json.dumps(editing, indent=4, sort_keys=True) + "\n"


def test_brand_files(template):
    assert json.loads((template / "brand.json").read_text(encoding="utf-8")) == {
        "primary": "#1A1C21", "accent": "#1D5BFB", "font": "Inter Tight"}
    # The brand interview counts a profile as unfinished while it holds
    # these placeholders.
    assert "[e.g." in (template / "brand.md").read_text(encoding="utf-8")
    assert (template / "editing.md").read_text(encoding="utf-8").startswith("# Editing rules\n")
    assert (template / "history.md").read_text(encoding="utf-8").startswith("# ")


def test_requirements_pin_the_three_packages(template):
    lines = [line.strip() for line in (template / "pipeline" / "requirements.txt").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    names = {line.split("==")[0].lower(): line for line in lines}
    assert set(names) == {"faster-whisper", "imageio-ffmpeg", "pillow"}
    assert all("==" in line for line in lines)


def test_every_pipeline_script_compiles_under_3_11(template):
    scripts = sorted((template / "pipeline").glob("*.py"))
    for script in scripts:
        source = script.read_text(encoding="utf-8")
        ast.parse(source, filename=str(script), feature_version=(3, 11))
        compile(source, str(script), "exec", dont_inherit=True)


def test_bundled_uv_is_an_executable_posix_script():
    uv = bundle_dir() / "bin" / "uv"
    assert uv.read_text().startswith("#!/bin/sh\n")
    assert os.access(uv, os.X_OK)


def test_bundle_copy_leaves_out_pycache_and_keeps_modes(tmp_path):
    source = tmp_path / "source"
    (source / "workspace-template" / "pipeline" / "__pycache__").mkdir(parents=True)
    (source / "workspace-template" / "pipeline" / "__pycache__" / "a.cpython-311.pyc").write_bytes(b"x")
    (source / "workspace-template" / "pipeline" / "a.py").write_text("")
    (source / "__pycache__").mkdir()
    (source / "bin").mkdir()
    (source / "bin" / "uv").write_text("#!/bin/sh\n")
    (source / "bin" / "uv").chmod(0o755)
    target = tmp_path / "build" / "bundle"
    (target / "stale").mkdir(parents=True)

    subprocess.run(["cmake", f"-Dsource={source}", f"-Dtarget={target}", "-P",
                    str(REPO / "cmake" / "CopyBundle.cmake")], check=True)

    copied = sorted(str(p.relative_to(target)) for p in target.rglob("*"))
    assert copied == ["bin", "bin/uv", "workspace-template", "workspace-template/pipeline",
                      "workspace-template/pipeline/a.py"]
    assert stat.S_IMODE((target / "bin" / "uv").stat().st_mode) & 0o111
