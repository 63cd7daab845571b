"""bin/uv under dash: the hand-over to a real uv, and the stand-in for the
two uv commands of the workspace set-up when there is none."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import bundle_dir
from wheels import make_wheel

DASH = shutil.which("dash", path="/usr/bin:/bin") or "/bin/dash"
SYSTEM_PATH = "/usr/bin:/bin"


def uv_script() -> Path:
    return bundle_dir() / "bin" / "uv"


def run_uv(args, path=SYSTEM_PATH, home=None):
    env = {"PATH": path, "HOME": str(home or os.environ["HOME"]), "LANG": "C.UTF-8"}
    return subprocess.run([DASH, str(uv_script()), *map(str, args)], env=env,
                          capture_output=True, text=True, timeout=240)


def write_script(path: Path, text: str) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(0o755)
    return path



@pytest.fixture(scope="module")
def venv(tmp_path_factory) -> Path:
    """One environment made by the stand-in, shared by the pip tests."""
    base = tmp_path_factory.mktemp("uv")
    folder = base / "venv with blank"
    result = run_uv(["venv", "--python", "3.12", "--allow-existing", folder], home=base)
    assert result.returncode == 0, result.stderr
    return folder


def test_hands_over_to_the_first_other_uv_with_arguments_intact(tmp_path, home):
    # A link to the script itself comes first on PATH: it resolves to the
    # script and is skipped.
    (tmp_path / "self").mkdir()
    (tmp_path / "self" / "uv").symlink_to(uv_script().resolve())
    log = tmp_path / "log"
    write_script(tmp_path / "real" / "uv",
                 f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{log}'\nprintf 'from real uv' >&2\nexit 7\n")
    write_script(tmp_path / "later" / "uv", "#!/bin/sh\necho wrong uv >&2\nexit 99\n")
    path = f"{tmp_path / 'self'}:{tmp_path / 'real'}:{tmp_path / 'later'}:{SYSTEM_PATH}"
    args = ["pip", "install", "--python", "/a b/python", "-r", "  two  blanks .txt", ""]

    result = run_uv(args, path=path)

    assert result.returncode == 7
    assert result.stderr == "from real uv"
    assert log.read_text().split("\n")[:-1] == args


def test_without_uv_makes_a_real_venv_that_keeps_its_files(venv):
    probe = subprocess.run([venv / "bin" / "python", "-c", "import sys; print(sys.prefix != sys.base_prefix)"],
                           capture_output=True, text=True)
    assert probe.stdout == "True\n"
    (venv / "keep.txt").write_text("mine")

    again = run_uv(["venv", "--python", "3.12", "--allow-existing", venv])

    assert again.returncode == 0, again.stderr
    assert (venv / "keep.txt").read_text() == "mine"


def test_venv_failure_reason_reaches_standard_error(tmp_path, home):
    # Debian's venv says on standard output that python3-venv is missing;
    # set-up shows only standard error.
    write_script(tmp_path / "bin" / "python3",
                 "#!/bin/sh\necho 'ensurepip is not available: install python3-venv'\nexit 1\n")

    result = run_uv(["venv", "--python", "3.12", "--allow-existing", tmp_path / "venv"],
                    path=f"{tmp_path / 'bin'}:{SYSTEM_PATH}")

    assert result.returncode == 1
    assert result.stdout == ""
    assert "install python3-venv" in result.stderr


def test_pip_installs_a_wheel_built_here_offline(venv, tmp_path, home):
    wheels = tmp_path / "wheels"
    make_wheel(wheels, "kestova_probe", "1.0", {"kestova_probe/__init__.py": "VALUE = 42\n"})
    requirements = tmp_path / "requirements.txt"
    requirements.write_text(f"--no-index\n--find-links {wheels}\nkestova-probe==1.0\n")

    result = run_uv(["pip", "install", "--python", venv / "bin" / "python", "-r", requirements])

    assert result.returncode == 0, result.stderr
    probe = subprocess.run([venv / "bin" / "python", "-c", "import kestova_probe; print(kestova_probe.VALUE)"],
                           capture_output=True, text=True)
    assert probe.stdout == "42\n"


def test_failing_pip_passes_its_status_and_error_output_through(venv, tmp_path, home):
    requirements = tmp_path / "requirements.txt"
    requirements.write_text("--no-index\nkestova-absent==1.0\n")

    result = run_uv(["pip", "install", "--python", venv / "bin" / "python", "-r", requirements])

    assert result.returncode == 1
    assert "No matching distribution found for kestova-absent" in result.stderr


def test_pip_runs_the_named_python_quietly(tmp_path, home):
    log = tmp_path / "log"
    python = write_script(tmp_path / "py dir" / "python",
                          f"#!/bin/sh\nprintf '%s\\n' \"$@\" \"$PIP_DISABLE_PIP_VERSION_CHECK\" \"$PIP_NO_INPUT\""
                          f" > '{log}'\n")

    result = run_uv(["pip", "install", "--python", python, "-r", tmp_path / "a b.txt"])

    assert result.returncode == 0, result.stderr
    assert log.read_text().split("\n")[:-1] == ["-m", "pip", "install", "-r", str(tmp_path / "a b.txt"), "1", "1"]


@pytest.mark.parametrize("args", [
    [],
    ["--version"],
    ["venv"],
    ["venv", "--python", "3.12", "/tmp/x"],
    ["venv", "--python", "3.12", "--allow-existing", "/tmp/x", "extra"],
    ["pip", "install", "-r", "requirements.txt"],
    ["pip", "uninstall", "--python", "python", "-r", "requirements.txt"],
    ["python", "install", "3.12"],
], ids=lambda args: " ".join(args) or "nothing")
def test_other_arguments_are_refused(args, home):
    result = run_uv(args)
    assert result.returncode == 2
    assert result.stdout == ""
    assert len(result.stderr.splitlines()) == 1
