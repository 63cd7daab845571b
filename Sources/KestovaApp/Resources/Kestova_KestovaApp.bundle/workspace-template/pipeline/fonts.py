"""The faces that reels are set in, and the widths of text set in them.

Captions, hooks and titles use the brand's sans, the mono captions a mono
face; each is looked up in the fonts folder handed to libass (the bundle's)
and through fontconfig, as libass itself finds faces. A missing face falls
back to DejaVu, with a line on standard error. Widths are measured in the
face libass will draw with, so that a hook can be wrapped and sized before
it is drawn.
"""

import json
import os
import struct
import subprocess
import sys
from pathlib import Path
from typing import NamedTuple

import atomic

BRAND_SANS = ("Inter Tight", "Inter")
SANS_FALLBACK = "DejaVu Sans"
MONO = ("DejaVu Sans Mono",)
MONO_FALLBACK = "DejaVu Sans Mono"

FONT_SUFFIXES = (".ttf", ".otf", ".ttc")
# fontconfig's weight and slant of the bold roman face that libass picks
# for a bold style.
BOLD, ROMAN = 200, 0
_FORMAT = "%{family}\t%{weight}\t%{slant}\t%{file}\n"
# Without a face file to measure, a character is taken as this many ems.
_AVERAGE_ADVANCE = 0.62


class Face(NamedTuple):
    family: str
    file: str = ""  # the bold roman face's file, "" when unknown


def _number(text: str) -> float:
    """fontconfig's number, or the middle of a range ("[100 900]")."""
    parts = [float(p) for p in text.strip("[]").split() if p.replace(".", "", 1).isdigit()]
    return sum(parts) / len(parts) if parts else 0.0


def _listed(command: list) -> list:
    try:
        found = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=60)
    except (OSError, subprocess.SubprocessError):
        return []
    rows = []
    for line in found.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) == 4:
            names = {name.strip() for name in fields[0].split(",")}
            rows.append((names, _number(fields[1]), _number(fields[2]), fields[3]))
    return rows


def installed(fonts_dir=None) -> list:
    """(family names, weight, slant, file) of the faces in `fonts_dir`, then
    of those fontconfig knows."""
    rows = []
    if fonts_dir is not None and Path(fonts_dir).is_dir():
        files = sorted(str(p) for p in Path(fonts_dir).iterdir() if p.suffix.lower() in FONT_SUFFIXES)
        if files:
            rows += _listed(["fc-scan", "--format", _FORMAT, *files])
    return rows + _listed(["fc-list", "--format", _FORMAT])


def resolve(wanted: tuple, fallback: str, faces: list, log=None) -> Face:
    """The first family of `wanted` that is installed, else `fallback` (and
    a log line), with the file of its face nearest to bold roman."""
    for family in (*wanted, fallback):
        files = sorted((abs(slant - ROMAN), abs(weight - BOLD), file)
                       for names, weight, slant, file in faces if family in names)
        if family == fallback or files:
            if family not in wanted:
                (log or _log)(f"build.py: {' and '.join(wanted)} not installed; using {fallback}")
            return Face(family, files[0][2] if files else "")
    return Face(fallback)  # unreachable: the loop ends with the fallback


def _log(line: str) -> None:
    print(line, file=sys.stderr, flush=True)


def em_ratio(path: str):
    """Em size over libass's font size for the face in `path`: libass sizes
    a face by its Windows ascent plus descent (OS/2), in font units. None
    when the file can't be read as one sfnt face."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
        start = struct.unpack_from(">I", data, 12)[0] if data[:4] == b"ttcf" else 0
        count = struct.unpack_from(">H", data, start + 4)[0]
        tables = {}
        for i in range(count):
            tag, _, offset, _ = struct.unpack_from(">4sIII", data, start + 12 + 16 * i)
            tables[tag] = offset
        units = struct.unpack_from(">H", data, tables[b"head"] + 18)[0]
        ascent, descent = struct.unpack_from(">HH", data, tables[b"OS/2"] + 74)
    except (OSError, KeyError, struct.error):
        return None
    return units / (ascent + descent) if ascent + descent > 0 and units > 0 else None


class Measure:
    """Widths, in pixels, of text set in a face at libass's font sizes.

    With `widths_file`, the widths measured before in the same face (the same
    file, unchanged, measured by the same library version) are read from it,
    and `save` adds the new ones: loading the library that measures costs a
    short run (a still) more than everything else it does with text."""

    _REFERENCE = 1000  # em size the face is loaded at; widths scale from it

    def __init__(self, face: Face, widths_file=None):
        self._file = face.file
        self._ratio = em_ratio(face.file) if face.file else None
        self._font = None  # loaded at the first width not known
        self._measurable = self._ratio is not None
        self._widths_file = Path(widths_file) if widths_file else None
        self._stamp = self._face_stamp() if self._widths_file and self._ratio is not None else None
        self._known = self._read_widths() if self._stamp else {}
        self._learned = False

    def width(self, text: str, size: float) -> float:
        em = size * (self._ratio or 0.83)
        length = self._known.get(text)
        if length is None:
            font = self._loaded()
            if font is None:
                return len(text) * em * _AVERAGE_ADVANCE
            length = font.getlength(text)
            if self._stamp:
                self._known[text] = length
                self._learned = True
        return length * em / self._REFERENCE

    def save(self) -> None:
        """Writes the widths file with the widths measured since it was
        read; a file that can't be written is left as it is."""
        if not self._learned:
            return
        try:
            atomic.write_json(self._widths_file, {"face": self._stamp, "widths": self._known})
        except OSError:
            pass

    def _loaded(self):
        if self._font is None and self._measurable:
            try:
                from PIL import ImageFont
                self._font = ImageFont.truetype(self._file, self._REFERENCE)
            except (ImportError, OSError):
                self._measurable = False
        return self._font

    def _face_stamp(self):
        """The face file with its size and time and the measuring library's
        version: widths measured under another stamp are not used."""
        try:
            import PIL
            info = os.stat(self._file)
        except (ImportError, OSError):
            return None
        return [self._file, info.st_size, info.st_mtime_ns, PIL.__version__]

    def _read_widths(self) -> dict:
        try:
            stored = json.loads(self._widths_file.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            return {}
        widths = stored.get("widths") if isinstance(stored, dict) and stored.get("face") == self._stamp else None
        if not isinstance(widths, dict):
            return {}
        return {text: length for text, length in widths.items()
                if isinstance(length, (int, float)) and not isinstance(length, bool) and length >= 0}
