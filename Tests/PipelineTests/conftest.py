"""Shared fixtures of the pipeline tests.

Every test gets a private HOME/XDG, a workspace made from the workspace
template, media made at test time with ffmpeg's lavfi sources, a runner for
one pipeline script and a scripted stand-in for faster_whisper.
"""

import json
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
SOURCE_BUNDLE = REPO / "Sources" / "KestovaApp" / "Resources" / "Kestova_KestovaApp.bundle"
FFMPEG = shutil.which("ffmpeg", path="/usr/bin:/bin") or "ffmpeg"


def bundle_dir() -> Path:
    """The built bundle when CTest names it, else the one in the sources."""
    built = os.environ.get("KESTOVA_BUNDLE")
    if built and Path(built).is_dir():
        return Path(built)
    return SOURCE_BUNDLE


def template_dir() -> Path:
    return bundle_dir() / "workspace-template"


@pytest.fixture
def template() -> Path:
    """The workspace template the tests run against."""
    return template_dir()


@pytest.fixture
def home(tmp_path, monkeypatch) -> Path:
    """A private home: HOME and the XDG folders point into the test's folder."""
    home = tmp_path / "home"
    for name, sub in (
        ("HOME", ""),
        ("XDG_DATA_HOME", ".local/share"),
        ("XDG_CONFIG_HOME", ".config"),
        ("XDG_STATE_HOME", ".local/state"),
        ("XDG_CACHE_HOME", ".cache"),
    ):
        path = home / sub if sub else home
        path.mkdir(parents=True, exist_ok=True)
        monkeypatch.setenv(name, str(path))
    return home


@pytest.fixture
def workspace(home) -> Path:
    """A ready workspace made from the template, as set-up leaves it: the
    template's files, job and output folders, the recordings folder, and a
    venv whose python and ffmpeg are the system's."""
    root = home / ".local/share/Kestova Content System/workspace"
    root.parent.mkdir(parents=True, exist_ok=True)
    source = template_dir()
    if source.is_dir():
        shutil.copytree(source, root, ignore=shutil.ignore_patterns("__pycache__"))
    else:
        root.mkdir()
    for sub in ("pipeline", "jobs", "output", "templates", "publish-queue/done", ".models"):
        (root / sub).mkdir(parents=True, exist_ok=True)
    (home / "Videos" / "Kestova").mkdir(parents=True, exist_ok=True)
    venv_bin = root / "pipeline" / "venv" / "bin"
    venv_bin.mkdir(parents=True, exist_ok=True)
    (venv_bin / "python").symlink_to("/usr/bin/python3")
    (venv_bin / "ffmpeg").symlink_to(FFMPEG)
    (root / "pipeline" / "venv" / ".kestova-ready-2").touch()
    return root


def make_media(path: Path, seconds: float = 3.0, video: bool = True, audio: bool = True,
               size: str = "640x360", rate: int = 30, tone: int = 440) -> Path:
    """A small file made with ffmpeg's lavfi sources (testsrc2, sine)."""
    args = [FFMPEG, "-hide_banner", "-loglevel", "error", "-y"]
    if video:
        args += ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}"]
    if audio:
        args += ["-f", "lavfi", "-i", f"sine=frequency={tone}:sample_rate=48000:duration={seconds}"]
    if video:
        args += ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
    if audio:
        args += ["-c:a", "aac", "-ac", "1"]
    args += ["-shortest", str(path)]
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(args, check=True)
    return path


@pytest.fixture
def lavfi_media(tmp_path):
    """make(name, seconds=3, video=True, audio=True, ...) → a media file."""
    def make(name: str = "call.mp4", **kwargs) -> Path:
        return make_media(tmp_path / "media" / name, **kwargs)
    return make


@dataclass
class ScriptResult:
    status: int
    stdout: str
    stderr: str


@dataclass
class ScriptRunner:
    """Runs one pipeline script of a workspace with an argument vector, an
    explicit environment and working folder."""

    workspace: Path
    extra_env: dict = field(default_factory=dict)
    python_path: list = field(default_factory=list)

    def environment(self, env=None) -> dict:
        base = {
            "PATH": "/usr/bin:/bin",
            "HOME": os.environ["HOME"],
            "LANG": "C.UTF-8",
            "PYTHONDONTWRITEBYTECODE": "1",
            "HF_HOME": str(self.workspace / ".models"),
            # Beside the workspace, so that what a script killed in a test
            # leaves there goes with the test's files.
            "TMPDIR": str(self.temporary_folder()),
        }
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
            if name in os.environ:
                base[name] = os.environ[name]
        if self.python_path:
            base["PYTHONPATH"] = os.pathsep.join(str(p) for p in self.python_path)
        base.update(self.extra_env)
        base.update(env or {})
        return base

    def temporary_folder(self) -> Path:
        folder = self.workspace.parent / "tmp"
        folder.mkdir(exist_ok=True)
        return folder

    def popen(self, script: str, args=(), env=None, cwd=None, through=()) -> subprocess.Popen:
        """The script started, its command line after `through` (a command
        that runs the rest of its command line) when one is given."""
        command = [*through, str(self.workspace / "pipeline" / "venv" / "bin" / "python"),
                   str(self.workspace / "pipeline" / script), *map(str, args)]
        return subprocess.Popen(command, env=self.environment(env), cwd=str(cwd or self.workspace),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def __call__(self, script: str, args=(), env=None, cwd=None, timeout=240, through=()) -> ScriptResult:
        process = self.popen(script, args, env=env, cwd=cwd, through=through)
        stdout, stderr = process.communicate(timeout=timeout)
        # Into the test's own captured error output, which pytest shows
        # when the test fails: what the script said, whatever was checked.
        if stderr:
            sys.stderr.write(f"{script} (exit {process.returncode}) said on standard error:\n{stderr}\n")
        return ScriptResult(process.returncode, stdout, stderr)


@pytest.fixture
def run_script(workspace) -> ScriptRunner:
    """run_script("transcribe.py", [job]) → ScriptResult(status, stdout, stderr)."""
    return ScriptRunner(workspace)


# The stand-in's module text; the C++ tests put the same package on PYTHONPATH.
FAKE_WHISPER_PACKAGE = HERE / "fake_faster_whisper"
FAKE_WHISPER = (FAKE_WHISPER_PACKAGE / "faster_whisper" / "__init__.py").read_text(encoding="utf-8")


@dataclass
class FakeWhisper:
    """The fake's folder (for PYTHONPATH), its script file and call log."""

    path: Path
    script_file: Path
    log_file: Path

    def script(self, segments, language="en", duration=None, block_after=None):
        """segments: [{"start", "end", "text", "words": [{"word", "start", "end", "probability"}]}]"""
        if duration is None:
            duration = max((s["end"] for s in segments), default=0.0)
        self.script_file.write_text(json.dumps({
            "segments": segments, "language": language, "duration": duration,
            "block_after": block_after}), encoding="utf-8")

    def calls(self):
        if not self.log_file.exists():
            return []
        return [json.loads(line) for line in self.log_file.read_text(encoding="utf-8").splitlines()]

    def environment(self) -> dict:
        return {"PYTHONPATH": str(self.path), "FAKE_WHISPER_SCRIPT": str(self.script_file),
                "FAKE_WHISPER_LOG": str(self.log_file)}


@pytest.fixture
def fake_faster_whisper(tmp_path, run_script) -> FakeWhisper:
    """A faster_whisper module on the script runner's PYTHONPATH, answering
    with what `script(...)` gave it (no segments until then)."""
    folder = tmp_path / "fake-whisper"
    package = folder / "faster_whisper"
    package.mkdir(parents=True)
    (package / "__init__.py").write_text(FAKE_WHISPER, encoding="utf-8")
    fake = FakeWhisper(folder, tmp_path / "fake-whisper-script.json", tmp_path / "fake-whisper-log.jsonl")
    fake.script([])
    run_script.python_path.append(folder)
    run_script.extra_env.update({k: v for k, v in fake.environment().items() if k != "PYTHONPATH"})
    return fake


# Make the fixtures' helpers importable by the test files ("from conftest import make_media").
sys.path.insert(0, str(HERE))
