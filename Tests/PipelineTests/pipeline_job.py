"""Job folders for the render scripts' tests: a source, a transcript and a
render entry, laid out as the application leaves them."""

import importlib
import json
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

from conftest import FFMPEG

STEM = "2026-03-05_1400"


def words_at(*times, text="word"):
    """words_all.json words, one per (start, end) pair."""
    return [{"word": f" {text}{i}", "start": s, "end": e, "probability": 0.9} for i, (s, e) in enumerate(times)]


def make_job(workspace: Path, media: Path, spec: dict, words=(), stem: str = STEM, shortlist=None) -> Path:
    job = workspace / "jobs" / stem
    job.mkdir(parents=True, exist_ok=True)
    (workspace / "output" / stem).mkdir(parents=True, exist_ok=True)
    link = job / "src.mp4"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(media)
    (job / "words_all.json").write_text(json.dumps({
        "version": 1, "model": "small.en", "language": "en", "duration": 60.0,
        "segments": [], "words": list(words)}), encoding="utf-8")
    (job / "spec.json").write_text(json.dumps(spec, indent=2), encoding="utf-8")
    if shortlist is not None:
        (job / "shortlist.json").write_text(json.dumps(shortlist), encoding="utf-8")
    return job


def pipeline_modules(workspace: Path, names=("cut", "look", "build", "render_clip")):
    """The pipeline modules of `names` as this workspace holds them, loaded
    afresh."""
    for name in names:
        sys.modules.pop(name, None)
    sys.path.insert(0, str(workspace / "pipeline"))
    try:
        return tuple(importlib.import_module(n) for n in names)
    finally:
        sys.path.remove(str(workspace / "pipeline"))


@dataclass
class FakeSource:
    duration: float = 60.0
    has_video: bool = True
    has_audio: bool = True
    mono: bool = True


def probe(path: Path) -> dict:
    """Streams and duration of a rendered file, read with ffmpeg's own ffprobe."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                             "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,profile",
                             "-show_entries", "format=duration", "-of", "json", str(path)],
                            check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def gray_frame(path: Path, seconds: float, width=1080, height=1920) -> bytes:
    """One frame at `seconds` as 8-bit gray rows."""
    result = subprocess.run([FFMPEG, "-hide_banner", "-loglevel", "error", "-ss", f"{seconds:.3f}", "-i", str(path),
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                            check=True, capture_output=True)
    assert len(result.stdout) == width * height
    return result.stdout


def bright_box(frame: bytes, width=1080, height=1920, rows=range(0, 1920), level=128):
    """(left, top, right, bottom) of the pixels brighter than `level` within
    `rows`, or None."""
    top = bottom = left = right = None
    for y in rows:
        row = frame[y * width:(y + 1) * width]
        xs = [x for x in range(0, width, 4) if row[x] > level]
        if xs:
            top = y if top is None else top
            bottom = y
            left = xs[0] if left is None else min(left, xs[0])
            right = xs[-1] if right is None else max(right, xs[-1])
    return None if top is None else (left, top, right, bottom)


def make_plain(path: Path, seconds: float, colour="black", size="320x180", mono=True) -> Path:
    """A one-colour video with a tone, for looking at what was drawn over it."""
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([FFMPEG, "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"color=c={colour}:size={size}:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=300:sample_rate=48000:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-ac", "1" if mono else "2", "-shortest", str(path)], check=True)
    return path


def failing_ffmpeg(folder: Path, pattern: str, *messages: str, noise: int = 0) -> dict:
    """An environment whose ffmpeg fails, saying `noise` lines and then
    `messages` on stderr, when its command line matches the shell pattern;
    the real one runs otherwise."""
    folder.mkdir()
    said = (f"yes 'ffmpeg goes on' | head -n {noise} >&2; " if noise else "") + \
        "".join(f"echo '{message}' >&2; " for message in messages)
    (folder / "ffmpeg").write_text(
        f"#!/bin/sh\ncase \"$*\" in {pattern}) {said}exit 1;; esac\nexec /usr/bin/ffmpeg \"$@\"\n")
    (folder / "ffmpeg").chmod(0o755)
    return {"PATH": f"{folder}:/usr/bin:/bin"}


def quicker_ffmpeg(folder: Path) -> dict:
    """An environment whose ffmpeg encodes with x264's ultrafast preset
    whatever preset a command names (the stand-in `ultrafast-ffmpeg`, which
    the program's tests use too)."""
    folder.mkdir()
    (folder / "ffmpeg").symlink_to(Path(__file__).resolve().parent / "ultrafast-ffmpeg")
    return {"PATH": f"{folder}:/usr/bin:/bin"}
