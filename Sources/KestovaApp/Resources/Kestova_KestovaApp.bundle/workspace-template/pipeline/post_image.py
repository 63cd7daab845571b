"""The picture of one image post, or a sample of a template.

    python post_image.py --job <job folder> --post <id> --template <template>
                         --size <1080x1350|1080x1080> [--audio-only]
    python post_image.py --preview --template <template> --size <size>
                         --brand <brand.json> --out <sample.png>

Run in the workspace folder. Draws the post's texts in the template with the
brand's colours and font, writes jobs/<stem>/posts/<name>.png and records it
in the post's "image", "imageTemplate" and "imageSize" in posts.json.

Face templates take a frame of <job>/src.mp4 at the post's "faceTime" (the
middle of the video without one); with --audio-only they take the brand
photo named by settings.json "brandPhoto" instead.

With --preview it draws a fixed sample post in the template with the colours
and font of the given brand file, the face templates with a drawn speaker,
and writes the PNG to --out; it reads no job and no settings.json.

A reason meant for the user goes to standard error as one line starting
"ERROR: ", with exit status 1.
"""

import hashlib
import io
import json
import math
import os
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont, ImageOps

import atomic
from moments import PostsLock, UserError, read_json

TEMPLATES = ("face", "face_title", "li_card", "x_card", "face_x", "face_li", "quote", "list")
FACE_TEMPLATES = ("face", "face_title", "face_x", "face_li")
SIZES = {"1080x1350": (1080, 1350), "1080x1080": (1080, 1080)}

DEFAULT_PRIMARY = (0x1A, 0x1C, 0x21)
DEFAULT_ACCENT = (0x1D, 0x5B, 0xFB)
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
PAPER = (0xF4, 0xF2, 0xEE)
CARD = (0xFF, 0xFF, 0xFF)
INK = (0x14, 0x16, 0x1A)
MUTED = (0x5E, 0x63, 0x6E)


# Brand

@dataclass
class Brand:
    primary: tuple = DEFAULT_PRIMARY
    accent: tuple = DEFAULT_ACCENT
    regular: str = str(DEJAVU / "DejaVuSans.ttf")
    bold: str = str(DEJAVU / "DejaVuSans-Bold.ttf")

    def font(self, size: int, bold: bool = False) -> ImageFont.FreeTypeFont:
        return ImageFont.truetype(self.bold if bold else self.regular, size)


def colour(value, fallback: tuple) -> tuple:
    """#RRGGBB or #RGB, else the fallback."""
    if not isinstance(value, str):
        return fallback
    text = value.strip()
    if re.fullmatch(r"#[0-9A-Fa-f]{6}", text):
        return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
    if re.fullmatch(r"#[0-9A-Fa-f]{3}", text):
        return tuple(int(c * 2, 16) for c in text[1:])
    return fallback


def font_file(family: str, bold: bool):
    """The file fontconfig matches for the family, when it loads."""
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", "--", f"{family}:weight={'bold' if bold else 'regular'}"],
                               capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return None
    path = found.stdout.strip()
    if found.returncode != 0 or not path or not Path(path).is_file():
        return None
    try:
        ImageFont.truetype(path, 12)
    except OSError:
        return None
    return path


def load_brand(workspace: Path) -> Brand:
    return load_brand_file(workspace / "brand.json")


def load_brand_file(path: Path) -> Brand:
    data = read_json(path)
    data = data if isinstance(data, dict) else {}
    brand = Brand(primary=colour(data.get("primary"), DEFAULT_PRIMARY),
                  accent=colour(data.get("accent"), DEFAULT_ACCENT))
    family = data.get("font")
    if isinstance(family, str) and family.strip():
        brand.regular = font_file(family.strip(), False) or brand.regular
        brand.bold = font_file(family.strip(), True) or brand.bold
    return brand


def on(background: tuple) -> tuple:
    """Text colour that reads on the background."""
    r, g, b = background[:3]
    return INK if (0.299 * r + 0.587 * g + 0.114 * b) > 150 else (0xFF, 0xFF, 0xFF)


# Text

def text_of(post: dict, key: str) -> str:
    value = post.get(key)
    return value.strip() if isinstance(value, str) else ""


def wrap(draw: ImageDraw.ImageDraw, text: str, font, width: int) -> list:
    """Lines no wider than `width` pixels; a word too long is broken."""
    lines = []
    for paragraph in text.split("\n"):
        line = ""
        for word in paragraph.split():
            candidate = f"{line} {word}" if line else word
            if draw.textlength(candidate, font=font) <= width:
                line = candidate
                continue
            if line:
                lines.append(line)
            line = ""
            while draw.textlength(word, font=font) > width and len(word) > 1:
                cut = len(word) - 1
                while cut > 1 and draw.textlength(word[:cut], font=font) > width:
                    cut -= 1
                lines.append(word[:cut])
                word = word[cut:]
            line = word
        lines.append(line)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def fit(draw, text: str, brand: Brand, box: tuple, largest: int, smallest: int, bold: bool,
        spacing: float = 1.25):
    """The largest font size (down to `smallest`) whose wrapped text fits the
    box (width, height); at the smallest size the last line that fits ends
    in "…". Gives (font, lines, line height)."""
    width, height = box
    size = largest
    while True:
        font = brand.font(size, bold)
        lines = wrap(draw, text, font, width)
        step = int(size * spacing)
        if len(lines) * step <= height or size <= smallest:
            break
        size = max(smallest, int(size * 0.9))
    room = max(1, height // step)
    if len(lines) > room:
        lines = lines[:room]
        last = lines[-1]
        while last and draw.textlength(last + "…", font=font) > width:
            last = last[:-1]
        lines[-1] = last.rstrip() + "…"
    return font, lines, step


def draw_block(draw, origin: tuple, block, fill) -> int:
    """Draws fitted lines from the top-left origin; the y below them."""
    font, lines, step = block
    x, y = origin
    for line in lines:
        draw.text((x, y), line, font=font, fill=fill)
        y += step
    return y


def text_block(draw, text: str, brand, box, largest, smallest, bold, fill, origin) -> int:
    if not text:
        return origin[1]
    return draw_block(draw, origin, fit(draw, text, brand, box, largest, smallest, bold), fill)


# Pictures

def cover(image: Image.Image, size: tuple) -> Image.Image:
    return ImageOps.fit(image.convert("RGB"), size, method=Image.LANCZOS, centering=(0.5, 0.4))


def circle(image: Image.Image, diameter: int) -> tuple:
    face = cover(image, (diameter, diameter))
    mask = Image.new("L", (diameter, diameter), 0)
    ImageDraw.Draw(mask).ellipse((0, 0, diameter - 1, diameter - 1), fill=255)
    return face, mask


def shade(canvas: Image.Image, top: int):
    """A dark gradient from `top` to the bottom edge, for text over a photo."""
    width, height = canvas.size
    span = max(1, height - top)
    gradient = Image.new("L", (1, span))
    for y in range(span):
        gradient.putpixel((0, y), int(230 * min(1.0, (y / span) * 1.4)))
    overlay = Image.new("RGB", (width, span), (0, 0, 0))
    canvas.paste(overlay, (0, top), gradient.resize((width, span)))


def short_text(post: dict) -> str:
    return text_of(post, "xVariant") or "\n\n".join(p for p in (text_of(post, "hook"), text_of(post, "body")) if p)


def draw_face(canvas, draw, post, brand, face):
    width, height = canvas.size
    canvas.paste(cover(face, canvas.size), (0, 0))
    shade(canvas, height // 3)
    margin = 80
    draw.rectangle((margin, height - 520, margin + 140, height - 508), fill=brand.accent)
    hook = text_of(post, "hook") or text_of(post, "body")
    font, lines, step = fit(draw, hook, brand, (width - 2 * margin, 360), 86, 40, True)
    draw_block(draw, (margin, height - 470 + max(0, 360 - len(lines) * step)), (font, lines, step), (255, 255, 255))


def draw_face_title(canvas, draw, post, brand, face):
    width, height = canvas.size
    photo = int(height * 0.58)
    canvas.paste(cover(face, (width, photo)), (0, 0))
    draw.rectangle((0, photo, width, height), fill=brand.primary)
    draw.rectangle((0, photo, width, photo + 14), fill=brand.accent)
    margin = 80
    y = text_block(draw, text_of(post, "hook"), brand, (width - 2 * margin, height - photo - 200), 80, 36, True,
                   on(brand.primary), (margin, photo + 70))
    text_block(draw, text_of(post, "cta"), brand, (width - 2 * margin, height - y - 60), 38, 26, False,
               brand.accent if on(brand.primary) == INK else (0xD8, 0xDC, 0xE4), (margin, y + 20))


def draw_card(canvas, draw, post, brand, face, short: bool):
    """A social card: li_card and x_card, with a face avatar for face_li and face_x."""
    width, height = canvas.size
    draw.rectangle((0, 0, width, height), fill=PAPER if not short else brand.primary)
    margin = 70
    card = (margin, margin, width - margin, height - margin)
    draw.rounded_rectangle(card, radius=36, fill=CARD)
    inner = margin + 70
    y = margin + 70
    if face is not None:
        avatar, mask = circle(face, 150)
        canvas.paste(avatar, (inner, y), mask)
        draw.ellipse((inner - 4, y - 4, inner + 154, y + 154), outline=brand.accent, width=6)
        y += 200
    else:
        draw.rectangle((inner, y, inner + 120, y + 14), fill=brand.accent)
        y += 60
    box_width = width - 2 * inner
    bottom = height - margin - 90
    if short:
        text_block(draw, short_text(post), brand, (box_width, bottom - y), 72, 30, False, INK, (inner, y))
        return
    hook = text_of(post, "hook")
    body = text_of(post, "body")
    cta = text_of(post, "cta")
    hook_room = (bottom - y) * (0.4 if body else 1.0)
    y = text_block(draw, hook, brand, (box_width, int(hook_room)), 68, 34, True, INK, (inner, y))
    if body:
        y += 30
        cta_room = 110 if cta else 0
        y = text_block(draw, body, brand, (box_width, bottom - y - cta_room), 42, 24, False, MUTED, (inner, y))
    if cta:
        text_block(draw, cta, brand, (box_width, max(50, bottom - y)), 38, 24, True, brand.accent, (inner, y + 30))


def draw_quote(canvas, draw, post, brand, face):
    width, height = canvas.size
    draw.rectangle((0, 0, width, height), fill=brand.primary)
    ink = on(brand.primary)
    margin = 100
    draw.text((margin - 10, 40), "“", font=brand.font(320, True), fill=brand.accent)
    quote = text_of(post, "hook") or text_of(post, "body")
    y = text_block(draw, quote, brand, (width - 2 * margin, height - 560), 84, 36, True, ink, (margin, 330))
    draw.rectangle((margin, y + 50, margin + 120, y + 60), fill=brand.accent)
    text_block(draw, text_of(post, "cta"), brand, (width - 2 * margin, max(60, height - y - 160)), 38, 24, False,
               ink, (margin, y + 100))


def list_items(body: str) -> list:
    """The body's items: its lines, else its sentences, without leading
    numbers or bullets."""
    lines = [line.strip() for line in body.split("\n") if line.strip()]
    if len(lines) < 2:
        lines = [s.strip() for s in re.split(r"(?<=[.!?])\s+", body) if s.strip()]
    return [re.sub(r"^(\d+[.)]|[-•*])\s*", "", line) for line in lines][:7]


def draw_list(canvas, draw, post, brand, face):
    width, height = canvas.size
    draw.rectangle((0, 0, width, height), fill=PAPER)
    draw.rectangle((0, 0, width, 18), fill=brand.accent)
    margin = 90
    y = text_block(draw, text_of(post, "hook"), brand, (width - 2 * margin, 300), 76, 36, True, brand.primary,
                   (margin, 110))
    items = list_items(text_of(post, "body"))
    if not items:
        return
    y += 50
    # One size for every item: the largest at which all of them fit.
    text_width = width - 2 * margin - 100
    gap = 30
    for size in range(44, 23, -2):
        font = brand.font(size)
        step = int(size * 1.25)
        wrapped = [wrap(draw, item, font, text_width) for item in items]
        needed = sum(max(64, len(lines) * step) + gap for lines in wrapped)
        if y + needed <= height - 60:
            break
    badge = brand.font(36, True)
    for n, lines in enumerate(wrapped, start=1):
        if y + 64 > height - 40:
            break
        draw.ellipse((margin, y, margin + 64, y + 64), fill=brand.accent)
        number = str(n)
        draw.text((margin + 32 - draw.textlength(number, font=badge) / 2, y + 10), number, font=badge,
                  fill=(255, 255, 255))
        draw_block(draw, (margin + 100, y + 6), (font, lines, step), INK)
        y += max(64, len(lines) * step) + gap


def render(post: dict, template: str, size: tuple, brand: Brand, face=None) -> Image.Image:
    """The picture of `post` in `template`; `face` is an image for face
    templates (required there)."""
    if template in FACE_TEMPLATES and face is None:
        raise UserError("This template needs a face picture.")
    canvas = Image.new("RGB", size, brand.primary)
    draw = ImageDraw.Draw(canvas)
    if template == "face":
        draw_face(canvas, draw, post, brand, face)
    elif template == "face_title":
        draw_face_title(canvas, draw, post, brand, face)
    elif template in ("li_card", "face_li"):
        draw_card(canvas, draw, post, brand, face if template == "face_li" else None, short=False)
    elif template in ("x_card", "face_x"):
        draw_card(canvas, draw, post, brand, face if template == "face_x" else None, short=True)
    elif template == "quote":
        draw_quote(canvas, draw, post, brand, face)
    elif template == "list":
        draw_list(canvas, draw, post, brand, face)
    else:
        raise UserError(f"There is no image template named {template}.")
    return canvas


# Face sources

def video_seconds(video: Path):
    probe = subprocess.run(["ffmpeg", "-hide_banner", "-i", str(video)], capture_output=True, text=True, timeout=60)
    found = re.search(r"Duration: (\d+):(\d+):(\d+(?:\.\d+)?)", probe.stderr)
    if not found:
        return None
    h, m, s = found.groups()
    return int(h) * 3600 + int(m) * 60 + float(s)


def frame_at(video: Path, seconds: float):
    result = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-ss", f"{seconds:.3f}", "-i", str(video),
                             "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"],
                            capture_output=True, timeout=120)
    if result.returncode != 0 or not result.stdout:
        return None
    try:
        image = Image.open(io.BytesIO(result.stdout))
        image.load()
        return image
    except OSError:
        return None


def video_face(job: Path, post: dict) -> Image.Image:
    video = (job / "src.mp4").resolve()
    if not video.is_file():
        raise UserError("The recording's video is missing, so face templates can't be used.")
    moment = post.get("faceTime")
    if isinstance(moment, (int, float)) and not isinstance(moment, bool) and math.isfinite(moment) and moment >= 0:
        image = frame_at(video, float(moment))
        if image is not None:
            return image
    length = video_seconds(video)
    image = frame_at(video, length / 2 if length else 0.0)
    if image is None:
        raise UserError("Couldn't take a frame from the recording's video.")
    return image


def photo_face(workspace: Path) -> Image.Image:
    settings = read_json(workspace / "settings.json")
    name = settings.get("brandPhoto") if isinstance(settings, dict) else None
    if not isinstance(name, str) or not name.strip():
        raise UserError("This recording has no video. Add a brand photo in Settings to use face templates.")
    path = Path(name.strip()).expanduser()
    path = path if path.is_absolute() else workspace / path
    try:
        image = Image.open(path)
        image.load()
        return image
    except Exception:  # any file Pillow refuses, also a decompression bomb
        raise UserError("The brand photo can't be opened. Choose another one in Settings.") from None


# Files

def picture_name(post_id: str, template: str) -> str:
    """One safe file name for the post's picture."""
    safe = re.sub(r"[^A-Za-z0-9_-]", "", post_id)[:64]
    if safe != post_id:
        safe += "-" + hashlib.sha256(post_id.encode("utf-8")).hexdigest()[:8]
    return f"{safe}-{template}.png"


def read_posts(job: Path) -> dict:
    """posts.json when it reads as the application reads it."""
    data = read_json(job / "posts.json")
    if not (isinstance(data, dict) and isinstance(data.get("posts"), list)
            and isinstance(data.get("stem"), str) and isinstance(data.get("version"), int)
            and not isinstance(data.get("version"), bool)
            and all(isinstance(p, dict) and isinstance(p.get("id"), str) for p in data["posts"])):
        raise UserError("This recording's posts file can't be read.")
    return data


def find_post(data: dict, post_id: str) -> dict:
    for post in data["posts"]:
        if post["id"] == post_id:
            return post
    raise UserError("This post is no longer in the recording's posts.")


def save_png(image: Image.Image, target: Path):
    encoded = io.BytesIO()
    image.save(encoded, format="PNG", optimize=True)
    atomic.write_bytes(target, encoded.getvalue())


def make_picture(job: Path, post_id: str, template: str, size_name: str, audio_only: bool, workspace: Path):
    if template not in TEMPLATES:
        raise UserError(f"There is no image template named {template}.")
    if size_name not in SIZES:
        raise UserError(f"{size_name} is not a picture size this app makes.")
    if not job.is_dir():
        raise UserError("This recording's job folder is missing.")
    post = find_post(read_posts(job), post_id)
    face = None
    if template in FACE_TEMPLATES:
        face = photo_face(workspace) if audio_only else video_face(job, post)
    image = render(post, template, SIZES[size_name], load_brand(workspace), face)

    folder = job / "posts"
    folder.mkdir(exist_ok=True)
    name = picture_name(post_id, template)
    save_png(image, folder / name)

    with PostsLock(job):
        data = read_posts(job)
        current = find_post(data, post_id)
        current["image"] = name
        current["imageTemplate"] = template
        current["imageSize"] = size_name
        atomic.write_json(job / "posts.json", data)
    return name


# The sample post of --preview: one text for every template.
SAMPLE_POST = {
    "id": "sample", "type": "list",
    "hook": "Your calls are already content",
    "body": "Record the calls you already have.\nLet the best moments find themselves.\nPost one a day, every day.",
    "cta": "What did your last call teach you?",
    "xVariant": "Your calls are already content: stop writing posts from scratch.",
}


def drawn_speaker() -> Image.Image:
    """The stand-in face of samples: the live preview's speaker, a head
    and shoulders on a dark gradient, drawn at photo size."""
    width, height = 1080, 1350
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    top, bottom = (0x2B, 0x33, 0x40), (0x17, 0x1B, 0x22)
    for y in range(height):
        t = y / (height - 1)
        draw.line((0, y, width, y), fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    head = int(width * 0.3)
    body_top = int(height * 0.62)
    draw.rounded_rectangle((int(width * 0.19), body_top, int(width * 0.81), height + 300),
                           radius=int(width * 0.22), fill=(0x3A, 0x3F, 0x4A))
    draw.ellipse(((width - head) // 2, body_top - head + 40, (width + head) // 2, body_top + 40),
                 fill=(0xD9, 0xB3, 0x8C))
    return image


def make_sample(template: str, size_name: str, brand_file: Path, out: Path):
    if template not in TEMPLATES:
        raise UserError(f"There is no image template named {template}.")
    if size_name not in SIZES:
        raise UserError(f"{size_name} is not a picture size this app makes.")
    face = drawn_speaker() if template in FACE_TEMPLATES else None
    save_png(render(dict(SAMPLE_POST), template, SIZES[size_name], load_brand_file(brand_file), face), out)


def parse(argv: list) -> dict:
    """Each option takes the next argument as it stands, so a value may
    begin with "-"."""
    values = {"audio_only": False, "preview": False}
    flags = {"--audio-only": "audio_only", "--preview": "preview"}
    options = {"--job": "job", "--post": "post", "--template": "template", "--size": "size", "--brand": "brand",
               "--out": "out"}
    i = 1
    while i < len(argv):
        argument = argv[i]
        if argument in flags:
            values[flags[argument]] = True
            i += 1
        elif argument in options and i + 1 < len(argv):
            values[options[argument]] = argv[i + 1]
            i += 2
        else:
            raise UserError(f"The picture step was started with an unknown argument: {argument}")
    needed = ("template", "size", "brand", "out") if values["preview"] else ("job", "post", "template", "size")
    missing = [f"--{name}" for name in needed if name not in values]
    if missing:
        raise UserError(f"The picture step was started without {', '.join(missing)}.")
    return values


def main(argv) -> int:
    try:
        args = parse(argv)
        if args["preview"]:
            make_sample(args["template"], args["size"], Path(args["brand"]), Path(args["out"]))
        else:
            make_picture(Path(args["job"]), args["post"], args["template"], args["size"], args["audio_only"],
                         Path.cwd())
    except UserError as reason:
        print(f"ERROR: {reason}", file=sys.stderr)
        return 1
    except Exception as problem:  # never a traceback for the user
        print(f"ERROR: The picture could not be made ({problem.__class__.__name__}: {problem}).".replace("\n", " "),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
