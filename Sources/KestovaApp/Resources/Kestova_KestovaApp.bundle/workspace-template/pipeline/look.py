"""The looks of rendered reels, read by the same rules as the application.

A template by id (the built-ins in pipeline/templates, the user's copies in
templates/custom-<n>.json), the reel style kept in editing.json, and for one
clip of a recording the template it renders with and whether it opens cold.
Every reader is lenient the way the application's is: a value of the wrong
JSON type falls back to its default and every value is forced into its list
or range. Nothing here writes a file.
"""

import json
import math
import re
import unicodedata
from pathlib import Path

WORKSPACE = Path(__file__).resolve().parent.parent

BUILTIN_ORDER = (
    "boxed", "editorial", "cinematic", "magazine", "founder", "glass", "keynote", "documentary", "poster",
    "mono", "karaoke", "bigtype", "lowerthird", "splitcard", "minimal", "pop", "quote", "marker",
)
DEFAULT_POOL = ("boxed", "editorial", "cinematic")
FALLBACK_TEMPLATE = "boxed"

# Older look names and the template that replaced each.
LEGACY = {"ink": "boxed", "classic": "boxed", "beige": "editorial", "dim": "cinematic", "teal": "lowerthird"}

HOOK_STYLES = ("box", "card", "overlay", "band", "split", "quote", "headline", "bracket", "none")
ALIGNS = ("left", "center", "right")
PIN_STYLES = ("pill", "strip", "tag", "none")
TREATMENTS = ("box", "chip", "underline", "color", "karaoke", "bigtype", "marker", "plain", "bar", "sticker",
              "stroke", "glow", "pills", "mono")
ENTRANCES = ("none", "rise", "pop", "wordByWord", "fade", "typewriter")
FRAMINGS = ("full", "letterbox", "splitTop", "inset")
DECORS = ("none", "border", "sideBar", "gradient", "quoteMark", "topGradient", "corners", "frame")
CAPTION_ALIGNS = ("left", "center")

XY_RANGE = (0.05, 0.95)
WIDTH_RANGE = (0.3, 1.0)
OPACITY_RANGE = (0.0, 1.0)
DURATION_RANGE = (0.0, 5.0)
PUNCH_RANGE = (1.0, 1.35)
DIM_RANGE = (0.0, 0.8)
TAG_CHARACTERS = 40

STYLE_LOOKS = ("ink", "beige", "dim", "teal", "classic")
STYLE_POSITION_RANGE = (0.05, 0.92)

_CUSTOM_ID = re.compile(r"custom-[0-9]+", re.ASCII)
_INT64 = (-(2 ** 63), 2 ** 63 - 1)


# Strict JSON values: a boolean is never a number, a number in a text is no number.

def _is_number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _text(value, default):
    return value if isinstance(value, str) else default


def _boolean(value, default):
    return value if isinstance(value, bool) else default


def _number(value, default):
    if not _is_number(value):
        return default
    try:
        return float(value)
    except OverflowError:  # an integer literal of hundreds of digits
        return default


def _whole(value, default, truncate=True):
    """An integer, else (with `truncate`) a number cut toward zero; the
    default for anything else and for what no 64-bit integer holds."""
    if not _is_number(value):
        return default
    if isinstance(value, float):
        if not math.isfinite(value) or (not truncate and not value.is_integer()):
            return default
        value = math.trunc(value)
    return value if _INT64[0] <= value <= _INT64[1] else default


def _text_list(value):
    if isinstance(value, list) and all(isinstance(item, str) for item in value):
        return list(value)
    return None


def _object(value) -> dict:
    return value if isinstance(value, dict) else {}


def _into(value, bounds):
    return min(max(value, bounds[0]), bounds[1])


def _one_of(value, allowed, default):
    return value if value in allowed else default


def _no_constants(name):
    raise ValueError(f"not JSON: {name}")


def read_json(path: Path):
    """The parsed file, or None when it is missing or not JSON."""
    try:
        return json.loads(Path(path).read_bytes().decode("utf-8"), parse_constant=_no_constants)
    except (OSError, ValueError):
        return None


# User-perceived characters, near enough to the Unicode rules for the tags
# of a look: marks, joiners, variation selectors, skin tones and flags stay
# with the character they belong to.

def _extends(char: str) -> bool:
    code = ord(char)
    return (unicodedata.category(char) in ("Mn", "Me", "Mc") or code == 0x200D or 0xFE00 <= code <= 0xFE0F
            or 0x1F3FB <= code <= 0x1F3FF or 0xE0020 <= code <= 0xE007F or 0xE0100 <= code <= 0xE01EF)


def _pictographic(char: str) -> bool:
    code = ord(char)
    return unicodedata.category(char) == "So" or 0x1F000 <= code <= 0x1FAFF or 0x2600 <= code <= 0x27BF


def _regional(char: str) -> bool:
    return 0x1F1E6 <= ord(char) <= 0x1F1FF


def graphemes_left(text: str, limit: int) -> str:
    """The first `limit` user-perceived characters of `text`."""
    count, i, n = 0, 0, len(text)
    while i < n and count < limit:
        char = text[i]
        i += 1
        if char == "\r" and i < n and text[i] == "\n":
            i += 1
        elif unicodedata.category(char) != "Cc":
            if _regional(char) and i < n and _regional(text[i]):
                i += 1
            while i < n and (_extends(text[i]) or (text[i - 1] == "\u200d" and _pictographic(text[i]))):
                i += 1
        count += 1
    return text[:i]


# Templates

def decode_template(value):
    """A template as the application decodes it: every key on its own, then
    clamped. None when `value` is not a JSON object."""
    if not isinstance(value, dict):
        return None
    template_id = _text(value.get("id"), "boxed")
    fit = _object(value.get("fit"))
    content, scene = _text_list(fit.get("content")), _text_list(fit.get("scene"))
    hook, pin = _object(value.get("hook")), _object(value.get("pin"))
    captions, motion = _object(value.get("captions")), _object(value.get("motion"))
    template = {
        "id": template_id,
        "name": _text(value.get("name"), template_id),
        "description": _text(value.get("description"), ""),
        "builtin": _boolean(value.get("builtin"), False),
        # Both lists or neither: a half-filled fit is no fit.
        "fit": {"content": content, "scene": scene} if content is not None and scene is not None
        else {"content": [], "scene": []},
        "hook": {
            "style": _text(hook.get("style"), "box"),
            "x": _number(hook.get("x"), 0.5),
            "y": _number(hook.get("y"), 0.31),
            "width": _number(hook.get("width"), 0.82),
            "align": _text(hook.get("align"), "center"),
            "radius": _whole(hook.get("radius"), 16),
            "padding": _whole(hook.get("padding"), 52),
            "textSize": _whole(hook.get("textSize"), 88),
            "fillOpacity": _number(hook.get("fillOpacity"), 1.0),
            "outline": _boolean(hook.get("outline"), False),
            "shadow": _boolean(hook.get("shadow"), True),
            "duration": _number(hook.get("duration"), 2.3),
            "tag": _text(hook.get("tag"), ""),
        },
        "pin": {"style": _text(pin.get("style"), "pill"), "y": _number(pin.get("y"), 0.12)},
        "captions": {
            "treatment": _text(captions.get("treatment"), "box"),
            "size": _whole(captions.get("size"), 64),
            "maxWords": _whole(captions.get("maxWords"), 3),
            "y": _number(captions.get("y"), 0.8),
            "uppercase": _boolean(captions.get("uppercase"), False),
            "entrance": _text(captions.get("entrance"), "pop"),
            "align": _text(captions.get("align"), "center"),
        },
        "framing": _text(value.get("framing"), "full"),
        "decor": _text(value.get("decor"), "none"),
        "motion": {
            "punchIns": _boolean(motion.get("punchIns"), True),
            "punchStrength": _number(motion.get("punchStrength"), 1.16),
            "pushIn": _boolean(motion.get("pushIn"), False),
            "dim": _number(motion.get("dim"), 0.0),
            "blur": _boolean(motion.get("blur"), True),
        },
    }
    return clamp_template(template)


def clamp_template(template: dict) -> dict:
    hook, pin, captions, motion = template["hook"], template["pin"], template["captions"], template["motion"]
    hook["style"] = _one_of(hook["style"], HOOK_STYLES, "box")
    hook["align"] = _one_of(hook["align"], ALIGNS, "center")
    hook["x"] = _into(hook["x"], XY_RANGE)
    hook["y"] = _into(hook["y"], XY_RANGE)
    hook["width"] = _into(hook["width"], WIDTH_RANGE)
    hook["radius"] = _into(hook["radius"], (0, 60))
    hook["padding"] = _into(hook["padding"], (0, 90))
    hook["textSize"] = _into(hook["textSize"], (40, 140))
    hook["fillOpacity"] = _into(hook["fillOpacity"], OPACITY_RANGE)
    hook["duration"] = _into(hook["duration"], DURATION_RANGE)
    hook["tag"] = graphemes_left(hook["tag"], TAG_CHARACTERS)
    pin["style"] = _one_of(pin["style"], PIN_STYLES, "pill")
    pin["y"] = _into(pin["y"], XY_RANGE)
    captions["treatment"] = _one_of(captions["treatment"], TREATMENTS, "box")
    captions["entrance"] = _one_of(captions["entrance"], ENTRANCES, "pop")
    captions["size"] = _into(captions["size"], (36, 140))
    captions["maxWords"] = _into(captions["maxWords"], (1, 6))
    captions["y"] = _into(captions["y"], XY_RANGE)
    captions["align"] = _one_of(captions["align"], CAPTION_ALIGNS, "center")
    template["framing"] = _one_of(template["framing"], FRAMINGS, "full")
    template["decor"] = _one_of(template["decor"], DECORS, "none")
    motion["punchStrength"] = _into(motion["punchStrength"], PUNCH_RANGE)
    motion["dim"] = _into(motion["dim"], DIM_RANGE)
    return template


def template_path(template_id, workspace: Path = WORKSPACE):
    """The file of a built-in id or of custom-<digits>; None for any other
    id, so that no id from a job file can name a path of its choosing."""
    if not isinstance(template_id, str):
        return None
    if template_id in BUILTIN_ORDER:
        return Path(workspace) / "pipeline" / "templates" / f"{template_id}.json"
    if _CUSTOM_ID.fullmatch(template_id):
        return Path(workspace) / "templates" / f"{template_id}.json"
    return None


def load_template(template_id, workspace: Path = WORKSPACE):
    """The template of that id, decoded and clamped, with the id of its file;
    None for an unsafe or unknown id and for a file that is no template."""
    path = template_path(template_id, workspace)
    if path is None:
        return None
    template = decode_template(read_json(path))
    if template is None:
        return None
    template["id"] = template_id
    template["builtin"] = template_id in BUILTIN_ORDER
    return template


# The reel style of editing.json

def color_from_hex(text):
    """(red, green, blue) of a six-digit hexadecimal colour text, or None.
    Blanks and tabs at the ends and every "#" are dropped; a leading "+" is
    accepted, a "-" only before zeros."""
    if not isinstance(text, str):
        return None
    digits = text.strip(" \t").replace("#", "")
    if len(digits) != 6:
        return None
    sign = digits[0] if digits[0] in "+-" else ""
    digits = digits[len(sign):]
    if not digits or any(c not in "0123456789abcdefABCDEF" for c in digits):
        return None
    value = int(digits, 16)
    if sign == "-" and value:
        return None
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def decode_style(value):
    """The style keys of editing.json as the application reads them, clamped;
    "pool" only when it is a list of texts. None when not a JSON object."""
    if not isinstance(value, dict):
        return None
    title, captions = _object(value.get("title")), _object(value.get("captions"))
    style = {
        "preset": _text(value.get("preset"), "bold"),
        "title": {
            "show": _boolean(title.get("show"), True),
            "position": _into(_number(title.get("position"), 0.12), STYLE_POSITION_RANGE),
        },
        "captions": {
            "position": _into(_number(captions.get("position"), 0.8), STYLE_POSITION_RANGE),
            "size": _into(_whole(captions.get("size"), 64), (36, 110)),
            "maxWords": _into(_whole(captions.get("maxWords"), 3, truncate=False), (1, 6)),
            "emphasisColor": _text(captions.get("emphasisColor"), "accent"),
            "uppercase": _boolean(captions.get("uppercase"), False),
        },
        "punchIns": _boolean(value.get("punchIns"), True),
        "backgroundBlur": _boolean(value.get("backgroundBlur"), True),
        "introCard": _boolean(value.get("introCard"), True),
        "look": _one_of(_text(value.get("look"), "ink"), STYLE_LOOKS, "ink"),
        "coldOpen": _boolean(value.get("coldOpen"), True),
    }
    if color_from_hex(style["captions"]["emphasisColor"]) is None:
        style["captions"]["emphasisColor"] = "accent"
    pool = _text_list(value.get("pool"))
    if pool is not None:
        style["pool"] = pool
    return style


def read_editing(workspace: Path = WORKSPACE) -> dict:
    """editing.json as an object; {} when missing, damaged or not an object."""
    return _object(read_json(Path(workspace) / "editing.json"))


def editing_style(workspace: Path = WORKSPACE, editing=None) -> dict:
    return decode_style(read_editing(workspace) if editing is None else _object(editing))


def active_pool(workspace: Path = WORKSPACE, editing=None) -> list:
    """The pool that reels mix between, as the application's library finds
    it: older ids mapped, ids without a template dropped, else seeded from an
    older "look", else the default pool."""
    editing = read_editing(workspace) if editing is None else _object(editing)
    stored = _text_list(editing.get("pool"))
    known = {}

    def loads(template_id):
        if template_id not in known:
            known[template_id] = load_template(template_id, workspace) is not None
        return known[template_id]

    pool = [LEGACY.get(i, i) for i in stored or []]
    pool = [i for i in pool if loads(i)]
    look = editing.get("look")
    if not pool and stored is None and isinstance(look, str) and look in LEGACY:
        seed = LEGACY[look]
        pool = [seed] + [i for i in DEFAULT_POOL if i != seed]
    if not pool:
        pool = [i for i in DEFAULT_POOL if loads(i)]
    return pool


# One clip of a recording

def _job_file(workspace: Path, stem, name: str):
    """jobs/<stem>/<name>, or None when the stem is not one plain name."""
    if not isinstance(stem, str) or stem in ("", ".", "..") or "/" in stem or "\0" in stem:
        return None
    return Path(workspace) / "jobs" / stem / name


def _job_json(workspace: Path, stem, name: str):
    path = _job_file(workspace, stem, name)
    return None if path is None else read_json(path)


def _by_upper_id(mapping, clip_id: str):
    """The values of `mapping` whose key equals the clip id upper-cased, in
    file order (the last one is the one that counts)."""
    wanted = clip_id.upper()
    return [value for key, value in _object(mapping).items() if key.upper() == wanted]


def _shortlist_place(workspace: Path, stem, clip_id: str):
    clips = _object(_job_json(workspace, stem, "shortlist.json")).get("clips")
    if not isinstance(clips, list):
        return None
    for place, clip in enumerate(clips):
        if isinstance(clip, dict) and isinstance(clip.get("id"), str) and clip["id"].upper() == clip_id.upper():
            return place
    return None


def clip_template(stem: str, clip_id: str, entry=None, workspace: Path = WORKSPACE, editing=None) -> dict:
    """The template one clip renders with: the user's choice in templates.json,
    else the template its render entry names (older ids mapped), else a look of
    the active pool by the clip's place in the shortlist, else "boxed". An id
    without a template falls through to the next source."""
    entry = _object(entry)
    chosen = [v for v in _by_upper_id(_job_json(workspace, stem, "templates.json"), clip_id) if isinstance(v, str)]
    candidates = chosen[-1:]
    proposed = entry.get("template")
    if isinstance(proposed, str):
        candidates.append(LEGACY.get(proposed, proposed))
    place = _shortlist_place(workspace, stem, clip_id)
    if place is not None:
        pool = active_pool(workspace, editing)
        if pool:
            candidates.append(pool[place % len(pool)])
    candidates.append(FALLBACK_TEMPLATE)
    for template_id in candidates:
        template = load_template(template_id, workspace)
        if template is not None:
            return template
    # Not even the fallback's file: its defaults are the fallback look.
    return decode_template({"id": FALLBACK_TEMPLATE})


def hook_range(entry):
    """The entry's "hook" as (start, end) when it is two numbers with
    start < end, else None."""
    hook = _object(entry).get("hook")
    if isinstance(hook, list) and len(hook) == 2 and all(_is_number(b) for b in hook) and hook[0] < hook[1]:
        return float(hook[0]), float(hook[1])
    return None


def cold_open_default(editing) -> bool:
    """editing.json "coldOpen" when it is a JSON boolean, else on."""
    return _boolean(_object(editing).get("coldOpen"), True)


def cold_open(stem: str, clip_id: str, entry=None, workspace: Path = WORKSPACE, editing=None) -> bool:
    """Whether the clip's reel opens cold: never without a hook range; else
    the clip's switch in coldopen.json (ids compared upper-cased, booleans
    only), else the workspace default."""
    if hook_range(entry) is None:
        return False
    editing = read_editing(workspace) if editing is None else editing
    default = cold_open_default(editing)
    switches = [v for v in _by_upper_id(_job_json(workspace, stem, "coldopen.json"), clip_id) if isinstance(v, bool)]
    return switches[-1] if switches else default
