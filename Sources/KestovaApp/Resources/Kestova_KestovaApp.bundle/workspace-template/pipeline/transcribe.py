#!/usr/bin/env python3
"""Transcribes a recording on this computer.

    python transcribe.py <job folder>

Reads call.wav (16 kHz mono) of the job folder and writes, each through a
temporary file that is renamed into place:

- call_ts.txt: one line per spoken segment, "[HH:MM:SS.mmm|S.SS] text";
- words_all.json: {"version": 1, "model", "language", "duration",
  "segments": [{"start", "end", "text"}],
  "words": [{"word", "start", "end", "probability"}]}.

words_all.json is written last: its existence means "transcribed".
Failures are one plain sentence on standard error and exit status 1.
"""

import os
import sys
from pathlib import Path

import atomic

MODEL = "small.en"
LANGUAGE = "en"
FORMAT_VERSION = 1


class Refusal(Exception):
    """A failure the user reads as it stands."""


def clock(seconds: float) -> str:
    milliseconds = max(0, int(round(seconds * 1000)))
    hours, rest = divmod(milliseconds, 3_600_000)
    minutes, rest = divmod(rest, 60_000)
    whole, millis = divmod(rest, 1000)
    return f"{hours:02d}:{minutes:02d}:{whole:02d}.{millis:03d}"


def one_line(text: str) -> str:
    """The text on one line, blanks at both ends cut."""
    return " ".join(text.split())




def job_folder(arguments: list) -> Path:
    if len(arguments) != 1:
        raise Refusal("Usage: transcribe.py <job folder>")
    folder = Path(arguments[0])
    allowed = os.environ.get("KV_ALLOWED_STEM")
    if allowed is not None and allowed != Path(os.path.normpath(arguments[0])).name:
        raise Refusal("This job folder doesn't belong to the recording being transcribed.")
    if not (folder / "call.wav").is_file():
        raise Refusal("The job folder has no call.wav to transcribe.")
    return folder


def transcribe(folder: Path) -> None:
    try:
        from faster_whisper import WhisperModel
    except ImportError:
        raise Refusal("The speech model isn't installed yet. Open Settings → System check to finish setup.")

    model = WhisperModel(MODEL, device="cpu", compute_type="int8")
    segments, info = model.transcribe(str(folder / "call.wav"), language=LANGUAGE, word_timestamps=True)

    lines, segment_records, word_records = [], [], []
    for segment in segments:
        text = one_line(segment.text)
        segment_records.append({"start": float(segment.start), "end": float(segment.end), "text": text})
        if text:
            lines.append(f"[{clock(segment.start)}|{float(segment.start):.2f}] {text}\n")
        for word in segment.words or []:
            spoken = word.word.strip()
            if not spoken:
                continue
            word_records.append({"word": spoken, "start": float(word.start), "end": float(word.end),
                                 "probability": float(word.probability)})

    transcript = {
        "version": FORMAT_VERSION,
        "model": MODEL,
        "language": info.language or LANGUAGE,
        "duration": float(info.duration or 0.0),
        "segments": segment_records,
        "words": word_records,
    }
    atomic.write_bytes(folder / "call_ts.txt", "".join(lines).encode("utf-8"))
    atomic.write_json(folder / "words_all.json", transcript, sort_keys=False)


def main(arguments: list) -> int:
    try:
        transcribe(job_folder(arguments))
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        return 1
    except Exception as error:  # one sentence for the user, no traceback
        print(f"Transcription failed: {one_line(str(error))}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
