"""transcribe.py: the transcript files from the speech model's segments and
words, the stem guard, and nothing half-written when it is killed."""

import json
import signal
import subprocess
import time

import pytest

from conftest import FFMPEG

SEGMENTS = [
    {"start": 0.0, "end": 1.52, "text": " Hello there.",
     "words": [{"word": " Hello", "start": 0.0, "end": 0.61, "probability": 0.98},
               {"word": " there.", "start": 0.61, "end": 1.52, "probability": 0.87}]},
    {"start": 65.25, "end": 3725.5, "text": "  Line one\nline two ",
     "words": [{"word": " Line", "start": 65.25, "end": 65.5, "probability": 0.5},
               {"word": "  ", "start": 65.5, "end": 65.6, "probability": 0.1}]},
    {"start": 3725.5, "end": 3726.0, "text": "   ", "words": []},
]


def make_job(workspace, lavfi_media, stem="2026-03-04_0915"):
    """A job folder holding call.wav as the queue's ffmpeg step leaves it."""
    job = workspace / "jobs" / stem
    job.mkdir(parents=True)
    media = lavfi_media("call.mp4", seconds=1)
    subprocess.run([FFMPEG, "-hide_banner", "-loglevel", "error", "-y", "-i", str(media), "-vn",
                    "-ac", "1", "-ar", "16000", str(job / "call.wav")], check=True)
    return job


def test_writes_transcript_files_from_the_models_words(workspace, run_script, lavfi_media, fake_faster_whisper):
    job = make_job(workspace, lavfi_media)
    fake_faster_whisper.script(SEGMENTS, duration=3726.0)

    result = run_script("transcribe.py", [job], env={"KV_ALLOWED_STEM": job.name})

    assert result.status == 0, result.stderr
    assert (job / "call_ts.txt").read_text(encoding="utf-8") == (
        "[00:00:00.000|0.00] Hello there.\n"
        "[00:01:05.250|65.25] Line one line two\n")
    words = json.loads((job / "words_all.json").read_text(encoding="utf-8"))
    assert words == {
        "version": 1, "model": "small.en", "language": "en", "duration": 3726.0,
        "segments": [{"start": 0.0, "end": 1.52, "text": "Hello there."},
                     {"start": 65.25, "end": 3725.5, "text": "Line one line two"},
                     {"start": 3725.5, "end": 3726.0, "text": ""}],
        "words": [{"word": "Hello", "start": 0.0, "end": 0.61, "probability": 0.98},
                  {"word": "there.", "start": 0.61, "end": 1.52, "probability": 0.87},
                  {"word": "Line", "start": 65.25, "end": 65.5, "probability": 0.5}],
    }
    model, call = fake_faster_whisper.calls()
    assert model == {"call": "model", "model": "small.en", "device": "cpu", "compute_type": "int8",
                     "HF_HOME": str(workspace / ".models")}
    assert call["audio"] == str(job / "call.wav")
    assert call["language"] == "en" and call["word_timestamps"] is True
    assert sorted(p.name for p in job.iterdir()) == ["call.wav", "call_ts.txt", "words_all.json"]


@pytest.mark.parametrize("allowed, wav, message", [
    ("2026-03-04_1000", True, "doesn't belong to the recording"),
    ("", True, "doesn't belong to the recording"),
    (None, False, "no call.wav"),
])
def test_refuses_with_one_sentence(workspace, run_script, lavfi_media, fake_faster_whisper, allowed, wav, message):
    job = make_job(workspace, lavfi_media)
    if not wav:
        (job / "call.wav").unlink()
    fake_faster_whisper.script(SEGMENTS)
    env = {} if allowed is None else {"KV_ALLOWED_STEM": allowed}

    result = run_script("transcribe.py", [job], env=env)

    assert result.status == 1
    assert message in result.stderr
    assert "Traceback" not in result.stderr and len(result.stderr.strip().splitlines()) == 1
    assert not (job / "words_all.json").exists()
    assert fake_faster_whisper.calls() == []


def test_a_model_failure_is_one_sentence(workspace, run_script, lavfi_media, fake_faster_whisper):
    job = make_job(workspace, lavfi_media)
    fake_faster_whisper.script_file.write_text("not json", encoding="utf-8")

    result = run_script("transcribe.py", [job], env={"KV_ALLOWED_STEM": job.name})

    assert result.status == 1
    assert result.stderr.startswith("Transcription failed: ")
    assert "Traceback" not in result.stderr
    assert not (job / "words_all.json").exists()


def test_killed_midway_leaves_no_transcript(workspace, run_script, lavfi_media, fake_faster_whisper):
    job = make_job(workspace, lavfi_media)
    fake_faster_whisper.script(SEGMENTS, block_after=1)

    process = run_script.popen("transcribe.py", [job], env={"KV_ALLOWED_STEM": job.name})
    deadline = time.monotonic() + 60
    while not any(c["call"] == "transcribe" for c in fake_faster_whisper.calls()):
        assert process.poll() is None and time.monotonic() < deadline
        time.sleep(0.05)
    process.send_signal(signal.SIGKILL)
    process.communicate(timeout=60)

    assert not (job / "words_all.json").exists()
    assert not (job / "call_ts.txt").exists()
