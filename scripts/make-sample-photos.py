#!/usr/bin/python3
"""Draws the two sample photos that look stills are rendered on.

    scripts/make-sample-photos.py [folder]

Writes sample-man.jpg and sample-woman.jpg (1080 × 1920, JPEG) into the
resource bundle's looks folder, or into the given folder. Two stylised
people at a desk-height video call, lit from one side, in front of a room
softened as a camera would: enough colour, edges and depth for a look's
framing, blur, dim and text to read as they would over a real call. The
drawing is fixed, so running the script again gives the same pictures.
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 1080, 1920
HERE = Path(__file__).resolve().parent
DEFAULT_FOLDER = HERE.parent / "Sources" / "KestovaApp" / "Resources" / "Kestova_KestovaApp.bundle" / "looks"


def vertical_gradient(size, top, bottom):
    width, height = size
    column = Image.new("RGB", (1, height))
    for y in range(height):
        t = y / max(1, height - 1)
        column.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return column.resize(size)


def room(palette):
    """The wall, a window of daylight, a shelf with books and a plant, all
    out of focus."""
    scene = vertical_gradient((WIDTH, HEIGHT), palette["wall_top"], palette["wall_bottom"])
    draw = ImageDraw.Draw(scene)
    wx = palette["window_x"]
    draw.rectangle((wx, 220, wx + 380, 900), fill=palette["window"])
    draw.rectangle((wx + 182, 220, wx + 198, 900), fill=palette["frame"])
    draw.rectangle((wx, 552, wx + 380, 568), fill=palette["frame"])
    sx = WIDTH - 120 - wx // 2 if wx < WIDTH // 2 else 60
    draw.rectangle((sx, 760, sx + 420, 784), fill=palette["shelf"])
    x = sx + 20
    for width, height, colour in palette["books"]:
        draw.rectangle((x, 760 - height, x + width, 760), fill=colour)
        x += width + 6
    draw.ellipse((sx + 300, 610, sx + 400, 700), fill=palette["pot"])
    for dx, dy in ((-60, -150), (0, -190), (60, -140), (-20, -110), (40, -100)):
        draw.ellipse((sx + 350 + dx - 45, 650 + dy - 70, sx + 350 + dx + 45, 650 + dy + 70), fill=palette["leaf"])
    draw.rectangle((0, 1500, WIDTH, HEIGHT), fill=palette["desk"])
    return scene.filter(ImageFilter.GaussianBlur(18))


def light(image, from_left):
    """Soft daylight from one side: the far side a little darker."""
    width, height = image.size
    ramp = Image.new("L", (width, 1))
    for x in range(width):
        t = x / (width - 1)
        ramp.putpixel((x, 0), round(70 * (t if from_left else 1 - t)))
    shade = Image.new("RGB", image.size, (0, 0, 0))
    return Image.composite(shade, image, ramp.resize(image.size))


def person(scene, palette):
    """Shoulders, neck, head, hair and face of one speaker, centred a little
    above the middle, as a laptop camera frames a call."""
    layer = Image.new("RGBA", scene.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    cx = WIDTH // 2
    head_top, head_bottom = 560, 1080
    head_half = 195

    if palette["long_hair"]:
        draw.rounded_rectangle((cx - 265, head_top + 40, cx + 265, 1420), radius=200, fill=palette["hair"])
    draw.rounded_rectangle((cx - 430, 1260, cx + 430, HEIGHT + 200), radius=260, fill=palette["shirt"])
    draw.polygon([(cx - 120, 1250), (cx, 1420), (cx + 120, 1250)], fill=palette["collar"])
    draw.rectangle((cx - 85, 1000, cx + 85, 1300), fill=palette["skin_shadow"])
    draw.ellipse((cx - head_half, head_top, cx + head_half, head_bottom), fill=palette["skin"])
    draw.ellipse((cx - head_half - 28, 800, cx - head_half + 22, 900), fill=palette["skin_shadow"])
    draw.ellipse((cx + head_half - 22, 800, cx + head_half + 28, 900), fill=palette["skin_shadow"])

    if palette["long_hair"]:
        draw.chord((cx - head_half - 30, head_top - 40, cx + head_half + 30, head_top + 360), 180, 360,
                   fill=palette["hair"])
        draw.pieslice((cx - head_half - 10, head_top - 20, cx + 40, head_top + 300), 180, 300, fill=palette["hair"])
    else:
        draw.chord((cx - head_half - 10, head_top - 30, cx + head_half + 10, head_top + 260), 180, 360,
                   fill=palette["hair"])
        draw.rectangle((cx - head_half - 10, head_top + 100, cx - head_half + 20, head_top + 230),
                       fill=palette["hair"])
        draw.rectangle((cx + head_half - 20, head_top + 100, cx + head_half + 10, head_top + 230),
                       fill=palette["hair"])

    for side in (-1, 1):
        ex = cx + side * 75
        draw.ellipse((ex - 30, 805, ex + 30, 835), fill=(250, 248, 244))
        draw.ellipse((ex - 14, 806, ex + 14, 834), fill=palette["eyes"])
        draw.rounded_rectangle((ex - 42, 768, ex + 42, 780), radius=6, fill=palette["brows"])
    draw.polygon([(cx, 840), (cx - 22, 920), (cx + 18, 924)], fill=palette["skin_shadow"])
    draw.chord((cx - 70, 930, cx + 70, 1000), 0, 180, fill=palette["lips"])
    if palette["beard"]:
        draw.chord((cx - 170, 860, cx + 170, 1085), 20, 160, fill=palette["hair"])
        draw.chord((cx - 62, 935, cx + 62, 995), 0, 180, fill=palette["lips"])

    scene.paste(light(layer.convert("RGB"), palette["light_from_left"]), (0, 0), layer)
    return scene


MAN = {
    "wall_top": (92, 104, 118), "wall_bottom": (58, 66, 78), "window": (214, 226, 236), "frame": (236, 238, 240),
    "window_x": 90, "shelf": (120, 86, 58), "pot": (176, 96, 66), "leaf": (74, 122, 84),
    "books": [(44, 150, (168, 64, 52)), (36, 130, (42, 84, 128)), (52, 170, (210, 170, 80)), (30, 120, (60, 60, 64)),
              (48, 160, (96, 128, 96))],
    "desk": (84, 70, 58),
    "skin": (214, 168, 132), "skin_shadow": (184, 136, 104), "hair": (46, 36, 30), "eyes": (58, 44, 34),
    "brows": (46, 36, 30), "lips": (164, 96, 86), "shirt": (52, 92, 150), "collar": (228, 232, 238),
    "long_hair": False, "beard": True, "light_from_left": True,
}

WOMAN = {
    "wall_top": (178, 150, 128), "wall_bottom": (128, 100, 84), "window": (246, 236, 214), "frame": (250, 246, 238),
    "window_x": 610, "shelf": (88, 64, 50), "pot": (226, 218, 204), "leaf": (96, 146, 96),
    "books": [(40, 140, (46, 70, 96)), (56, 170, (200, 120, 96)), (34, 120, (230, 206, 150)),
              (46, 150, (120, 60, 70))],
    "desk": (60, 48, 42),
    "skin": (150, 104, 78), "skin_shadow": (122, 82, 60), "hair": (28, 20, 18), "eyes": (36, 26, 22),
    "brows": (30, 22, 20), "lips": (136, 70, 70), "shirt": (196, 86, 74), "collar": (120, 52, 46),
    "long_hair": True, "beard": False, "light_from_left": False,
}


def photo(palette):
    return person(room(palette), palette).filter(ImageFilter.GaussianBlur(1.2))


def main(argv):
    folder = Path(argv[1]) if len(argv) > 1 else DEFAULT_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    for name, palette in (("sample-man", MAN), ("sample-woman", WOMAN)):
        photo(palette).save(folder / f"{name}.jpg", format="JPEG", quality=88, optimize=True)
        print(folder / f"{name}.jpg")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
