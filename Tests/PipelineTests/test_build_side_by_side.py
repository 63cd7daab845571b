"""pipeline/build.py: a reel rendered in pieces side by side (its cuts, and
stretches of a long cut) and joined: the reel one run makes, and a failed
piece's reason."""

import subprocess
from pathlib import Path

import pytest

from pipeline_job import STEM, failing_ffmpeg, make_job, pipeline_modules, probe, words_at
from test_build import ENTRY, KEY, build, custom_template, left_in


@pytest.fixture
def modules(workspace):
    return pipeline_modules(workspace)


def moving_media(path: Path, seconds: float) -> Path:
    """A picture that changes every frame (with a frame counter), with a tone."""
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=320x180:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=300:sample_rate=48000:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1",
                    "-shortest", str(path)], check=True)
    return path


def frame_count(path: Path) -> int:
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", str(path)],
                            check=True, capture_output=True, text=True)
    return int(result.stdout.strip())


@pytest.mark.parametrize("segs, pieces, frames", [
    # Cuts too short to split, each a piece.
    ([[0.5, 3.75], [5.0, 8.2], [9.6, 11.25]], lambda count: count == 3, 243),
    # One long cut, split in time; it starts between two frames of the
    # source, so a later piece must be shifted as one run shifts the cut.
    ([[0.505, 11.205]], lambda count: count >= 2, 321),
], ids=["three cuts", "one long cut"])
def test_pieces_rendered_side_by_side_make_the_reel_one_run_makes(workspace, run_script, modules, tmp_path, segs,
                                                                   pieces, frames):
    # Cuts off the frame grid, motion and captions running across the joins.
    source = moving_media(tmp_path / "media" / "moving.mp4", 12)
    template = custom_template(workspace, 4, framing="inset",
                               motion={"punchIns": True, "punchStrength": 1.2, "pushIn": True, "blur": True,
                                       "dim": 0.2})
    entry = {**ENTRY, "segs": segs, "template": template}
    words = words_at(*[(0.6 + i * 0.5, 0.9 + i * 0.5) for i in range(20)])
    job = make_job(workspace, source, {KEY: entry}, words=words)
    assert build(run_script).status == 0
    reel = workspace / "output" / STEM / f"{KEY}.mp4"

    cut, _, build_py, _ = modules
    folder = tmp_path / "one-run"
    folder.mkdir()
    plan = build_py.plan(job, folder / "one.mp4", STEM, "A", entry, cut.Source(source), folder, workspace)
    assert pieces(len(plan.pieces)), len(plan.pieces)
    subprocess.run(plan.argv, cwd=folder, check=True)
    one = folder / "one.mp4"

    assert frame_count(reel) == frame_count(one) == frames
    assert probe(reel)["streams"] == probe(one)["streams"]
    assert abs(float(probe(reel)["format"]["duration"]) - float(probe(one)["format"]["duration"])) < 1 / 30
    # Frame by frame the same picture: only the encodes differ.
    psnr = subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-i", str(reel), "-i", str(one),
                           "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"], capture_output=True, text=True).stderr
    assert float(psnr.rsplit("min:", 1)[1].split()[0]) > 35, psnr


def test_a_failed_cut_fails_the_reel_with_its_reason(workspace, run_script, tmp_path):
    source = moving_media(tmp_path / "media" / "moving.mp4", 12)
    make_job(workspace, source, {KEY: {**ENTRY, "segs": [[0.5, 5.0], [6.0, 11.0]]}})
    result = build(run_script, env=failing_ffmpeg(tmp_path / "fake-bin", "*piece-1.mp4*",
                                                  "Error opening output: No space left on device"))
    assert result.status == 1
    assert result.stdout.splitlines()[-1] == f"{KEY} FAILED: Error opening output: No space left on device"
    assert left_in(workspace / "output" / STEM) == []
