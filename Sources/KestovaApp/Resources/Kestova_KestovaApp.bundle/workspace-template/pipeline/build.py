"""Renders one approved clip of a recording into a vertical reel.

    build.py jobs/<stem> output/<stem>/ <clip id>

Run in the workspace with KV_ALLOWED_STEM=<stem>. Takes the render entry
(in the job's render list) whose key's clip id is the given id and writes output/<stem>/<key>.mp4:
1080×1920 at 30 fps, H.264 (high, CRF 20) and AAC-LC stereo at 48 kHz, from
jobs/<stem>/src.mp4 (no intermediate encode), with the captions, hook box,
pinned title and decor of the clip's look burned in through one ASS file.
A short reel is one ffmpeg run. A longer reel is rendered in pieces side by
side, each a cut or a stretch of a long cut, from its own frames of the
reel's timeline (so the push-in, punch-ins and captions run on across them),
with the sound encoded once beside them, and joined by a stream copy: ffmpeg
runs a filter graph on one thread, and one graph for the whole reel left most
cores idle.

The look (pipeline/look.py) decides framing, caption treatment, size,
position, word count, case and entrance, the hook box, the title's shape,
the decor and the motion; the reel style of editing.json decides the
emphasis colour, whether and where the title shows, and switches punch-ins,
background blur and the hook box (intro card) off.

Output markers and exits: "REFUSED: <reason>" (2) for a command line or job
this run may not touch; "REJECTED <segment n|cut>: <reason>" (3) for a cut
that breaks a rule; "<key> FAILED: <reason>" (1) for every other failure,
"<key> FAILED: already being built" when another run holds the reel and
"<key> FAILED: stopped by SIGTERM" (or SIGINT, SIGHUP) when this run was
stopped, "<key> FAILED: No space left on device: <folder>" when the disk
that holds the folder being written into is full; 0 once the reel is in
place.

One run builds a reel at a time: it holds output/<stem>/.<key>.lock for the
whole build and removes it, still holding it, when the build ends. Its
ffmpeg runs in its process group, dies with it and is stopped when it is
stopped. The reel is written to a temporary file of this run's own, read
back, synced and only then renamed, so a stopped or overtaken build never
leaves a half reel under its name.
"""

import errno
import glob
import math
import os
import re
import selectors
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import NamedTuple

import cut
import fonts
import look

WIDTH, HEIGHT, FPS = 1080, 1920, 30
ACCENT = "#FFC83D"
# The fonts folder handed to libass: the application's bundle names its own;
# a workspace may carry one.
FONTS_DIR_VARIABLE = "KV_FONTS_DIR"
WORKSPACE_FONT_FOLDERS = (look.WORKSPACE / "pipeline" / "fonts", look.WORKSPACE / "fonts")
CAPTION_GAP = 0.5     # a pause this long ends a caption line
PUNCH_PERIOD = 4.0    # punch-ins alternate every this many seconds
PUSH_IN = 1.08        # a push-in ends this much closer
BLUR_SCALE = (270, 480)
# Held shared by every build while its ffmpeg runs (workspace-relative).
RENDER_LOCK = ".render.lock"


class Plan:
    """The ffmpeg runs of a reel, to be started in `folder` (which holds
    captions.ass and, with bundled fonts, a fonts link): `argv` renders the
    whole reel in one run; when `pieces` are planned, the reel is made by
    those runs side by side (each a run of the reel's frames, into the
    folder, `piece_frames` long) and `sound` beside them (the reel's sound,
    into the folder's sound.m4a), and then `join` instead."""

    def __init__(self, argv: list, folder: Path, duration: float, cut: list):
        self.argv, self.folder, self.duration, self.cut = argv, folder, duration, cut
        self.pieces: list = []
        self.piece_frames: list = []
        self.sound: list = []
        self.join: list = []


# Side by side only from this long a reel: below it, starting more ffmpeg
# runs costs about what they save.
SIDE_BY_SIDE_SECONDS = 8.0
# A cut is split into pieces of no fewer frames than this, and one more
# piece is worth it only when it saves more than it costs, in frames of
# work: a run's start (its process, the encoder's first frames) and, for a
# piece that starts inside its cut, the decode from the key frame before it
# (which can lie seconds back).
MIN_PIECE_FRAMES = 2 * FPS
PIECE_START_FRAMES = FPS // 2
PIECE_SEEK_FRAMES = 2 * FPS
# A piece that starts inside its cut reads from this much earlier, so that
# the frames around its first one are there to choose from as in one run.
PIECE_LEAD_US = 500_000
# ffmpeg decodes a piece from the key frame before its read start: a piece's
# start moves by up to this share of its frames to where it reads from just
# after a key frame, instead of decoding up to a key frame interval of the
# source's frames (seconds in a camera's or a phone's file) that it drops.
PIECE_SNAP_SHARE = 0.2
# A piece's encoder at 1080 x 1920 keeps about this many cores busy (one run
# over a reel: 3.7 on average). A cut split into more pieces than the cores
# keep busy ends little sooner, yet pays every piece's start (its process,
# its encoder's memory, the decode from the key frame before it): a 30 s
# cut on eight cores in two pieces took about 0.92x the CPU of four.
CORES_PER_PIECE = 4


# Colours

def ass_colour(hex_text: str, opacity: float = 1.0) -> str:
    red, green, blue = look.color_from_hex(hex_text) or look.color_from_hex(ACCENT)
    alpha = round((1.0 - max(0.0, min(1.0, opacity))) * 255)
    return f"&H{alpha:02X}{blue:02X}{green:02X}{red:02X}"


WHITE, BLACK = "#FFFFFF", "#000000"


# Captions

def ass_text(text: str) -> str:
    """Plain text for an ASS line: override braces and backslashes defused."""
    return text.replace("\\", "\u29f5").replace("{", "(").replace("}", ")").replace("\n", " ")


def ass_time(seconds: float) -> str:
    centiseconds = max(0, round(seconds * 100))
    hours, rest = divmod(centiseconds, 360000)
    minutes, rest = divmod(rest, 6000)
    secs, cs = divmod(rest, 100)
    return f"{hours}:{minutes:02d}:{secs:02d}.{cs:02d}"


def timeline(parts):
    """[(source start, source end, reel offset)] of the parts in reel order."""
    offset, placed = 0.0, []
    for start, end in parts:
        placed.append((start, end, offset))
        offset += end - start
    return placed


def caption_lines(words, placed, max_words: int):
    """Lines of at most `max_words` words as [(reel start, reel end, [(reel
    start, reel end, text)])]; a pause or a sentence end starts a new line."""
    lines = []
    for start, end, offset in placed:
        line = []
        for word_start, word_end, text in words:
            if not text or word_end <= start or word_start >= end:
                continue
            reel = (offset + max(word_start, start) - start, offset + min(word_end, end) - start, text)
            if line and (len(line) == max_words or reel[0] - line[-1][1] > CAPTION_GAP
                         or line[-1][2][-1:] in ".?!"):
                lines.append(line)
                line = []
            line.append(reel)
        if line:
            lines.append(line)
    return [(line[0][0], max(line[-1][1], line[0][0] + 0.2), line) for line in lines]


def _word_key(text: str) -> str:
    return re.sub(r"[^0-9a-z]", "", text.lower())


TREATMENTS = {
    # border style, text colour, box/outline colour, outline, shadow, size factor
    "box": (3, WHITE, "#000000B0", 14, 0, 1.0),
    "chip": (3, BLACK, WHITE, 14, 0, 1.0),
    "pills": (3, BLACK, "accent", 16, 0, 1.0),
    "sticker": (3, BLACK, "#FFF3B0", 16, 3, 1.0),
    "marker": (3, BLACK, "accent", 10, 0, 1.0),
    "bar": (3, WHITE, BLACK, 22, 0, 1.0),
    "mono": (3, WHITE, "#000000C0", 12, 0, 0.9),
    "underline": (1, WHITE, BLACK, 3, 1, 1.0),
    "color": (1, WHITE, BLACK, 4, 1, 1.0),
    "karaoke": (1, WHITE, BLACK, 4, 1, 1.0),
    "bigtype": (1, WHITE, BLACK, 5, 2, 1.35),
    "plain": (1, WHITE, BLACK, 2, 1, 1.0),
    "stroke": (1, WHITE, BLACK, 7, 0, 1.0),
    "glow": (1, WHITE, "accent", 4, 0, 1.0),
}


def _colour(name: str, accent: str, opacity: float = 1.0) -> str:
    if name == "accent":
        return ass_colour(accent, opacity)
    if len(name) == 9:  # #RRGGBBAA
        return ass_colour(name[:7], int(name[7:], 16) / 255 * opacity)
    return ass_colour(name, opacity)


def reads_on(colour: str) -> str:
    """The text colour that reads on `colour`: black on a light one
    (0.299 r + 0.587 g + 0.114 b above 150), white otherwise."""
    red, green, blue = look.color_from_hex(colour) or look.color_from_hex(ACCENT)
    return BLACK if 0.299 * red + 0.587 * green + 0.114 * blue > 150 else WHITE


def caption_events(lines, template, style, emph: str, accent: str) -> list:
    captions = template["captions"]
    treatment, entrance = captions["treatment"], captions["entrance"]
    uppercase = captions["uppercase"] or treatment == "bigtype"
    emphasised = {_word_key(w) for w in emph.split()} if isinstance(emph, str) else set()
    emphasised.discard("")
    # On a box of the accent itself (marker, pills) an accent word would
    # vanish: it takes the colour that reads on the accent instead.
    emph_colour = ass_colour(reads_on(accent) if TREATMENTS[treatment][2] == "accent" else accent)
    align = 1 if captions["align"] == "left" else 2
    x = 80 if align == 1 else WIDTH // 2
    y = round(captions["y"] * HEIGHT)
    events = []
    for start, end, words in lines:
        pieces = []
        for i, (word_start, word_end, text) in enumerate(words):
            shown = ass_text(text.upper() if uppercase else text)
            tags = ""
            if treatment == "karaoke":
                tags += f"\\kf{max(1, round((word_end - word_start) * 100))}"
            if treatment == "underline":
                tags += "\\u1"
            if i and entrance in ("wordByWord", "typewriter"):
                delay = round((word_start - start) * 1000)
                tags += f"\\alpha&HFF&\\t({delay},{delay + 1},\\alpha&H00&)"
            if _word_key(text) in emphasised or (treatment == "color" and i == len(words) - 1):
                shown = f"{{\\c{emph_colour}}}{shown}{{\\c}}" if treatment != "karaoke" else shown
            pieces.append((f"{{{tags}}}" if tags else "") + shown)
        lead = {
            "none": f"\\pos({x},{y})",
            "fade": f"\\pos({x},{y})\\fad(120,0)",
            "pop": f"\\pos({x},{y})\\fscx80\\fscy80\\t(0,120,\\fscx100\\fscy100)",
            "rise": f"\\move({x},{y + 40},{x},{y},0,150)",
            "wordByWord": f"\\pos({x},{y})",
            "typewriter": f"\\pos({x},{y})",
        }[entrance]
        if treatment == "glow":
            lead += "\\blur4"
        if treatment == "sticker":
            lead += "\\frz-2"
        events.append(f"Dialogue: 1,{ass_time(start)},{ass_time(end)},Caption,,0,0,0,,"
                      f"{{\\an{align}{lead}}}" + " ".join(pieces))
    return events


# Hook box, title, decor

# Where text keeps clear of the frame's edges and of the apps' controls
# over a reel: left, top, right, bottom. A card lies inside it too, unless it
# is drawn edge to edge (a full-width band, the split block).
SAFE = (54, 154, 1026, 1766)
MAX_HOOK_HEIGHT = 0.4  # of the frame: a card leaves the rest of the picture free
MIN_HOOK_SIZE = 36   # a long hook shrinks down to this text size…
HOOK_SHRINK = 0.92   # …in steps of this factor
BAND_LEAD = 24       # a band's text keeps this much more room on its leading side
TAG_GAP = 8
HOOK_SHADOW = 4      # how far a hook's shadow falls right and down
HOOK_OUTLINE = 4     # the width of its outline
TITLE_SIZE = 44      # the pinned title's text,
TITLE_LINE = 55      # a line of it,
TITLE_BOX = 12       # the box around it,
TITLE_MARGIN = 80    # and the room it leaves at the sides

HOOK_LOOKS = {
    # text colour, card fill (None: the text stands alone), text outline
    "box": (BLACK, WHITE, 0),
    "card": (BLACK, "#F2ECE2", 0),
    "overlay": (WHITE, BLACK, 0),
    "band": (BLACK, "accent", 0),
    "split": (WHITE, BLACK, 4),
    "quote": (WHITE, None, 4),
    "headline": (WHITE, None, 4),
    "bracket": (WHITE, None, 4),
}


class HookLayout(NamedTuple):
    """Where a hook is drawn: its card (left, top, width, height), the text's
    anchor and ASS alignment (7, 8, 9: top left, centre, right), its size and
    lines, and the tag line with its size."""

    card: tuple
    anchor: tuple
    alignment: int
    size: int
    lines: list
    tag: str = ""
    tag_size: int = 0


def hook_text(hook, hook_line: str) -> str:
    text = " ".join(hook_line.split())
    if hook["style"] == "quote":
        return f"\u201c{text}\u201d"
    if hook["style"] == "bracket":
        return f"[ {text} ]"
    if hook["style"] == "headline":
        return text.upper()
    return text


def wrap(text: str, width: float, size: float, measure) -> list:
    """Lines of whole words no wider than `width`; a word wider than that
    stands on its own line."""
    lines = []
    for word in text.split():
        if lines and measure.width(f"{lines[-1]} {word}", size) <= width:
            lines[-1] += f" {word}"
        else:
            lines.append(word)
    return lines


def _break_word(word: str, width: float, size: float, measure) -> list:
    pieces = [""]
    for char in word:
        if pieces[-1] and measure.width(pieces[-1] + char, size) > width:
            pieces.append("")
        pieces[-1] += char
    return pieces


def _fitted(lines: list, room: int, width: float, size: float, measure) -> list:
    """At most `room` lines, the last one ending in "…" when text was cut."""
    if len(lines) <= room:
        return lines
    kept = lines[:max(1, room)]
    last = kept[-1]
    while last and measure.width(last + "\u2026", size) > width:
        last = last[:-1]
    kept[-1] = last.rstrip() + "\u2026"
    return kept


def _within(centre: float, extent: float, low: float, high: float) -> float:
    """The centre that keeps a span of `extent` inside [low, high] (the middle
    when it is wider)."""
    if extent >= high - low:
        return (low + high) / 2
    return min(max(centre, low + extent / 2), high - extent / 2)


def hook_layout(hook, text: str, tag: str, measure) -> HookLayout:
    """The hook's card centred on the look's position with the text aligned
    inside it; a long hook wraps and then shrinks so that card and text stay
    inside the safe area (a split block fills the top half)."""
    style, padding = hook["style"], hook["padding"]
    # The outline around the card and its shadow (right and down) stay
    # inside the safe area too.
    border = HOOK_OUTLINE if hook["outline"] else 0
    shadow = border + (HOOK_SHADOW if hook["shadow"] else 0)
    across, down = (SAFE[0] + border, SAFE[2] - shadow), (SAFE[1] + border, SAFE[3] - shadow)
    safe_width, safe_height = across[1] - across[0], down[1] - down[0]
    edge_to_edge = style in ("band", "split")
    width = min(WIDTH, WIDTH * hook["width"] if edge_to_edge else max(WIDTH * hook["width"] - 80, 40))
    if not edge_to_edge:
        width = min(width, safe_width)
    lead = BAND_LEAD if style == "band" else 0
    padding = min(padding, max(0, (width - lead - 120) / 2))
    inner = min(width - 2 * padding - lead, safe_width)
    if style == "split":
        height = HEIGHT / 2
        centre = (WIDTH / 2, HEIGHT / 4)
        room = min(height - 2 * padding, 2 * (centre[1] - down[0]))
    else:
        centre = (hook["x"] * WIDTH, hook["y"] * HEIGHT)
        room = min(safe_height, HEIGHT * MAX_HOOK_HEIGHT) - 2 * padding

    size = hook["textSize"]
    while True:
        tag_size = max(28, size // 2) if tag else 0
        tag_height = tag_size + TAG_GAP if tag else 0
        lines = wrap(text, inner, size, measure)
        fits = all(measure.width(line, size) <= inner for line in lines)
        if fits and tag_height + len(lines) * size <= room or size <= MIN_HOOK_SIZE:
            break
        size = max(MIN_HOOK_SIZE, int(size * HOOK_SHRINK))
    if not fits:
        lines = [piece for line in lines for piece in
                 (_break_word(line, inner, size, measure) if measure.width(line, size) > inner else [line])]
    lines = _fitted(lines, int((room - tag_height) // size), inner, size, measure)
    text_height = tag_height + len(lines) * size
    if style != "split":
        height = text_height + 2 * padding

    # The card inside the safe area; a band or block wider than it spans
    # the frame.
    x = _within(centre[0], width, 0, WIDTH) if width > safe_width else _within(centre[0], width, *across)
    y = centre[1] if style == "split" else _within(centre[1], height, *down)
    left, top = x - width / 2, y - height / 2
    text_top = y - text_height / 2
    inner_left = max(left + padding + lead, across[0])
    inner_right = min(left + width - padding, across[1])
    alignment, anchor_x = {"left": (7, inner_left), "right": (9, inner_right)}.get(
        hook["align"], (8, (inner_left + inner_right) / 2))
    return HookLayout(card=(left, top, width, height), anchor=(anchor_x, text_top), alignment=alignment,
                      size=size, lines=lines, tag=tag, tag_size=tag_size)


def _rounded(width: float, height: float, radius: float) -> str:
    """An ASS drawing of a rounded rectangle from (0, 0)."""
    w, h = round(width), round(height)
    r = round(max(0, min(radius, w / 2, h / 2)))
    if r == 0:
        return _rect(0, 0, w, h)
    k = round(r * 0.45)  # control points of a quarter circle
    return (f"m {r} 0 l {w - r} 0 b {w - k} 0 {w} {k} {w} {r} l {w} {h - r} b {w} {h - k} {w - k} {h} {w - r} {h} "
            f"l {r} {h} b {k} {h} 0 {h - k} 0 {h - r} l 0 {r} b 0 {k} {k} 0 {r} 0")


def drawn_hook(hook, hook_line: str, measure):
    """Where the clip's hook is drawn, or None when it shows none."""
    if hook["style"] == "none" or not hook_line.strip() or hook["duration"] <= 0:
        return None
    return hook_layout(hook, hook_text(hook, hook_line), hook["tag"].upper(), measure)


def hook_events(template, layout, accent: str) -> list:
    if layout is None:
        return []
    hook = template["hook"]
    _, fill, _ = HOOK_LOOKS.get(hook["style"], HOOK_LOOKS["box"])
    shadow = f"\\shad{HOOK_SHADOW if hook['shadow'] else 0}"
    start, end = ass_time(0), ass_time(hook["duration"])
    events = []
    text_tags = f"\\an{layout.alignment}\\pos({layout.anchor[0]:.0f},{layout.anchor[1]:.0f})"
    if fill is not None:
        left, top, width, height = layout.card
        outline = f"\\bord{HOOK_OUTLINE}\\3c{ass_colour(accent)}" if hook["outline"] else "\\bord0"
        events.append(f"Dialogue: 3,{start},{end},Hook,,0,0,0,,{{\\an7\\pos({left:.0f},{top:.0f})"
                      f"\\1c{_colour(fill, accent)}\\1a&H{round((1 - hook['fillOpacity']) * 255):02X}&"
                      f"{outline}{shadow}\\p1}}{_rounded(width, height, hook['radius'])}{{\\p0}}")
    else:
        text_tags += shadow + (f"\\3c{ass_colour(accent)}" if hook["outline"] else "")
    body = "\\N".join(ass_text(line) for line in layout.lines)
    if layout.tag:
        body = f"{{\\fs{layout.tag_size}}}{ass_text(layout.tag)}\\N{{\\fs{layout.size}}}" + body
    events.append(f"Dialogue: 4,{start},{end},Hook,,0,0,0,,{{{text_tags}\\fs{layout.size}\\q2}}{body}")
    return events


def title_event(template, style, title: str, duration: float, hook, measure) -> list:
    """The pinned title over the whole reel, or from the end of the hook
    (`hook`: its layout, None when none is drawn) when the hook's card would
    cover it: one is never drawn over the other."""
    pin = template["pin"]
    if not style["title"]["show"] or pin["style"] == "none" or not isinstance(title, str) or not title.strip():
        return []
    y = round(style["title"]["position"] * HEIGHT)
    text = title.strip()
    if pin["style"] == "tag":
        text = text.upper()
    start = 0.0
    if hook is not None:
        # The title's box: its lines within the side margins, and the box
        # around them.
        lines = len(wrap(text, WIDTH - 2 * TITLE_MARGIN, TITLE_SIZE, measure))
        _, top, _, height = hook.card
        reach = HOOK_OUTLINE + HOOK_SHADOW
        if y - TITLE_BOX < top + height + reach and top - reach < y + lines * TITLE_LINE + TITLE_BOX:
            start = template["hook"]["duration"]
    if start >= duration:
        return []
    return [f"Dialogue: 2,{ass_time(start)},{ass_time(duration)},Title,,0,0,0,,"
            f"{{\\an8\\pos({WIDTH // 2},{y})}}{ass_text(text)}"]


def _rect(x, y, w, h) -> str:
    return f"m {x} {y} l {x + w} {y} {x + w} {y + h} {x} {y + h}"


def decor_events(decor: str, duration: float, accent: str) -> list:
    shapes = {
        "border": [_rect(24, 24, WIDTH - 48, 6), _rect(24, HEIGHT - 30, WIDTH - 48, 6), _rect(24, 24, 6, HEIGHT - 48),
                   _rect(WIDTH - 30, 24, 6, HEIGHT - 48)],
        "frame": [_rect(0, 0, WIDTH, 36), _rect(0, HEIGHT - 36, WIDTH, 36), _rect(0, 0, 36, HEIGHT),
                  _rect(WIDTH - 36, 0, 36, HEIGHT)],
        "sideBar": [_rect(40, 300, 14, HEIGHT - 600)],
        "corners": [_rect(40, 40, 120, 10), _rect(40, 40, 10, 120), _rect(WIDTH - 160, 40, 120, 10),
                    _rect(WIDTH - 50, 40, 10, 120), _rect(40, HEIGHT - 50, 120, 10), _rect(40, HEIGHT - 160, 10, 120),
                    _rect(WIDTH - 160, HEIGHT - 50, 120, 10), _rect(WIDTH - 50, HEIGHT - 160, 10, 120)],
        "gradient": [_rect(0, HEIGHT * 3 // 5, WIDTH, HEIGHT * 2 // 5)],
        "topGradient": [_rect(0, 0, WIDTH, HEIGHT // 4)],
    }
    end = ass_time(duration)
    if decor == "quoteMark":
        return [f"Dialogue: 0,{ass_time(0)},{end},Decor,,0,0,0,,{{\\an7\\pos(60,180)\\fs260\\1c{ass_colour(accent)}}}\u201c"]
    if decor not in shapes:
        return []
    soft = decor in ("gradient", "topGradient")
    colour, opacity = (BLACK, 0.55) if soft else (accent, 0.9 if decor != "frame" else 0.6)
    # A colour tag takes no alpha: the opacity goes in its own tag, or the
    # shape is drawn solid (a black block over the lower part of the reel).
    tags = (f"\\an7\\pos(0,0)\\1c{ass_colour(colour)}\\1a&H{round((1 - opacity) * 255):02X}&\\bord0\\shad0"
            + ("\\blur40" if soft else ""))
    return [f"Dialogue: 0,{ass_time(0)},{end},Decor,,0,0,0,,{{{tags}\\p1}}{shape}{{\\p0}}" for shape in shapes[decor]]


class Faces(NamedTuple):
    """The sans of captions, hooks and titles (with its widths) and the mono
    face of the mono captions."""

    sans: fonts.Face
    mono: fonts.Face
    measure: fonts.Measure

    @classmethod
    def find(cls, fonts_dir=None, widths_file=None) -> "Faces":
        """The faces as installed; `widths_file` keeps the sans's widths
        across runs (see `fonts.Measure`)."""
        installed = fonts.installed(fonts_dir)
        sans = fonts.resolve(fonts.BRAND_SANS, fonts.SANS_FALLBACK, installed)
        return cls(sans=sans, mono=fonts.resolve(fonts.MONO, fonts.MONO_FALLBACK, installed),
                   measure=fonts.Measure(sans, widths_file))


def ass_document(template, style, entry, words, placed, duration: float, faces: Faces) -> str:
    captions, hook, accent = template["captions"], template["hook"], style_accent(style)
    border, text, box, outline, shadow, factor = TREATMENTS[captions["treatment"]]
    sans = faces.sans.family
    caption_font = faces.mono.family if captions["treatment"] == "mono" else sans
    caption_size = round(captions["size"] * factor)
    if captions["treatment"] == "karaoke":  # sung words take the emphasis colour
        primary, secondary = ass_colour(accent), ass_colour(text)
    else:
        primary = secondary = ass_colour(text)
    hook_colour, _, hook_outline = HOOK_LOOKS.get(hook["style"], HOOK_LOOKS["box"])
    pin_fill = {"pill": "#00000099", "strip": "accent", "tag": WHITE}.get(template["pin"]["style"], "#00000099")
    pin_text = BLACK if template["pin"]["style"] in ("strip", "tag") else WHITE
    styles = [
        f"Style: Caption,{caption_font},{caption_size},{primary},{secondary},{_colour(box, accent)},"
        f"&H80000000,-1,0,0,0,100,100,0,0,{border},{outline},{shadow},2,60,60,0,1",
        f"Style: Hook,{sans},{hook['textSize']},{ass_colour(hook_colour)},{ass_colour(hook_colour)},"
        f"{ass_colour(BLACK)},&H80000000,-1,0,0,0,100,100,0,0,1,{hook_outline},0,7,0,0,0,1",
        f"Style: Title,{sans},{TITLE_SIZE},{ass_colour(pin_text)},{ass_colour(pin_text)},{_colour(pin_fill, accent)},"
        f"&H80000000,-1,0,0,0,100,100,0,0,3,{TITLE_BOX},0,8,{TITLE_MARGIN},{TITLE_MARGIN},0,1",
        f"Style: Decor,{sans},40,{ass_colour(WHITE)},{ass_colour(WHITE)},{ass_colour(BLACK)},&H80000000,"
        f"0,0,0,0,100,100,0,0,1,0,0,7,0,0,0,1",
    ]
    lines = caption_lines(words, placed, captions["maxWords"])
    events = decor_events(template["decor"], duration, accent)
    hook_line = entry.get("hookLine") if style["introCard"] and isinstance(entry.get("hookLine"), str) else ""
    drawn = drawn_hook(hook, hook_line, faces.measure)
    events += title_event(template, style, entry.get("title"), duration, drawn, faces.measure)
    events += hook_events(template, drawn, accent)
    events += caption_events(lines, template, style, entry.get("emph"), accent)
    return "\n".join([
        "[Script Info]", "ScriptType: v4.00+", f"PlayResX: {WIDTH}", f"PlayResY: {HEIGHT}",
        "WrapStyle: 0", "ScaledBorderAndShadow: yes", "",
        "[V4+ Styles]",
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding",
        *styles, "",
        "[Events]",
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text",
        *events, "",
    ])


def style_accent(style) -> str:
    colour = style["captions"]["emphasisColor"]
    return ACCENT if colour == "accent" else "#" + colour.strip(" \t").replace("#", "").lstrip("+-")


# The filter graph

def framing_graph(framing: str, blur: bool, dim: float, size=(WIDTH, HEIGHT)) -> str:
    """[vc] (the cut at 30 fps) to [vf], `size` (the reel's 1080×1920, or
    the smaller picture of a still), darkened by `dim` (the look's dim). A
    pixel's darkening doesn't depend on its neighbours, so it is done where
    each part of the picture is fewest pixels (before it is scaled up, after
    it is scaled down): a third to a half of the work of darkening the
    whole frame.
    The fill is cut to the reel's shape before it is made small, and made
    small and large again with the cheaper bilinear scaling: it is blurred
    anyway, and scaling the whole source down first took more time than
    the rest of the fill."""
    width, height = size
    tone = _darkening(dim)
    portrait = "crop=w=min(iw\\,ih*9/16):h=min(ih\\,iw*16/9)"
    fill = (f"[fill]{portrait},scale={BLUR_SCALE[0]}:{BLUR_SCALE[1]}:flags=bilinear{tone},"
            f"boxblur=12:2,scale={width}:{height}:flags=bilinear,setsar=1[bg];")
    if framing == "full":
        return f"[vc]{portrait}{tone},scale={width}:{height},setsar=1[vf]"
    if framing == "splitTop":
        top = f"crop=w=min(iw\\,ih*9/8):h=min(ih\\,iw*8/9),scale={width}:{height // 2},setsar=1{tone}"
        if blur:
            return f"[vc]split[fill][fg];{fill}[fg]{top}[top];[bg][top]overlay=0:0[vf]"
        return f"[vc]{top},pad={width}:{height}:0:0:black[vf]"
    box = (width, height) if framing == "letterbox" else (round(width * 0.86) // 2 * 2, round(height * 0.86) // 2 * 2)
    fit = f"scale={box[0]}:{box[1]}:force_original_aspect_ratio=decrease,setsar=1{tone}"
    if blur:
        return f"[vc]split[fill][fg];{fill}[fg]{fit}[inner];[bg][inner]overlay=(W-w)/2:(H-h)/2[vf]"
    return f"[vc]{fit},pad={width}:{height}:-1:-1:black[vf]"


def _darkening(dim: float) -> str:
    """The filter, after a comma, that darkens a picture by `dim`."""
    return f",lutyuv=y=val*{1 - dim:.3f}" if dim > 0 else ""


def motion_filters(template, style, duration: float, first_frame: int = 0) -> list:
    """The motion of the reel's frames from `first_frame` on."""
    motion = template["motion"]
    punch = motion["punchIns"] and style["punchIns"] and motion["punchStrength"] > 1.0
    if not (punch or motion["pushIn"]):
        return []
    frame = f"(on+{first_frame})" if first_frame else "on"
    zoom = "1"
    if motion["pushIn"]:
        frames = max(1, round(duration * FPS))
        zoom = f"(1+{PUSH_IN - 1:.3f}*{frame}/{frames})"
    if punch:
        zoom += f"*if(mod(floor({frame}/{FPS}/{PUNCH_PERIOD})\\,2)\\,{motion['punchStrength']:.3f}\\,1)"
    return [f"zoompan=z={zoom}:x=iw/2-iw/zoom/2:y=ih/2-ih/zoom/2:d=1:s={WIDTH}x{HEIGHT}:fps={FPS}"]


def ass_filter(folder: Path, fonts_dir) -> str:
    """The filter that burns `folder`/captions.ass in (run in `folder`), with
    the fonts of `fonts_dir` linked into `folder` when there are any."""
    if fonts_dir is None:
        return "ass=captions.ass"
    link = folder / "fonts"
    if not link.exists():
        link.symlink_to(fonts_dir)
    return "ass=captions.ass:fontsdir=fonts"


def plan(job: Path, out_file: Path, stem: str, clip_id: str, entry: dict, source, folder: Path,
         workspace: Path = look.WORKSPACE) -> Plan:
    """The one ffmpeg run that renders the clip, with its captions.ass
    written into `folder`. Rejected when the cut breaks a rule."""
    parts = cut.check_segs(entry.get("segs"), source.duration)
    editing = look.read_editing(workspace)
    style = look.editing_style(workspace, editing)
    template = look.clip_template(stem, clip_id, entry, workspace, editing)
    if look.cold_open(stem, clip_id, entry, workspace, editing):
        start, end = look.hook_range(entry)
        start, end = max(0.0, start), min(end, source.duration)
        if end - start >= cut.MIN_SEGMENT:
            parts = [(start, end)] + parts
    placed = timeline(parts)
    duration = sum(end - start for start, end in parts)

    fonts_dir = fonts_folder()
    (folder / "captions.ass").write_text(
        ass_document(template, style, entry, cut.words(job), placed, duration, Faces.find(fonts_dir)),
        encoding="utf-8")

    src = str(job / "src.mp4")
    dim = template["motion"]["dim"]
    framing = framing_graph(template["framing"], template["motion"]["blur"] and style["backgroundBlur"], dim)
    captions = ass_filter(folder, fonts_dir)
    argv = _ffmpeg() + _cut_inputs(src, parts)
    graph = []
    count = len(parts)
    streams = ""
    for i in range(count):
        if source.has_video:
            graph.append(f"[{i}:v]setpts=PTS-STARTPTS[v{i}]")
            streams += f"[v{i}]"
        if source.has_audio:
            graph.append(f"[{i}:a]asetpts=PTS-STARTPTS[a{i}]")
            streams += f"[a{i}]"
    outputs = ("[vcat]" if source.has_video else "") + ("[acat]" if source.has_audio else "")
    graph.append(f"{streams}concat=n={count}:v={int(source.has_video)}:a={int(source.has_audio)}{outputs}")
    if source.has_video:
        graph.append(f"[vcat]fps={FPS}[vc]")
        graph.append(framing)
    else:
        graph.append(f"color=c=0x111111:s={WIDTH}x{HEIGHT}:r={FPS}:d={duration:.3f}{_darkening(dim)}[vf]")
    finish = motion_filters(template, style, duration) + [captions, "format=yuv420p"]
    graph.append("[vf]" + ",".join(finish) + "[vout]")
    graph.append(_sound_graph(source, count, duration))
    argv += ["-filter_complex", ";".join(graph), "-map", "[vout]", "-map", "[aout]", *VIDEO_CODEC, *SOUND_CODEC,
             "-movflags", "+faststart", "-t", f"{duration:.3f}", "-f", "mp4", str(out_file)]
    result = Plan(argv=argv, folder=folder, duration=duration, cut=parts)
    spans = []
    if source.has_video and duration >= SIDE_BY_SIDE_SECONDS:
        # Where one run's fps filter puts each cut's first frame (the nearest
        # frame of the grid, a half rounded up: it rounds exact timestamps,
        # hence the allowance for the float sums), and the reel's end.
        bounds = [math.floor(offset * FPS + 0.5 + 1e-6) for _, _, offset in placed]
        bounds.append(math.ceil(duration * FPS - 1e-6))
        spans = _spans(src, placed, bounds)
    # One piece would be the one run with a join after it.
    if len(spans) > 1:
        threads = ["-threads:v", str(_encoder_threads(len(spans)))]
        result.pieces = [_piece(src, read, timing, frames, framing,
                                motion_filters(template, style, duration, frames[0]), captions, i, threads)
                         for i, (read, timing, frames) in enumerate(spans)]
        result.piece_frames = [last - first for _, _, (first, last) in spans]
        (folder / "pieces.txt").write_text("".join(f"file 'piece-{i}.mp4'\n" for i in range(len(spans))),
                                           encoding="utf-8")
        # The sound is encoded while the pieces run rather than in the join,
        # where it took most of the join's time with every core idle but one.
        sound_graph = "".join(f"[{i}:a]asetpts=PTS-STARTPTS[a{i}];" for i in range(count) if source.has_audio)
        if source.has_audio:
            sound_graph += "".join(f"[a{i}]" for i in range(count)) + f"concat=n={count}:v=0:a=1[acat];"
        sound_graph += _sound_graph(source, count, duration)
        result.sound = (_ffmpeg() + (_cut_inputs(src, parts) if source.has_audio else [])
                        + ["-filter_complex", sound_graph, "-map", "[aout]", *SOUND_CODEC,
                           "-t", f"{duration:.3f}", "-f", "mp4", "sound.m4a"])
        result.join = (_ffmpeg() + ["-f", "concat", "-i", "pieces.txt", "-i", "sound.m4a", "-map", "0:v",
                                    "-map", "1:a", "-c", "copy", "-movflags", "+faststart", "-t", f"{duration:.3f}",
                                    "-f", "mp4", str(out_file)])
    return result


VIDEO_CODEC = ["-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-crf", "20", "-preset", "medium",
               "-r", str(FPS)]
SOUND_CODEC = ["-c:a", "aac", "-profile:a", "aac_low", "-b:a", "160k", "-ar", "48000", "-ac", "2"]


def _ffmpeg() -> list:
    return [cut.ffmpeg(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y"]


def _cut_inputs(src: str, parts) -> list:
    inputs = []
    for start, end in parts:
        inputs += ["-ss", f"{start:.3f}", "-t", f"{end - start:.3f}", "-i", src]
    return inputs


def _sound_graph(source, count: int, duration: float) -> str:
    """[acat] (the cuts' sound joined) to [aout]; silence without sound."""
    if source.has_audio:
        layout = "pan=stereo|c0=c0|c1=c0" if source.mono else "aformat=channel_layouts=stereo"
        return f"[acat]{layout},aresample=48000[aout]"
    return f"anullsrc=r=48000:cl=stereo,atrim=duration={duration:.3f}[aout]"


def _cores() -> int:
    """The machine's cores (two when it does not say)."""
    return os.cpu_count() or 2


def _slots(pieces: int = sys.maxsize) -> int:
    """How many pieces run at once: about one for every two cores."""
    return max(2, min(pieces, _cores() // 2))


def _encoder_threads(pieces: int) -> int:
    """Threads of each piece's encoder: the encoders share the cores instead
    of each starting threads for all of them, each its share of the cores,
    rounded up, and one more (three pieces on eight cores finish about a
    tenth sooner with four threads each than with three)."""
    return -(-_cores() // _slots(pieces)) + 1


def _spans(src: str, placed, bounds) -> list:
    """The reel's pieces in order, as (input's seek and length, the setpts
    expression that puts its frames in reel time, the reel's frames
    [first, last) it makes). A cut is split where that makes the reel sooner,
    its first piece seeking as one run seeks to the cut; a later piece seeks
    a little before its first frame, just after a key frame where one lies
    near (`_snapped`), and is shifted by how far after the cut's seek its
    first decoded frame lay, as one run's PTS-STARTPTS shifts it. A cut whose
    first frame can't be found is not split."""
    frames = [bounds[i + 1] - bounds[i] for i in range(len(placed))]
    scans = {}
    while True:
        split = _split(frames, _slots(), {i for i, scan in scans.items() if scan is None})
        unknown = [i for i in range(len(placed)) if split[i] > 1 and i not in scans]
        if not unknown:
            break
        for i in unknown:
            start, end, _ = placed[i]
            scans[i] = _scan_cut(src, f"{start:.3f}", f"{end - start:.3f}")
    spans = []
    for i, (start, end, offset) in enumerate(placed):
        seek, length = f"{start:.3f}", f"{end - start:.3f}"
        if split[i] == 1:
            spans.append(((seek, length), f"PTS-STARTPTS+{offset:.6f}/TB", (bounds[i], bounds[i + 1])))
            continue
        delay, keys_us = scans[i]
        seek_us = round(float(seek) * 1e6)
        edges = [bounds[i] + frames[i] * j // split[i] for j in range(split[i] + 1)]
        reach = round(frames[i] / split[i] * PIECE_SNAP_SHARE)
        edges[1:-1] = [_snapped(edge, reach, offset, keys_us) for edge in edges[1:-1]]
        for first, last in zip(edges, edges[1:]):
            if first == bounds[i]:
                read_from, timing = 0, f"PTS-STARTPTS+{offset:.6f}/TB"
            else:
                read_from = _read_from_us(first, offset)
                timing = f"PTS{offset + read_from / 1e6 - delay:+.6f}/TB"
            # Past the piece's last frame by the lead: what the input holds
            # beyond the cut lies after it in reel time and is cut off there.
            upto_us = round((last / FPS - offset) * 1e6) + PIECE_LEAD_US
            spans.append(((_seconds(seek_us + read_from), _seconds(upto_us - read_from)), timing, (first, last)))
    return spans


def _read_from_us(first: int, offset: float) -> int:
    """Where in its cut (microseconds after the cut's seek) the piece that
    starts at the reel's frame `first` reads from: the lead before it."""
    return max(0, round((first / FPS - offset) * 1e6) - PIECE_LEAD_US)


def _snapped(edge: int, reach: int, offset: float, keys_us) -> int:
    """The piece start nearest `edge`, at most `reach` frames away, whose
    read start lies just after a key frame of `keys_us` (microseconds after
    the cut's seek): at least a millisecond after it, so that the seek, in
    the stream's time base, can't land on the key frame before; `edge` when
    none lies that near."""
    near = []
    for key in keys_us:
        first = math.ceil(((key + PIECE_LEAD_US) / 1e6 + offset) * FPS)
        while _read_from_us(first, offset) < key + 1000:
            first += 1
        if abs(first - edge) <= reach:
            near.append(first)
    return min(near, key=lambda first: abs(first - edge), default=edge)


def _split(frames: list, slots: int, whole: set) -> list:
    """How many pieces each cut is rendered in: of the splits that cut the
    longest pieces first, the one whose pieces, longest first on `slots`
    runs at once, end soonest. Cuts in `whole` stay whole; no piece of a
    split cut is shorter than MIN_PIECE_FRAMES, and no cut is split into
    more pieces than one for every CORES_PER_PIECE cores (two at least)."""
    most = max(2, _cores() // CORES_PER_PIECE)
    split = [1] * len(frames)
    best, best_end = list(split), _finish(frames, split, slots)
    while sum(split) < len(frames) + 2 * slots:
        open_ = [i for i in range(len(frames))
                 if i not in whole and split[i] < most and frames[i] // (split[i] + 1) >= MIN_PIECE_FRAMES]
        if not open_:
            break
        split[max(open_, key=lambda i: frames[i] / split[i])] += 1
        end = _finish(frames, split, slots)
        if end < best_end:
            best, best_end = list(split), end
    return best


def _finish(frames: list, split: list, slots: int) -> float:
    """When the last piece ends, in frames of work, run longest first."""
    costs = [frames[i] / split[i] + PIECE_START_FRAMES + (PIECE_SEEK_FRAMES if j else 0)
             for i in range(len(frames)) for j in range(split[i])]
    ends = [0.0] * slots
    for cost in sorted(costs, reverse=True):
        ends[ends.index(min(ends))] += cost
    return max(ends)


def _scan_cut(src: str, seek: str, length: str):
    """What a cut's pieces need of the source: how far after `seek`
    (seconds) lies the first frame that ffmpeg, seeking there, decodes, and
    the key frames of the cut's `length` (microseconds after `seek`, on the
    same time line) from the packets' flags, read without decoding; None
    when no frame is found."""
    first = cut.run_child([cut.ffmpeg(), "-hide_banner", "-nostdin", "-threads", "1", "-ss", seek, "-i", src,
                           "-map", "0:v:0", "-frames:v", "1", "-vf", "showinfo", "-f", "null", "-"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          errors="replace")
    found = re.search(r"pts_time:\s*(-?[0-9.]+(?:e-?[0-9]+)?)", first.stderr)
    if first.returncode != 0 or not found:
        return None
    packets = cut.run_child([cut.ffmpeg(), "-hide_banner", "-nostdin", "-loglevel", "error", "-ss", seek, "-t", length,
                             "-i", src, "-map", "0:v:0", "-c", "copy", "-f", "framecrc", "-"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            errors="replace")
    return float(found.group(1)), _key_frames_us(packets.stdout) if packets.returncode == 0 else []


def _key_frames_us(framecrc: str) -> list:
    """The key frames' times in microseconds in ffmpeg's framecrc listing:
    its lines of packets without flags other than a key frame's ("F=")."""
    base = re.search(r"^#tb 0: (\d+)/(\d+)$", framecrc, re.MULTILINE)
    if not base:
        return []
    numerator, denominator = int(base.group(1)), int(base.group(2))
    keys = []
    for line in framecrc.splitlines():
        fields = [field.strip() for field in line.split(",")]
        if len(fields) == 6 and fields[0] == "0" and fields[2].lstrip("-").isdigit():
            keys.append(int(fields[2]) * numerator * 1_000_000 // denominator)
    return keys


def _seconds(microseconds: int) -> str:
    return f"{microseconds // 1_000_000}.{microseconds % 1_000_000:06d}"


def _piece(src: str, read, timing: str, frames, framing: str, motion: list, captions: str, index: int,
           threads: list) -> list:
    """The run that renders the reel's frames [first, last) into
    piece-<index>.mp4 from the input `read` (seek, length), its frames put in
    reel time by `timing`: on the reel's frame grid as one run over the whole
    reel puts them, the cut's last frame held when it runs short."""
    first, last = frames
    # Reel time from here on, so that the motion and the captions continue.
    timeline = [f"setpts=({first}+N)/({FPS}*TB)"]
    head = (f"[0:v]setpts={timing},fps={FPS}:start_time={first / FPS:.6f},"
            f"tpad=stop=-1:stop_mode=clone,trim=end_frame={last - first}[vc]")
    tail = ",".join(motion + timeline + [captions, "setpts=N/(" + str(FPS) + "*TB)", "format=yuv420p"])
    graph = f"{head};{framing};[vf]{tail}[vout]"
    # The pieces share the cores: each decodes and filters on its own one
    # thread, the cores' share of its encoder's threads beside it, instead
    # of each starting a thread for every core in its decoder and its
    # filters as well, to wait on each other and on the other pieces'.
    return (_ffmpeg() + ["-filter_complex_threads", "1", "-threads", "1", "-ss", read[0], "-t", read[1], "-i", src,
                         "-filter_complex", graph, "-map", "[vout]", *threads, *VIDEO_CODEC, "-an", "-f", "mp4",
                         f"piece-{index}.mp4"])


def fonts_folder():
    given = os.environ.get(FONTS_DIR_VARIABLE, "")
    candidates = ([Path(given)] if given else []) + list(WORKSPACE_FONT_FOLDERS)
    return next((f for f in candidates if f.is_dir()), None)


# The run

def _fsync_folder(folder: Path) -> None:
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def _remove_stale_parts(out_dir: Path, key: str) -> None:
    """Temporary files of this reel left by runs that were killed: only the
    holder of the reel's lock gets here, so no live run owns them."""
    stale = [out_dir / f"{key}.mp4.part", *out_dir.glob(f".{glob.escape(key)}.*.mp4.part")]
    for path in stale:
        path.unlink(missing_ok=True)


def _render_environment() -> dict:
    """The environment of the render's ffmpeg runs. The C library handed the
    memory of 1080 x 1920 pictures back to the system and asked for it again,
    its pages faulted in anew each time: a render spent 4 to 17 of its 52 to
    80 CPU seconds in the kernel. With its threshold for memory mapped on its
    own above a picture's size and freed memory kept for the next pictures,
    2 seconds, at the same peak memory. Tunables the user set are read after
    these, so theirs hold."""
    tunables = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864"
    own = os.environ.get("GLIBC_TUNABLES")
    return {**os.environ, "GLIBC_TUNABLES": f"{tunables}:{own}" if own else tunables}


# How much of the end of a run's messages is kept: its last lines say why
# it failed.
KEPT_MESSAGES = 64 * 1024


class _Run(NamedTuple):
    argv: list
    process: subprocess.Popen
    takes_slot: bool
    messages: bytearray


def _run_all(runs, folder: Path, slots: int, beside=()):
    """Runs the argument vectors of `runs` in `folder`, in that order,
    `slots` at a time, and those of `beside` (light runs that take no slot)
    at once: the first that fails (or finds no room for its output) as a
    CompletedProcess (the others are ended then), or None. Every run's
    messages come through a pipe, all read as they come, so that none
    blocks on a full pipe, and the end of each is kept in memory: they say
    why a run failed even when the disk of the build's temporary folder is
    the full one."""
    waiting = list(runs)
    running = {}
    selector = selectors.DefaultSelector()

    def start(argv, takes_slot):
        # Kept before a stop can end the run, so that the stop ends it.
        with cut.stops_held():
            process = cut.start_child(argv, cwd=folder, env=_render_environment(), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            running[process.stderr] = _Run(argv, process, takes_slot, bytearray())
        selector.register(process.stderr, selectors.EVENT_READ)

    try:
        for argv in beside:
            start(argv, False)
        while waiting or running:
            while waiting and sum(run.takes_slot for run in running.values()) < slots:
                start(waiting.pop(0), True)
            for ready, _ in selector.select():
                pipe = ready.fileobj
                run = running[pipe]
                chunk = os.read(pipe.fileno(), 65536)
                if chunk:
                    run.messages.extend(chunk)
                    del run.messages[:-KEPT_MESSAGES]
                    continue
                # The run closed its end: it is ending.
                selector.unregister(pipe)
                pipe.close()
                del running[pipe]
                run.process.wait()
                messages = run.messages.decode("utf-8", errors="replace")
                if run.process.returncode != 0 or _found_no_room(messages):
                    return subprocess.CompletedProcess(run.argv, run.process.returncode, None, messages)
        return None
    finally:
        for pipe, run in running.items():
            run.process.kill()
            run.process.wait()
            pipe.close()
        selector.close()


def _render(plan_: Plan):
    """Runs the plan's ffmpeg runs: the first that fails, or None."""
    if not plan_.pieces:
        return _run_all([plan_.argv], plan_.folder, 1)
    # Longest first, so that no long piece starts last.
    order = sorted(range(len(plan_.pieces)), key=lambda i: -plan_.piece_frames[i])
    return (_run_all([plan_.pieces[i] for i in order], plan_.folder, _slots(len(plan_.pieces)),
                     beside=[plan_.sound])
            or _run_all([plan_.join], plan_.folder, 1))


def _found_no_room(messages: str) -> bool:
    """Whether an ffmpeg run's messages say its disk was full: then its
    output is cut, whatever its exit status (ffmpeg can end with 0 when only
    the end of its file could not be written)."""
    return os.strerror(errno.ENOSPC) in messages


def _written_folder(plan_: Plan, argv: list) -> Path:
    """The folder that the run `argv` of `plan_` writes its output into; for
    the plan's own folder, which goes when the build ends, the folder that
    holds it."""
    folder = (plan_.folder / argv[-1]).parent
    return plan_.folder.parent if folder == plan_.folder else folder


def encode(plan_: Plan, part: Path, final: Path, key: str) -> int:
    """Runs ffmpeg into this run's own `part`; only a part that reads back
    as a whole video is renamed to the reel."""
    failure = _render(plan_)
    if failure is not None:
        lines = [line.strip() for line in failure.stderr.splitlines() if line.strip()]
        if _found_no_room(failure.stderr):
            reason = cut.no_room(_written_folder(plan_, failure.args))
        elif lines:
            reason = lines[-1]
        elif failure.returncode < 0:
            reason = f"ffmpeg was stopped by signal {-failure.returncode}"
        else:
            reason = f"ffmpeg exited with code {failure.returncode}"
        print(f"{key} FAILED: {reason}", flush=True)
        return 1
    try:
        written = cut.Source(part)
    except OSError as error:
        print(f"{key} FAILED: the encoded reel can't be read back ({error})", flush=True)
        return 1
    if not written.has_video:
        print(f"{key} FAILED: the encoded reel has no picture", flush=True)
        return 1
    with open(part, "rb") as handle:
        os.fsync(handle.fileno())
    os.chmod(part, 0o644)
    os.replace(part, final)
    _fsync_folder(final.parent)
    print(f"{key} rendered: {final.name}", flush=True)
    return 0


def build(job: Path, out_dir: Path, stem: str, clip_id: str, key: str, entry: dict) -> int:
    """One reel, built by one run at a time: the reel's lock is held for the
    whole build, and the workspace's render lock (shared) while ffmpeg runs,
    so that builds never wait on each other while a still renderer that
    wants it alone is kept out."""
    out_dir.mkdir(parents=True, exist_ok=True)
    with cut.flocked(out_dir / f".{key}.lock", shared=False, wait=False, remove=True) as held:
        if not held:
            print(f"{key} FAILED: already being built", flush=True)
            return 1
        _remove_stale_parts(out_dir, key)
        source = cut.Source(job / "src.mp4")
        final = out_dir / f"{key}.mp4"
        handle, name = tempfile.mkstemp(prefix=f".{key}.", suffix=".mp4.part", dir=out_dir)
        os.close(handle)
        part = Path(name)
        try:
            with tempfile.TemporaryDirectory(prefix="kv-build-") as folder:
                try:
                    plan_ = plan(job, part, stem, clip_id, entry, source, Path(folder))
                except cut.Rejected as rejection:
                    print(f"REJECTED {rejection.what}: {rejection.reason}", flush=True)
                    return 3
                except OSError as error:
                    # Planning writes into the build's own folder alone, and a
                    # file that finds no room as it is closed names none.
                    if error.errno != errno.ENOSPC:
                        raise
                    print(f"{key} FAILED: {cut.no_room(Path(folder).parent)}", flush=True)
                    return 1
                print(f"{key} encoding {plan_.duration:.2f} s", flush=True)
                with cut.flocked(look.WORKSPACE / RENDER_LOCK, shared=True, wait=True):
                    return encode(plan_, part, final, key)
        finally:
            part.unlink(missing_ok=True)


def main(argv) -> int:
    cut.stop_on_signals()
    key = "build.py"
    out_dir = None
    try:
        if len(argv) != 3:
            raise cut.Refused("usage: build.py jobs/<stem> output/<stem>/ <clip id>")
        stem = cut.allowed_stem()
        job = cut.folder_of(argv[0], "jobs", stem)
        out_dir = cut.folder_of(argv[1], "output", stem)
        if not cut.is_clip_id(argv[2]):
            raise cut.Refused(f"{argv[2]!r} is not a clip id")
        clip_id = argv[2].upper()
        found = cut.spec_entry(cut.read_json(job / "spec.json"), clip_id)
        if found is None:
            raise cut.Refused(f"spec.json has no entry for clip {clip_id}")
        key, entry = found
        return build(job, out_dir, stem, clip_id, key, entry)
    except cut.Refused as refusal:
        print(f"REFUSED: {refusal}", flush=True)
        return 2
    except (cut.Stopped, Exception) as error:  # noqa: BLE001 - every failure ends as the job's one line
        print(f"{key} FAILED: {cut.failure_reason(error, out_dir)}", flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
