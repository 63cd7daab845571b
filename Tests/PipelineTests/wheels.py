"""Pure-Python wheels made at test time, for installing without an index.

Run as a script, it writes the pipeline's two stand-in wheels into the folder
argv[1]: imageio_ffmpeg (get_ffmpeg_exe() is /usr/bin/ffmpeg) and
faster_whisper (WhisperModel appends "size|device|compute_type|HF_HOME" to
the log argv[2]).
"""

import base64
import hashlib
import sys
import zipfile
from pathlib import Path


def make_wheel(folder: Path, name: str, version: str, files: dict) -> Path:
    """A pure-Python wheel with a correct RECORD, made without any build tool."""
    dist = f"{name}-{version}.dist-info"
    entries = dict(files)
    entries[f"{dist}/METADATA"] = f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n"
    entries[f"{dist}/WHEEL"] = "Wheel-Version: 1.0\nGenerator: test\nRoot-Is-Purelib: true\nTag: py3-none-any\n"
    record = []
    for path, text in entries.items():
        data = text.encode()
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append(f"{path},sha256={digest},{len(data)}")
    record.append(f"{dist}/RECORD,,")
    entries[f"{dist}/RECORD"] = "\n".join(record) + "\n"
    folder.mkdir(parents=True, exist_ok=True)
    wheel = folder / f"{name}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(wheel, "w") as archive:
        for path, text in entries.items():
            archive.writestr(path, text)
    return wheel


def make_pipeline_stand_ins(folder: Path, log: str) -> None:
    make_wheel(folder, "imageio_ffmpeg", "0.6.0",
               {"imageio_ffmpeg/__init__.py": "def get_ffmpeg_exe():\n    return '/usr/bin/ffmpeg'\n"})
    make_wheel(folder, "faster_whisper", "1.2.1", {"faster_whisper/__init__.py":
               "import os\n"
               "class WhisperModel:\n"
               "    def __init__(self, size, device='auto', compute_type='default'):\n"
               f"        with open({log!r}, 'a') as f:\n"
               "            f.write('|'.join([size, device, compute_type, os.environ.get('HF_HOME', '')]) + '\\n')\n"})


if __name__ == "__main__":
    make_pipeline_stand_ins(Path(sys.argv[1]), sys.argv[2])
