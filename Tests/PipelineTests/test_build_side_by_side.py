"""pipeline/build.py: a reel rendered in pieces side by side (its cuts, and
stretches of a long cut, the sound beside them) and joined: the reel one run
makes, and a failed run's reason."""

import subprocess
from pathlib import Path

import pytest

from pipeline_job import STEM, failing_ffmpeg, make_job, pipeline_modules, probe, quicker_ffmpeg, words_at
from test_build import ENTRY, KEY, build, custom_template, left_in


# The x264 preset of the renders compared frame by frame, the one the
# quicker ffmpeg encodes with.
QUICKER_PRESET = "ultrafast"


@pytest.fixture
def modules(workspace):
    return pipeline_modules(workspace)


def moving_media(path: Path, seconds: float, sound: bool = True, key_every: int = 250) -> Path:
    """A picture that changes every frame (with a frame counter), a key
    frame every `key_every` frames (x264's longest by default), with a tone
    that rises through the recording unless without `sound`."""
    path.parent.mkdir(parents=True, exist_ok=True)
    tone = ["-f", "lavfi", "-i", f"aevalsrc=sin(2*PI*(200+50*t)*t):s=48000:d={seconds}", "-c:a", "aac", "-ac", "1"]
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=320x180:rate=30:duration={seconds}",
                    *(tone if sound else []),
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", str(key_every),
                    "-shortest", str(path)], check=True)
    return path


def key_frames(path: Path) -> list:
    """The times of the video's key frames, in seconds."""
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                             "packet=pts_time,flags", "-of", "csv=p=0", str(path)],
                            check=True, capture_output=True, text=True)
    return [float(time) for time, flags in (line.split(",")[:2] for line in result.stdout.split()) if "K" in flags]


def samples(path: Path) -> bytes:
    """The file's sound, decoded."""
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", str(path), "-map", "0:a",
                           "-f", "s16le", "-"], check=True, capture_output=True).stdout


def cuts_sound(source: Path, segs, folder: Path) -> Path:
    """The cuts' sound joined end to end, each exactly its length, in the
    reel's sound format: what the reel's sound must be."""
    inputs = [arg for start, end in segs for arg in ("-ss", f"{start:.3f}", "-t", f"{end - start:.3f}", "-i",
                                                     str(source))]
    joined = "".join(f"[{i}:a]" for i in range(len(segs))) + f"concat=n={len(segs)}:v=0:a=1,pan=stereo|c0=c0|c1=c0"
    path = folder / "cuts.m4a"
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *inputs, "-filter_complex", joined,
                    "-c:a", "aac", "-b:a", "160k", "-ar", "48000", str(path)], check=True)
    return path


def frame_count(path: Path) -> int:
    """The video's frames, counted as its packets (one picture each in an
    H.264 MP4), without decoding them."""
    result = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v",
                             "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", str(path)],
                            check=True, capture_output=True, text=True)
    return int(result.stdout.strip())


@pytest.mark.parametrize("segs, pieces, frames, sound, key_every", [
    # Cuts too short to split, each a piece.
    ([[0.5, 3.75], [5.0, 8.2], [9.6, 11.25]], lambda count: count == 3, 243, True, 250),
    # One long cut, split in time; it starts between two frames of the
    # source, so a later piece must be shifted as one run shifts the cut.
    ([[0.505, 8.705]], lambda count: count >= 2, 246, True, 250),
    # A recording without sound: the reel's sound is silence. Its key frames
    # lie 1 s apart, so that later pieces start where they read from just
    # after one.
    ([[0.505, 8.705]], lambda count: count >= 2, 246, False, 30),
], ids=["three cuts", "one long cut", "without sound"])
def test_pieces_rendered_side_by_side_make_the_reel_one_run_makes(workspace, run_script, modules, tmp_path, segs,
                                                                   pieces, frames, sound, key_every):
    # Cuts off the frame grid, motion and captions running across the joins.
    source = moving_media(tmp_path / "media" / "moving.mp4", 12, sound, key_every)
    template = custom_template(workspace, 4, framing="inset",
                               motion={"punchIns": True, "punchStrength": 1.2, "pushIn": True, "blur": True,
                                       "dim": 0.2})
    entry = {**ENTRY, "segs": segs, "template": template}
    words = words_at(*[(0.6 + i * 0.5, 0.9 + i * 0.5) for i in range(20)])
    job = make_job(workspace, source, {KEY: entry}, words=words)
    # The frames are what the reel is held to, not its encoder's effort: a
    # quicker preset, in the pieces and in the one run, gives the same
    # pictures.
    assert build(run_script, env=quicker_ffmpeg(tmp_path / "quicker-bin")).status == 0
    reel = workspace / "output" / STEM / f"{KEY}.mp4"

    cut, _, build_py, _ = modules
    folder = tmp_path / "one-run"
    folder.mkdir()
    plan = build_py.plan(job, folder / "one.mp4", STEM, "A", entry, cut.Source(source), folder, workspace)
    assert pieces(len(plan.pieces)), len(plan.pieces)
    argv = list(plan.argv)
    argv[argv.index("-preset") + 1] = QUICKER_PRESET
    subprocess.run(argv, cwd=folder, check=True)
    one = folder / "one.mp4"

    assert frame_count(reel) == frame_count(one) == frames
    assert probe(reel)["streams"] == probe(one)["streams"]
    assert abs(float(probe(reel)["format"]["duration"]) - float(probe(one)["format"]["duration"])) < 1 / 30
    # The sound, encoded apart from the pieces: the cuts' sound to the sample
    # (one run's differs: it pads each cut's sound to its last source frame).
    if sound:
        assert samples(reel) == samples(cuts_sound(source, segs, folder))
    else:
        assert samples(reel) == bytes(len(samples(one)))
    # Frame by frame the same picture: only the encodes differ.
    psnr = subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-i", str(reel), "-i", str(one),
                           "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"], capture_output=True, text=True).stderr
    assert float(psnr.rsplit("min:", 1)[1].split()[0]) > 35, psnr


def test_a_later_piece_reads_from_just_after_a_key_frame(workspace, modules, tmp_path):
    # ffmpeg decodes a piece from the key frame before its read start: a
    # piece's start moves to where that is its lead's first frame, instead
    # of decoding up to 1 s of frames that the piece drops.
    source = moving_media(tmp_path / "media" / "moving.mp4", 12, sound=False, key_every=30)
    entry = {**ENTRY, "segs": [[0.505, 11.205]]}
    job = make_job(workspace, source, {KEY: entry})
    cut, _, build_py, _ = modules
    plan = build_py.plan(job, tmp_path / "reel.mp4", STEM, "A", entry, cut.Source(source), tmp_path, workspace)
    reads = [float(argv[argv.index("-ss") + 1]) for argv in plan.pieces]
    keys = key_frames(source)
    assert len(reads) >= 2
    for read in reads[1:]:
        assert 0 < read - max(key for key in keys if key <= read) <= 2 / 30, (reads, keys)


@pytest.mark.parametrize("run, noise", [
    ("*piece-1.mp4*", 0),
    ("*sound.m4a*", 0),
    # Every run at once, each saying far more than a pipe holds first: all
    # are read together, and the end of what the failed one said is kept.
    ("*-filter_complex*", 300_000),
], ids=["a cut", "the sound", "every run after 4 MB of messages"])
def test_a_failed_run_fails_the_reel_with_its_reason(workspace, run_script, tmp_path, run, noise):
    source = moving_media(tmp_path / "media" / "moving.mp4", 12)
    make_job(workspace, source, {KEY: {**ENTRY, "segs": [[0.5, 5.0], [6.0, 11.0]]}})
    result = build(run_script, env=failing_ffmpeg(tmp_path / "fake-bin", run,
                                                  "Error opening output: Permission denied", noise=noise))
    assert result.status == 1
    assert result.stdout.splitlines()[-1] == f"{KEY} FAILED: Error opening output: Permission denied"
    assert left_in(workspace / "output" / STEM) == []


@pytest.mark.parametrize("cores, frames, split", [
    # One long cut: two pieces keep eight cores busy, four sixteen.
    (8, [900], [2]),
    (16, [900], [4]),
    (8, [750, 150], [2, 1]),
    # Cuts that are pieces enough stay whole.
    (8, [300, 300, 300], [1, 1, 1]),
], ids=["one cut on 8 cores", "one cut on 16 cores", "a long and a short cut", "three cuts"])
def test_a_cut_is_split_into_no_more_pieces_than_the_cores_keep_busy(modules, monkeypatch, cores, frames, split):
    # Every piece pays its start (its process, its encoder's memory, the
    # decode from the key frame before it): pieces beyond what the cores
    # keep busy cost CPU for little sooner an end.
    _, _, build_py, _ = modules
    monkeypatch.setattr(build_py.os, "cpu_count", lambda: cores)
    assert build_py._split(frames, build_py._slots(), set()) == split
