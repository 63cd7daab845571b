"""A still of one look, for the video style screen.

    still.py preview --template <look id> --src <photo> --out <still.jpg>
                     --brand <brand.json> --lock <lock file> --size <width>

Draws the frame a reel of the look shows a quarter of a second in: the photo,
looped as a video, framed, moved and dimmed by build.py's own filter graph,
with the hook box, captions, pinned title and decor of the ASS file build.py
writes, all from build.py's builders, with the default reel style. The hook
line and title read "Your calls are already content", the captions "stop
writing posts from scratch weekly" (as many words as the look puts on a line,
"writing" emphasised): the sample words of the application's live preview.
The accent is brand.json's "accent" as the application reads it (#1D5BFB
when it has none), so the still and the live preview agree. One ffmpeg run,
drawn at <width> × <width>·16/9 (a large photo decoded no larger than that
needs) and written as JPEG in place at once. The widths of the words in the
sans are kept in .widths.json beside the still for the next still.

The render pipeline holds the lock file shared while its ffmpeg runs; this
script takes it exclusively without waiting, so a still never slows a reel.

Exits: 0 once the still is in place; 4 when the lock is taken (busy: nothing
written, try later); 2 with "REFUSED: <reason>" for a command line or look id
it may not use; 1 with the reason on standard error for any other failure.
"""

import fcntl
import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import atomic
import build
import cut
import look

BUSY = 4
DEFAULT_ACCENT = "#1D5BFB"
TITLE = "Your calls are already content"
WORDS = ("stop", "writing", "posts", "from", "scratch", "weekly")
EMPHASIS = "writing"
MOMENT = 0.25       # seconds into the reel: every entrance has played, the hook is up
DURATION = 2.0      # the reel the still is a frame of
WORD_STEP = 0.02    # word-by-word captions have shown every word by MOMENT
SIZES = (64, 1080)  # the widths a still may be asked for
# Beside the stills: the widths of the sample words in the sans, so that a
# still does not load the measuring library each time.
WIDTHS = ".widths.json"
OPTIONS = ("--template", "--src", "--out", "--brand", "--lock", "--size")


class Busy(Exception):
    """The lock is held: exit 4."""


def parse(argv: list) -> dict:
    """The six options after "preview", each once, each taking the next
    argument as it stands."""
    if not argv or argv[0] != "preview":
        raise cut.Refused("usage: still.py preview " + " ".join(f"{o} <value>" for o in OPTIONS))
    values = {}
    rest = argv[1:]
    while rest:
        if rest[0] not in OPTIONS or len(rest) < 2:
            raise cut.Refused(f"unknown or incomplete argument {rest[0]!r}")
        if rest[0] in values:
            raise cut.Refused(f"{rest[0]} given twice")
        values[rest[0]] = rest[1]
        rest = rest[2:]
    missing = [o for o in OPTIONS if o not in values]
    if missing:
        raise cut.Refused(f"missing {', '.join(missing)}")
    size = values["--size"]
    if not size.isascii() or not size.isdigit() or not SIZES[0] <= int(size) <= SIZES[1]:
        raise cut.Refused(f"--size {size!r} is not a width from {SIZES[0]} to {SIZES[1]}")
    return values


def brand_accent(path: Path) -> str:
    """brand.json's "accent" as #RRGGBB when it is a hexadecimal colour text
    of a JSON object; the default accent for anything else."""
    brand = look.read_json(path)
    colour = look.color_from_hex(brand.get("accent")) if isinstance(brand, dict) else None
    return DEFAULT_ACCENT if colour is None else "#{:02X}{:02X}{:02X}".format(*colour)


def sample_reel(template: dict, accent: str):
    """The reel style, render entry, words and timeline of the sample: the
    default style with the brand's accent as its emphasis colour."""
    style = look.decode_style({})
    style["captions"]["emphasisColor"] = accent
    entry = {"title": TITLE, "hookLine": TITLE, "emph": EMPHASIS}
    shown = WORDS[:template["captions"]["maxWords"]]
    words = [(i * WORD_STEP, (i + 1) * WORD_STEP if i + 1 < len(shown) else DURATION, word)
             for i, word in enumerate(shown)]
    return style, entry, words, build.timeline([(0.0, DURATION)])


# JPEG frame headers (SOF0 to SOF15 but for DHT, JPG and DAC), where the
# picture's size is written.
_FRAME_MARKERS = frozenset(range(0xC0, 0xD0)) - {0xC4, 0xC8, 0xCC}
# The smallest picture ffmpeg's JPEG decoder can decode to: an eighth.
_MOST_LOWRES = 3


def jpeg_size(path: Path):
    """(width, height) from a JPEG file's frame header; None for a file that
    is not a JPEG or can't be read."""
    try:
        with open(path, "rb") as handle:
            if handle.read(2) != b"\xff\xd8":
                return None
            while True:
                marker = handle.read(2)
                while len(marker) == 2 and marker[0] == 0xFF and marker[1] == 0xFF:  # fill bytes
                    marker = marker[1:] + handle.read(1)
                if len(marker) < 2 or marker[0] != 0xFF or marker[1] in (0xD9, 0xDA):
                    return None
                if marker[1] == 0x01 or 0xD0 <= marker[1] <= 0xD8:  # no length follows
                    continue
                (length,) = struct.unpack(">H", handle.read(2))
                if length < 2:  # a length that counts less than itself: not a JPEG to trust
                    return None
                if marker[1] in _FRAME_MARKERS:
                    _, height, width = struct.unpack(">BHH", handle.read(5))
                    return (width, height) if width and height else None
                handle.seek(length - 2, os.SEEK_CUR)
    except (OSError, struct.error):
        return None


def lowres(src: Path, width: int, height: int) -> int:
    """How many halvings of the photo its decoder may make while the photo
    still covers a `width` × `height` picture: a large photo is decoded no
    larger than the still needs."""
    size = jpeg_size(src)
    steps = 0
    while size and steps < _MOST_LOWRES and size[0] >> (steps + 1) >= width and size[1] >> (steps + 1) >= height:
        steps += 1
    return steps


def command(template: dict, style: dict, src: Path, out: Path, width: int, folder: Path, fonts_dir) -> list:
    """One ffmpeg run: the photo once, through build.py's framing and motion
    drawn at the still's own size, the captions at MOMENT (libass scales the
    1080×1920 captions to it), one JPEG frame `width` wide."""
    height = round(width * 16 / 9 / 2) * 2
    # The one frame is the reel's first, where every zoom (push-in, punch-in)
    # is still 1: zoompan would only copy it, at the cost of a full-size pass.
    # Its time base (1/FPS) stays, so the moment falls on the same frame time.
    motion = [f"settb=1/{build.FPS}" if f.startswith("zoompan=") else f
              for f in build.motion_filters(template, style, DURATION)]
    finish = motion + [f"setpts=PTS-STARTPTS+{MOMENT}/TB", build.ass_filter(folder, fonts_dir), "format=yuvj420p"]
    graph = ";".join([
        "[0:v]setsar=1[vc]",
        build.framing_graph(template["framing"], template["motion"]["blur"] and style["backgroundBlur"],
                            template["motion"]["dim"], (width, height)),
        "[vf]" + ",".join(finish) + "[still]",
    ])
    steps = lowres(src, width, height)
    decode = ["-lowres", str(steps)] if steps else []
    # One frame on one thread: more threads would only be started and stopped.
    return [cut.ffmpeg(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-filter_complex_threads", "1",
            "-threads", "1", *decode, "-loop", "1", "-i", str(src), "-filter_complex", graph, "-map", "[still]",
            "-frames:v", "1", "-q:v", "3", "-f", "image2", "-update", "1", str(out)]


def take_lock(path: Path) -> int:
    """The lock file, opened (made when missing) and locked exclusively
    without waiting; Busy when someone holds it."""
    descriptor = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        os.close(descriptor)
        raise Busy() from None
    except BaseException:
        os.close(descriptor)
        raise
    return descriptor


def render(template: dict, values: dict) -> None:
    src, out = Path(values["--src"]), Path(values["--out"])
    if not src.is_file():
        raise OSError(f"the photo {src} can't be read")
    if not out.parent.is_dir():
        raise OSError(f"the folder {out.parent} does not exist")
    style, entry, words, placed = sample_reel(template, brand_accent(Path(values["--brand"])))
    lock = take_lock(Path(values["--lock"]))
    try:
        with tempfile.TemporaryDirectory(prefix="kv-still-") as folder:
            folder = Path(folder)
            fonts_dir = build.fonts_folder()
            faces = build.Faces.find(fonts_dir, out.parent / WIDTHS)
            (folder / "captions.ass").write_text(
                build.ass_document(template, style, entry, words, placed, DURATION, faces), encoding="utf-8")
            faces.measure.save()
            frame = folder / "still.jpg"
            result = subprocess.run(command(template, style, src.resolve(), frame, int(values["--size"]), folder, fonts_dir),
                                    cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, errors="replace")
            lines = [line.strip() for line in result.stderr.splitlines() if line.strip()]
            if result.returncode != 0 or not frame.is_file() or frame.stat().st_size == 0:
                raise OSError(lines[-1] if lines else f"ffmpeg exited with code {result.returncode}")
            atomic.write_bytes(out, frame.read_bytes())
    finally:
        os.close(lock)


def main(argv) -> int:
    try:
        values = parse(argv)
        template_id = values["--template"]
        if look.template_path(template_id) is None:
            raise cut.Refused(f"{template_id!r} is not a look id")
        template = look.load_template(template_id)
        if template is None:
            raise cut.Refused(f"there is no look {template_id}")
    except cut.Refused as refusal:
        print(f"REFUSED: {refusal}", file=sys.stderr, flush=True)
        return 2
    try:
        render(template, values)
    except Busy:
        print("busy: a render holds the lock", file=sys.stderr, flush=True)
        return BUSY
    except (OSError, subprocess.SubprocessError) as error:
        print(f"still of {template_id} failed: {error}", file=sys.stderr, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
