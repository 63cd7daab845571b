"""Renders one approved clip of a recording into a vertical reel.

    build.py jobs/<stem> output/<stem>/ <clip id>

Run in the workspace with KV_ALLOWED_STEM=<stem>. Takes the render entry
(in the job's render list) whose key's clip id is the given id and writes output/<stem>/<key>.mp4:
1080×1920 at 30 fps, H.264 (high, CRF 20) and AAC-LC stereo at 48 kHz, from
one ffmpeg run over jobs/<stem>/src.mp4 (no intermediate encode), with the
captions, hook box, pinned title and decor of the clip's look burned in
through one ASS file.

The look (pipeline/look.py) decides framing, caption treatment, size,
position, word count, case and entrance, the hook box, the title's shape,
the decor and the motion; the reel style of editing.json decides the
emphasis colour, whether and where the title shows, and switches punch-ins,
background blur and the hook box (intro card) off.

Output markers and exits: "REFUSED: <reason>" (2) for a command line or job
this run may not touch; "REJECTED <segment n|cut>: <reason>" (3) for a cut
that breaks a rule; "<key> FAILED: <reason>" (1) when ffmpeg fails; 0 once
the reel is in place. A reel is written as <key>.mp4.part, synced, and only
then renamed, so a stopped build never leaves a half reel under its name.
"""

import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

import cut
import look

WIDTH, HEIGHT, FPS = 1080, 1920, 30
ACCENT = "#FFC83D"
FONT = "DejaVu Sans"
MONO_FONT = "DejaVu Sans Mono"
# Bundled fonts, when the workspace carries them, are handed to libass.
FONT_FOLDERS = (look.WORKSPACE / "pipeline" / "fonts", look.WORKSPACE / "fonts")
CAPTION_GAP = 0.5     # a pause this long ends a caption line
PUNCH_PERIOD = 4.0    # punch-ins alternate every this many seconds
PUSH_IN = 1.08        # a push-in ends this much closer
BLUR_SCALE = (270, 480)


@dataclass
class Plan:
    """One ffmpeg run: its argument vector, to be started in `folder`
    (which holds captions.ass and, with bundled fonts, a fonts link)."""

    argv: list
    folder: Path
    duration: float
    cut: list = field(default_factory=list)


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


def caption_events(lines, template, style, emph: str, accent: str) -> list:
    captions = template["captions"]
    treatment, entrance = captions["treatment"], captions["entrance"]
    uppercase = captions["uppercase"] or treatment == "bigtype"
    emphasised = {_word_key(w) for w in emph.split()} if isinstance(emph, str) else set()
    emphasised.discard("")
    emph_colour = ass_colour(accent)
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

HOOK_LOOKS = {
    # border style, text colour, fill colour
    "box": (3, BLACK, WHITE),
    "card": (3, BLACK, "#F2ECE2"),
    "overlay": (3, WHITE, BLACK),
    "band": (3, BLACK, "accent"),
    "split": (1, WHITE, BLACK),
    "quote": (1, WHITE, BLACK),
    "headline": (1, WHITE, BLACK),
    "bracket": (1, WHITE, BLACK),
}


def hook_event(template, hook_line: str, accent: str) -> list:
    hook = template["hook"]
    if hook["style"] == "none" or not hook_line or hook["duration"] <= 0:
        return []
    text = ass_text(hook_line.strip())
    if hook["style"] == "quote":
        text = f"\u201c{text}\u201d"
    elif hook["style"] == "bracket":
        text = f"[ {text} ]"
    elif hook["style"] == "headline":
        text = text.upper()
    if hook["tag"]:
        text = f"{{\\fs{max(28, hook['textSize'] // 2)}}}{ass_text(hook['tag']).upper()}\\N{{\\fs{hook['textSize']}}}" + text
    align = {"left": 4, "center": 5, "right": 6}[hook["align"]]
    x, y = round(hook["x"] * WIDTH), round(hook["y"] * HEIGHT)
    tags = f"\\an{align}\\pos({x},{y})"
    if hook["outline"]:
        tags += f"\\3c{ass_colour(accent)}"
    if hook["shadow"]:
        tags += "\\shad4"
    margin = round((1 - hook["width"]) * WIDTH / 2)
    return [f"Dialogue: 3,{ass_time(0)},{ass_time(hook['duration'])},Hook,,{margin},{margin},0,,{{{tags}}}{text}"]


def title_event(template, style, title: str, duration: float) -> list:
    pin = template["pin"]
    if not style["title"]["show"] or pin["style"] == "none" or not isinstance(title, str) or not title.strip():
        return []
    y = round(style["title"]["position"] * HEIGHT)
    text = ass_text(title.strip())
    if pin["style"] == "tag":
        text = text.upper()
    return [f"Dialogue: 2,{ass_time(0)},{ass_time(duration)},Title,,0,0,0,,{{\\an8\\pos({WIDTH // 2},{y})}}{text}"]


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
    colour = ass_colour(BLACK, 0.55) if soft else ass_colour(accent, 0.9 if decor != "frame" else 0.6)
    tags = f"\\an7\\pos(0,0)\\1c{colour}\\bord0\\shad0" + ("\\blur40" if soft else "")
    return [f"Dialogue: 0,{ass_time(0)},{end},Decor,,0,0,0,,{{{tags}\\p1}}{shape}{{\\p0}}" for shape in shapes[decor]]


def ass_document(template, style, entry, words, placed, duration: float) -> str:
    captions, hook, accent = template["captions"], template["hook"], style_accent(style)
    border, text, box, outline, shadow, factor = TREATMENTS[captions["treatment"]]
    caption_font = MONO_FONT if captions["treatment"] == "mono" else FONT
    caption_size = round(captions["size"] * factor)
    if captions["treatment"] == "karaoke":  # sung words take the emphasis colour
        primary, secondary = ass_colour(accent), ass_colour(text)
    else:
        primary = secondary = ass_colour(text)
    hook_border, hook_text, hook_fill = HOOK_LOOKS.get(hook["style"], HOOK_LOOKS["box"])
    pin_fill = {"pill": "#00000099", "strip": "accent", "tag": WHITE}.get(template["pin"]["style"], "#00000099")
    pin_text = BLACK if template["pin"]["style"] in ("strip", "tag") else WHITE
    styles = [
        f"Style: Caption,{caption_font},{caption_size},{primary},{secondary},{_colour(box, accent)},"
        f"&H80000000,-1,0,0,0,100,100,0,0,{border},{outline},{shadow},2,60,60,0,1",
        f"Style: Hook,{FONT},{hook['textSize']},{ass_colour(hook_text)},{ass_colour(hook_text)},"
        f"{_colour(hook_fill, accent, hook['fillOpacity'])},&H80000000,-1,0,0,0,100,100,0,0,{hook_border},"
        f"{max(8, hook['padding'] // 3) if hook_border == 3 else 4},0,5,60,60,0,1",
        f"Style: Title,{FONT},44,{ass_colour(pin_text)},{ass_colour(pin_text)},{_colour(pin_fill, accent)},"
        f"&H80000000,-1,0,0,0,100,100,0,0,3,12,0,8,80,80,0,1",
        f"Style: Decor,{FONT},40,{ass_colour(WHITE)},{ass_colour(WHITE)},{ass_colour(BLACK)},&H80000000,"
        f"0,0,0,0,100,100,0,0,1,0,0,7,0,0,0,1",
    ]
    lines = caption_lines(words, placed, captions["maxWords"])
    events = decor_events(template["decor"], duration, accent)
    events += title_event(template, style, entry.get("title"), duration)
    if style["introCard"]:
        events += hook_event(template, entry.get("hookLine") if isinstance(entry.get("hookLine"), str) else "", accent)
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

def framing_graph(framing: str, blur: bool) -> str:
    """[vc] (the cut at 30 fps) to [vf], 1080×1920."""
    fill = (f"[fill]scale={BLUR_SCALE[0]}:{BLUR_SCALE[1]}:force_original_aspect_ratio=increase,"
            f"crop={BLUR_SCALE[0]}:{BLUR_SCALE[1]},boxblur=12:2,scale={WIDTH}:{HEIGHT},setsar=1[bg];")
    if framing == "full":
        return f"[vc]crop=w=min(iw\\,ih*9/16):h=min(ih\\,iw*16/9),scale={WIDTH}:{HEIGHT},setsar=1[vf]"
    if framing == "splitTop":
        top = f"crop=w=min(iw\\,ih*9/8):h=min(ih\\,iw*8/9),scale={WIDTH}:{HEIGHT // 2},setsar=1"
        if blur:
            return f"[vc]split[fill][fg];{fill}[fg]{top}[top];[bg][top]overlay=0:0[vf]"
        return f"[vc]{top},pad={WIDTH}:{HEIGHT}:0:0:black[vf]"
    box = (WIDTH, HEIGHT) if framing == "letterbox" else (round(WIDTH * 0.86) // 2 * 2, round(HEIGHT * 0.86) // 2 * 2)
    fit = f"scale={box[0]}:{box[1]}:force_original_aspect_ratio=decrease,setsar=1"
    if blur:
        return f"[vc]split[fill][fg];{fill}[fg]{fit}[inner];[bg][inner]overlay=(W-w)/2:(H-h)/2[vf]"
    return f"[vc]{fit},pad={WIDTH}:{HEIGHT}:-1:-1:black[vf]"


def motion_filters(template, style, duration: float) -> list:
    motion = template["motion"]
    filters = []
    punch = motion["punchIns"] and style["punchIns"] and motion["punchStrength"] > 1.0
    if punch or motion["pushIn"]:
        zoom = "1"
        if motion["pushIn"]:
            frames = max(1, round(duration * FPS))
            zoom = f"(1+{PUSH_IN - 1:.3f}*on/{frames})"
        if punch:
            zoom += f"*if(mod(floor(on/{FPS}/{PUNCH_PERIOD})\\,2)\\,{motion['punchStrength']:.3f}\\,1)"
        filters.append(f"zoompan=z={zoom}:x=iw/2-iw/zoom/2:y=ih/2-ih/zoom/2:d=1:s={WIDTH}x{HEIGHT}:fps={FPS}")
    if motion["dim"] > 0:
        filters.append(f"lutyuv=y=val*{1 - motion['dim']:.3f}")
    return filters


def ass_filter(folder: Path) -> str:
    """The filter that burns `folder`/captions.ass in (run in `folder`), with
    the bundled fonts linked into `folder` when the workspace carries them."""
    fonts = next((f for f in FONT_FOLDERS if f.is_dir()), None)
    fonts_option = ""
    if fonts is not None:
        link = folder / "fonts"
        if not link.exists():
            link.symlink_to(fonts)
        fonts_option = ":fontsdir=fonts"
    return f"ass=captions.ass{fonts_option}"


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

    (folder / "captions.ass").write_text(
        ass_document(template, style, entry, cut.words(job), placed, duration), encoding="utf-8")

    src = str(job / "src.mp4")
    argv = [cut.ffmpeg(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y"]
    for start, end in parts:
        argv += ["-ss", f"{start:.3f}", "-t", f"{end - start:.3f}", "-i", src]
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
        graph.append(framing_graph(template["framing"], template["motion"]["blur"] and style["backgroundBlur"]))
    else:
        graph.append(f"color=c=0x111111:s={WIDTH}x{HEIGHT}:r={FPS}:d={duration:.3f}[vf]")
    finish = motion_filters(template, style, duration) + [ass_filter(folder), "format=yuv420p"]
    graph.append("[vf]" + ",".join(finish) + "[vout]")
    if source.has_audio:
        layout = "pan=stereo|c0=c0|c1=c0" if source.mono else "aformat=channel_layouts=stereo"
        graph.append(f"[acat]{layout},aresample=48000[aout]")
    else:
        graph.append(f"anullsrc=r=48000:cl=stereo,atrim=duration={duration:.3f}[aout]")
    argv += ["-filter_complex", ";".join(graph), "-map", "[vout]", "-map", "[aout]",
             "-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-crf", "20", "-preset", "medium",
             "-r", str(FPS), "-c:a", "aac", "-profile:a", "aac_low", "-b:a", "160k", "-ar", "48000", "-ac", "2",
             "-movflags", "+faststart", "-t", f"{duration:.3f}", "-f", "mp4", str(out_file)]
    return Plan(argv=argv, folder=folder, duration=duration, cut=parts)


# The run

def _fsync_folder(folder: Path) -> None:
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def encode(plan_: Plan, part: Path, final: Path, key: str) -> int:
    result = subprocess.run(plan_.argv, cwd=plan_.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, errors="replace")
    if result.returncode != 0:
        lines = [line.strip() for line in result.stderr.splitlines() if line.strip()]
        if lines:
            reason = lines[-1]
        elif result.returncode < 0:
            reason = f"ffmpeg was stopped by signal {-result.returncode}"
        else:
            reason = f"ffmpeg exited with code {result.returncode}"
        part.unlink(missing_ok=True)
        print(f"{key} FAILED: {reason}", flush=True)
        return 1
    with open(part, "rb") as written:
        os.fsync(written.fileno())
    os.replace(part, final)
    _fsync_folder(final.parent)
    print(f"{key} rendered: {final.name}", flush=True)
    return 0


def main(argv) -> int:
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
    except cut.Refused as refusal:
        print(f"REFUSED: {refusal}", flush=True)
        return 2

    try:
        source = cut.Source(job / "src.mp4")
    except OSError as error:
        print(f"{key} FAILED: {error}", flush=True)
        return 1
    out_dir.mkdir(parents=True, exist_ok=True)
    final = out_dir / f"{key}.mp4"
    part = out_dir / f"{key}.mp4.part"
    part.unlink(missing_ok=True)  # left by a build that was stopped
    with tempfile.TemporaryDirectory(prefix="kv-build-") as folder:
        try:
            plan_ = plan(job, part, stem, clip_id, entry, source, Path(folder))
        except cut.Rejected as rejection:
            print(f"REJECTED {rejection.what}: {rejection.reason}", flush=True)
            return 3
        print(f"{key} encoding {plan_.duration:.2f} s", flush=True)
        return encode(plan_, part, final, key)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
