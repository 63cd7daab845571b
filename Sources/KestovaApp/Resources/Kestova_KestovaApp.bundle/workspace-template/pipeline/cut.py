"""What build.py and render_clip.py share: the checks of their command
lines, the job's files, the source's length, the rules of a cut, their
child processes and locks.

A cut ("segs" of a render entry) is a list of [start, end] pairs in
seconds of the recording, played in the order given.
"""

import contextlib
import errno
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

WORKSPACE = Path(__file__).resolve().parent.parent

MIN_SEGMENT = 0.5
MIN_TOTAL = 3.0
MAX_TOTAL = 180.0
# ffmpeg gives the length in hundredths; a cut may end that much past it.
SOURCE_SLACK = 0.05

_CLIP_ID = re.compile(r"[A-Za-z0-9][A-Za-z0-9-]{0,31}", re.ASCII)
_DURATION = re.compile(r"Duration:\s*(\d+):(\d\d):(\d\d(?:\.\d+)?)")
_STREAM = re.compile(r"Stream #\d+:\d+.*?: (Video|Audio):(.*)")


class Refused(Exception):
    """The command line or the job may not be touched: "REFUSED: <reason>", exit 2."""


class Rejected(Exception):
    """The cut breaks a rule: "REJECTED <what>: <reason>", exit 3."""

    def __init__(self, what: str, reason: str):
        super().__init__(f"{what}: {reason}")
        self.what, self.reason = what, reason


def is_clip_id(text) -> bool:
    """1–32 characters of A–Z, a–z, 0–9 and "-", not starting with "-"."""
    return isinstance(text, str) and _CLIP_ID.fullmatch(text) is not None


def letter(key: str) -> str:
    """The clip id part of a reel key, upper-cased."""
    pieces = [p for p in key.split("_") if p]
    return (pieces[0] if pieces else key).upper()


def is_file_name(text) -> bool:
    return (isinstance(text, str) and text not in ("", ".", "..") and "/" not in text and "\0" not in text
            and "\n" not in text)


def allowed_stem() -> str:
    stem = os.environ.get("KV_ALLOWED_STEM", "")
    if not is_file_name(stem):
        raise Refused("KV_ALLOWED_STEM is not set to one recording")
    return stem


def folder_of(argument: str, kind: str, stem: str) -> Path:
    """WORKSPACE/<kind>/<stem> when `argument` names exactly that folder
    (relative to the workspace, with or without a final "/", or absolute)."""
    wanted = WORKSPACE / kind / stem
    given = Path(argument)
    if not given.is_absolute():
        if argument.rstrip("/") != f"{kind}/{stem}":
            raise Refused(f"{argument} is not {kind}/{stem} of this workspace")
        return wanted
    if os.path.normpath(argument) != str(wanted) and given.resolve() != wanted.resolve():
        raise Refused(f"{argument} is not {kind}/{stem} of this workspace")
    return wanted


def read_json(path: Path):
    try:
        return json.loads(Path(path).read_bytes().decode("utf-8"))
    except (OSError, ValueError):
        return None


# Ending with the run

STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
_PR_SET_PDEATHSIG = 1


class Stopped(BaseException):
    """The run was told to stop. A BaseException, like KeyboardInterrupt,
    so that no handler of ordinary errors swallows it."""

    def __init__(self, signum: int):
        super().__init__(f"stopped by {signal.Signals(signum).name}")
        self.signum = signum


def stop_on_signals() -> None:
    """A stop signal raises Stopped in the main thread from now on, so that
    the child that runs is ended and this run's temporary files removed;
    further stop signals are ignored while that happens."""
    def stop(signum, _frame):
        for number in STOP_SIGNALS:
            signal.signal(number, signal.SIG_IGN)
        raise Stopped(signum)

    for number in STOP_SIGNALS:
        signal.signal(number, stop)


@contextlib.contextmanager
def stops_held():
    """Stop signals wait for the end of the block, where one that came
    raises Stopped: a child started in the block is in its caller's hands
    before a stop can end the run, so that the stop ends the child too."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


def _child_setup(parent: int):
    """A pre-exec step: the stop signals the run may hold are the child's
    own again, and the kernel kills the child when this run dies, however it
    dies."""
    import ctypes  # here, not above: a short run (a still) starts no child this way

    try:
        prctl = ctypes.CDLL(None, use_errno=True).prctl
    except (OSError, AttributeError):
        prctl = None

    def step():
        signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)
        if prctl is not None:
            prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
            if os.getppid() != parent:  # this run died before the request took
                os._exit(127)
    return step


def run_child(argv, **options) -> subprocess.CompletedProcess:
    """subprocess.run in this run's process group (a stop of the group
    reaches it too), killed when this run is stopped or dies."""
    process = None
    try:
        with stops_held():
            process = start_child(argv, **options)
        stdout, stderr = process.communicate()
    except BaseException:
        if process is not None:
            process.kill()
            process.communicate()
        raise
    return subprocess.CompletedProcess(argv, process.returncode, stdout, stderr)


def start_child(argv, **options) -> subprocess.Popen:
    """A child started as `run_child` starts it, not waited for. Its caller
    starts it and keeps it inside `stops_held`, and kills it when the run is
    stopped."""
    return subprocess.Popen(argv, preexec_fn=_child_setup(os.getpid()), **options)


def no_room(folder) -> str:
    """The reason that ends a run on a full disk: the C library's words and
    the folder being written into, "No space left on device: <folder>", of
    which the application makes its sentence; never a temporary file's
    name."""
    return f"{os.strerror(errno.ENOSPC)}: {folder}"


def failure_reason(error: BaseException, folder=None) -> str:
    """The one line that ends a run cut short by `error`: a stop says so; for
    any other error the traceback goes to standard error, for the log. A full
    disk names the folder of the file being written, else `folder` (where
    the run writes)."""
    if isinstance(error, Stopped):
        return str(error)
    import traceback  # here, not above: only a failed run needs it

    traceback.print_exception(type(error), error, error.__traceback__, file=sys.stderr)
    if isinstance(error, OSError) and error.errno == errno.ENOSPC and (error.filename or folder):
        return no_room(Path(os.path.abspath(error.filename)).parent if error.filename else folder)
    if isinstance(error, OSError) and error.strerror:
        return f"{error.strerror}: {error.filename}" if error.filename else error.strerror
    return str(error) or type(error).__name__


def _names(path: Path, descriptor: int) -> bool:
    """Whether `path` still names the file open as `descriptor`."""
    try:
        named = os.stat(path)
    except FileNotFoundError:
        return False
    opened = os.fstat(descriptor)
    return (named.st_dev, named.st_ino) == (opened.st_dev, opened.st_ino)


@contextlib.contextmanager
def flocked(path: Path, shared: bool, wait: bool, remove: bool = False):
    """flock on `path` (made when missing) for the block: yields whether it
    is held. Without `wait`, a lock held elsewhere yields False at once.
    With `remove` the file goes at the end of the block, while it is still
    held; so a lock taken on a file that its holder removed meanwhile is no
    lock on `path`, and the file that `path` names then is locked instead."""
    while True:
        descriptor = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        try:
            operation = (fcntl.LOCK_SH if shared else fcntl.LOCK_EX) | (0 if wait else fcntl.LOCK_NB)
            try:
                fcntl.flock(descriptor, operation)
            except BlockingIOError:
                yield False
                return
            if not _names(path, descriptor):
                continue
            try:
                yield True
            finally:
                if remove:
                    path.unlink(missing_ok=True)
            return
        finally:
            os.close(descriptor)


def ffmpeg() -> str:
    """The venv's ffmpeg (first on PATH), else imageio-ffmpeg's."""
    found = shutil.which("ffmpeg")
    if found:
        return found
    try:
        import imageio_ffmpeg
        return imageio_ffmpeg.get_ffmpeg_exe()
    except Exception as error:  # noqa: BLE001 - any failure means there is none
        raise FileNotFoundError("ffmpeg is not installed") from error


class Source:
    """The length and streams of a media file, from `ffmpeg -i` (the venv
    has no ffprobe)."""

    def __init__(self, path: Path):
        result = run_child([ffmpeg(), "-hide_banner", "-nostdin", "-i", str(path)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        text = result.stderr
        match = _DURATION.search(text)
        if not match:
            last = [line for line in text.splitlines() if line.strip()]
            raise OSError(last[-1].strip() if last else f"can't read {path.name}")
        hours, minutes, seconds = match.groups()
        self.duration = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
        streams = _STREAM.findall(text)
        audio = [rest for kind, rest in streams if kind == "Audio"]
        self.has_video = any(kind == "Video" for kind, _ in streams)
        self.has_audio = bool(audio)
        self.mono = bool(audio) and " mono" in audio[0]


def _is_number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and value == value \
        and value not in (float("inf"), float("-inf"))


def check_segs(segs, duration: float) -> list:
    """The cut as [(start, end)], or Rejected with the first broken rule."""
    if not isinstance(segs, list) or not segs:
        raise Rejected("cut", "no segments")
    cut = []
    for n, seg in enumerate(segs, 1):
        if not (isinstance(seg, list) and len(seg) == 2 and all(_is_number(v) for v in seg)):
            raise Rejected(f"segment {n}", "not a [start, end] pair of numbers")
        start, end = float(seg[0]), float(seg[1])
        if start < 0 or end > duration + SOURCE_SLACK:
            raise Rejected(f"segment {n}", f"{start:.2f}–{end:.2f} s is outside the source (0–{duration:.2f} s)")
        if end - start < MIN_SEGMENT:
            raise Rejected(f"segment {n}", f"{max(end - start, 0):.2f} s is under {MIN_SEGMENT} s")
        for m, (other_start, other_end) in enumerate(cut, 1):
            if start < other_end and other_start < end:
                raise Rejected(f"segment {n}", f"overlaps segment {m}")
        cut.append((start, min(end, duration)))
    total = sum(end - start for start, end in cut)
    if total < MIN_TOTAL:
        raise Rejected("cut", f"{total:.2f} s in all is under {MIN_TOTAL:.0f} s")
    if total > MAX_TOTAL:
        raise Rejected("cut", f"{total:.2f} s in all is over {MAX_TOTAL:.0f} s")
    return cut


def spec_entry(spec, clip_id: str):
    """(key, entry) of the render entry whose key's letter is the clip id
    (the first in key order), or None."""
    if not isinstance(spec, dict):
        return None
    for key in sorted(spec):
        if letter(key) == clip_id.upper() and is_file_name(key) and isinstance(spec[key], dict):
            return key, spec[key]
    return None


def words(job: Path) -> list:
    """The transcript's words as [(start, end, text)] in time order; [] when
    words_all.json is missing or damaged."""
    data = read_json(job / "words_all.json")
    found = []
    for word in data.get("words", []) if isinstance(data, dict) else []:
        if not isinstance(word, dict):
            continue
        start, end, text = word.get("start"), word.get("end"), word.get("word")
        if _is_number(start) and _is_number(end) and isinstance(text, str) and end >= start:
            found.append((float(start), float(end), text.strip()))
    found.sort()
    return found
