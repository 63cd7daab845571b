"""still.py: the stills of looks on the video style screen."""

import fcntl
import json
import os
from concurrent.futures import ThreadPoolExecutor

import pytest
from PIL import Image

from conftest import bundle_dir
from pipeline_job import pipeline_modules

BUILTINS = ("boxed", "editorial", "cinematic", "magazine", "founder", "glass", "keynote", "documentary", "poster",
            "mono", "karaoke", "bigtype", "lowerthird", "splitcard", "minimal", "pop", "quote", "marker")
PHOTOS = ("sample-man", "sample-woman")
WIDTH, HEIGHT = 540, 960


def photo(name):
    return bundle_dir() / "looks" / f"{name}.jpg"


def still_args(workspace, template, out, photo_name="sample-man", lock=None, size="540"):
    return ["preview", "--template", template, "--src", str(photo(photo_name)), "--out", str(out),
            "--brand", str(workspace / "brand.json"), "--lock", str(lock or workspace / ".render.lock"),
            "--size", size]


def render_all(run_script, workspace, jobs):
    """Runs still.py for every (template, photo, out) at once, four at a time,
    each with a lock file of its own (a shared one would answer busy)."""
    def one(job):
        template, photo_name, out = job
        lock = workspace / f".lock-{out.stem}"
        return run_script("still.py", still_args(workspace, template, out, photo_name, lock), cwd=workspace / "pipeline")
    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(one, jobs))


def write_custom(workspace, template_id, based_on, change):
    look = json.loads((workspace / "pipeline" / "templates" / f"{based_on}.json").read_text(encoding="utf-8"))
    change(look)
    (workspace / "templates" / f"{template_id}.json").write_text(json.dumps(look), encoding="utf-8")
    return look


def test_every_builtin_on_its_photo_is_a_540_wide_jpeg_of_its_own(workspace, run_script, tmp_path):
    jobs = [(t, PHOTOS[i % 2], tmp_path / f"{t}.jpg") for i, t in enumerate(BUILTINS)]
    jobs.append(("boxed", "sample-woman", tmp_path / "boxed-woman.jpg"))
    for (template, _, _), result in zip(jobs, render_all(run_script, workspace, jobs)):
        assert result.status == 0, (template, result.stderr)
    pictures = {}
    for template, photo_name, out in jobs:
        with Image.open(out) as image:
            assert image.format == "JPEG"
            assert image.size == (WIDTH, HEIGHT)
            pictures[out.stem] = image.convert("RGB").tobytes()
    names = sorted(pictures)
    same = [(a, b) for i, a in enumerate(names) for b in names[i + 1:] if pictures[a] == pictures[b]]
    assert not same, f"looks drawn alike: {same}"
    assert not list(tmp_path.glob(".*.tmp")), "no temporary file left beside the stills"


def colour_share(image, box, wanted, tolerance=40):
    """The share of the pixels in `box` within `tolerance` of `wanted`."""
    region = image.crop(box)
    pixels = list(region.getdata())
    near = [p for p in pixels if all(abs(c - w) <= tolerance for c, w in zip(p, wanted))]
    return len(near) / max(1, len(pixels))


@pytest.mark.parametrize("template, fill", [
    ("boxed", (255, 255, 255)),   # a white box
    ("lowerthird", (255, 0, 102)),  # a band in the brand's accent
    ("splitcard", (0, 0, 0)),  # a black block over the top half, white text on it
])
def test_the_hook_is_drawn_where_the_look_puts_it(workspace, run_script, tmp_path, template, fill):
    (workspace / "brand.json").write_text(json.dumps({"accent": " #ff0066 ", "primary": "#102030"}))
    look = write_custom(workspace, "custom-7", template, lambda t: t["hook"].update(style="none"))
    jobs = [(template, "sample-man", tmp_path / "with.jpg"), ("custom-7", "sample-man", tmp_path / "without.jpg")]
    for result in render_all(run_script, workspace, jobs):
        assert result.status == 0, result.stderr
    with_hook = Image.open(tmp_path / "with.jpg").convert("RGB")
    without = Image.open(tmp_path / "without.jpg").convert("RGB")
    changed = [(x, y) for y in range(0, HEIGHT, 2) for x in range(0, WIDTH, 2)
               if sum(abs(a - b) for a, b in zip(with_hook.getpixel((x, y)), without.getpixel((x, y)))) > 90]
    assert changed, "no hook drawn"
    # A split look's block fills the top half, wherever its hook's y says.
    centre_y = HEIGHT / 4 if template == "splitcard" else look["hook"]["y"] * HEIGHT
    ys = sorted(y for _, y in changed)
    assert ys[0] - 30 <= centre_y <= ys[-1] + 30, (ys[0], ys[-1], centre_y)
    xs = sorted(x for x, _ in changed)
    box = (xs[0], ys[0], xs[-1] + 1, ys[-1] + 1)
    assert colour_share(with_hook, box, fill) > 0.15, (box, fill)


def test_a_held_lock_answers_busy_and_writes_nothing(workspace, run_script, tmp_path):
    lock_path = workspace / ".render.lock"
    folder = tmp_path / "stills"
    folder.mkdir()
    out = folder / "still.jpg"
    with open(lock_path, "a") as held:
        fcntl.flock(held.fileno(), fcntl.LOCK_SH)  # as a running build holds it
        result = run_script("still.py", still_args(workspace, "boxed", out), cwd=workspace / "pipeline")
    assert result.status == 4, result.stderr
    assert not out.exists()
    assert not list(folder.iterdir())
    again = run_script("still.py", still_args(workspace, "boxed", out), cwd=workspace / "pipeline")
    assert again.status == 0, again.stderr
    assert out.is_file()


@pytest.mark.parametrize("change", [
    lambda a: a.__setitem__(a.index("--template") + 1, "../x"),
    lambda a: a.__setitem__(a.index("--template") + 1, "custom-99"),
    lambda a: a.__setitem__(a.index("--template") + 1, "boxed/../../x"),
    lambda a: a.__setitem__(a.index("--size") + 1, "-540"),
    lambda a: a.__setitem__(a.index("--size") + 1, "5400"),
    lambda a: a.remove("--lock"),
    lambda a: a.__setitem__(0, "render"),
    lambda a: a.extend(["--out", "/tmp/elsewhere.jpg"]),
], ids=["parent", "unknown", "path", "negative-size", "huge-size", "missing-option", "mode", "twice"])
def test_bad_ids_and_arguments_are_refused(workspace, run_script, tmp_path, change):
    out = tmp_path / "still.jpg"
    argv = still_args(workspace, "boxed", out)
    change(argv)
    result = run_script("still.py", argv, cwd=workspace / "pipeline")
    assert result.status == 2, result.stderr
    assert result.stderr.startswith("REFUSED: ")
    assert not out.exists()


def test_a_missing_photo_fails_with_its_reason(workspace, run_script, tmp_path):
    argv = still_args(workspace, "boxed", tmp_path / "still.jpg")
    argv[argv.index("--src") + 1] = str(tmp_path / "none.jpg")
    result = run_script("still.py", argv, cwd=workspace / "pipeline")
    assert result.status == 1
    assert "none.jpg" in result.stderr
    assert "Traceback" not in result.stderr


def test_the_accent_is_read_as_the_application_reads_it(workspace):
    [still] = pipeline_modules(workspace, ("still",))
    brand = workspace / "brand.json"
    cases = [
        (None, "#1D5BFB"),
        ('{"accent": "#00ff88"}', "#00FF88"),
        ('{"accent": "  #ABCDEF\\t"}', "#ABCDEF"),
        ('{"accent": "+abcde"}', "#0ABCDE"),
        ('{"accent": "blue"}', "#1D5BFB"),
        ('{"accent": 255}', "#1D5BFB"),
        ('["#00ff88"]', "#1D5BFB"),
        ("not json", "#1D5BFB"),
    ]
    for text, accent in cases:
        if text is None:
            brand.unlink(missing_ok=True)
        else:
            brand.write_text(text, encoding="utf-8")
        assert still.brand_accent(brand) == accent, text
    os.chmod(brand, 0)
    if not os.access(brand, os.R_OK):
        assert still.brand_accent(brand) == "#1D5BFB"


def test_the_still_is_drawn_as_zoompan_draws_the_reels_first_frame(workspace, tmp_path):
    """still.py leaves build.py's zoompan out: on the reel's first frame every
    zoom is 1. Were a look's motion to start elsewhere, the still would no
    longer be a frame of its reel."""
    import subprocess
    build, look, still = pipeline_modules(workspace, ("build", "look", "still"))
    template = look.load_template("cinematic", workspace)  # a push-in and punch-ins
    style, entry, words, placed = still.sample_reel(template, still.DEFAULT_ACCENT)
    (tmp_path / "captions.ass").write_text(
        build.ass_document(template, style, entry, words, placed, still.DURATION, build.Faces.find(None)),
        encoding="utf-8")
    ours = still.command(template, style, photo("sample-man"), tmp_path / "ours.jpg", WIDTH, tmp_path, None)
    zoompan = [f for f in build.motion_filters(template, style, still.DURATION) if f.startswith("zoompan=")]
    assert len(zoompan) == 1
    graph = ours.index("-filter_complex") + 1
    # zoompan drawing at the still's size, as the rest of the still's graph does.
    zoompan = zoompan[0].replace(f"s={build.WIDTH}x{build.HEIGHT}", f"s={WIDTH}x{HEIGHT}")
    reel = ours[:graph] + [ours[graph].replace(f"settb=1/{build.FPS}", zoompan)] + ours[graph + 1:-1]
    assert reel[graph] != ours[graph]
    for argv in (ours, reel + [str(tmp_path / "reel.jpg")]):
        subprocess.run(argv, cwd=tmp_path, check=True)
    with Image.open(tmp_path / "ours.jpg") as a, Image.open(tmp_path / "reel.jpg") as b:
        assert a.convert("RGB").tobytes() == b.convert("RGB").tobytes()


def test_a_large_photo_is_decoded_no_larger_than_the_still_needs(workspace, tmp_path):
    [still] = pipeline_modules(workspace, ("still",))

    def jpeg(name, size, exif=b""):
        path = tmp_path / name
        Image.new("RGB", size, GREY).save(path, quality=80, exif=exif)
        return path

    big_exif = Image.Exif()
    big_exif[0x010E] = "x" * 60000  # a description: an APP1 segment of 60 kB before the frame header
    png = tmp_path / "photo.png"
    Image.new("RGB", (2160, 3840), GREY).save(png)
    # Cut inside its tables, before the frame header; a segment whose length counts less than itself.
    whole = jpeg("whole.jpg", (1080, 1920)).read_bytes()
    (tmp_path / "short.jpg").write_bytes(whole[:100])
    (tmp_path / "looping.jpg").write_bytes(b"\xff\xd8\xff\xe0\x00\x01" + whole[2:])
    cases = [  # photo, still width, halvings
        (jpeg("same.jpg", (1080, 1920)), 540, 1),
        (jpeg("same-1080.jpg", (1080, 1920)), 1080, 0),
        (jpeg("quad.jpg", (2160, 3840)), 540, 2),
        (jpeg("small-still.jpg", (1080, 1920)), 64, 3),  # no decoder goes below an eighth
        (jpeg("wide.jpg", (3840, 2160)), 540, 1),   # the height decides
        (jpeg("narrow.jpg", (1079, 1920)), 540, 0),
        (jpeg("exif.jpg", (2160, 3840), big_exif.tobytes()), 540, 2),
        (png, 540, 0),
        (tmp_path / "short.jpg", 540, 0),
        (tmp_path / "looping.jpg", 540, 0),
        (tmp_path / "none.jpg", 540, 0),
    ]
    for path, width, halvings in cases:
        assert still.lowres(path, width, round(width * 16 / 9 / 2) * 2) == halvings, path.name


def test_the_sans_widths_are_kept_beside_the_stills_for_the_same_face_only(workspace, tmp_path):
    build, fonts = pipeline_modules(workspace, ("build", "fonts"))
    sans = build.Faces.find(None).sans
    face = fonts.Face(sans.family, str(tmp_path / "face.otf"))
    (tmp_path / "face.otf").write_bytes(open(sans.file, "rb").read())
    widths = tmp_path / ".widths.json"
    measured = fonts.Measure(face, widths).width("Your calls", 84)
    fonts.Measure(face, widths).save()  # nothing new: nothing written
    assert not widths.exists()
    first = fonts.Measure(face, widths)
    assert first.width("Your calls", 84) == measured
    first.save()
    stored = json.loads(widths.read_text(encoding="utf-8"))
    assert set(stored["widths"]) == {"Your calls"}
    # A width read back is used as it stands (here a made-up one)...
    stored["widths"]["Your calls"] = 1000.0
    widths.write_text(json.dumps(stored), encoding="utf-8")
    assert fonts.Measure(face, widths).width("Your calls", 100) == pytest.approx(100 * fonts.em_ratio(face.file))
    # ...but none from a changed face or a damaged file.
    os.utime(tmp_path / "face.otf", ns=(1, 1))
    assert fonts.Measure(face, widths).width("Your calls", 84) == measured
    for damaged in ("not json", "[]", '{"face": null, "widths": {}}', json.dumps({**stored, "widths": [1]})):
        widths.write_text(damaged, encoding="utf-8")
        assert fonts.Measure(face, widths).width("Your calls", 84) == measured, damaged


# What each caption treatment, pin style and decor adds to a still, on a flat
# grey photo, so that every pixel that isn't grey was drawn by the look: one
# look per case, made from "minimal" (no hook, title or decor, plain
# captions of three words in the middle), with the default accent.
GREY = (128, 128, 128)
ACCENT = (0x1D, 0x5B, 0xFB)
MIDDLE = (0, 380, WIDTH, 580)  # the rows of the captions at y 0.5
TOP = (0, 70, WIDTH, 160)      # the rows of the pinned title at 0.12


def near(pixel, colour, tolerance):
    return all(abs(c - w) <= tolerance for c, w in zip(pixel, colour))


def drawn_box(image, area=MIDDLE):
    """The bounds of the pixels in `area` that aren't the grey photo."""
    points = [(x, y) for y in range(area[1], area[3]) for x in range(area[0], area[2])
              if not near(image.getpixel((x, y)), GREY, 24)]
    assert points, "nothing drawn"
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def count(image, box, test):
    return sum(1 for y in range(box[1], box[3]) for x in range(box[0], box[2]) if test(image.getpixel((x, y))))


def count_near(image, box, colour, tolerance=30):
    return count(image, box, lambda p: near(p, colour, tolerance))


def size(box):
    return box[2] - box[0], box[3] - box[1]


def widest_row(image, box, test):
    """The largest share of one row of `box` whose pixels pass `test`."""
    return max(sum(1 for x in range(box[0], box[2]) if test(image.getpixel((x, y))))
               for y in range(box[1], box[3])) / size(box)[0]


def blended(colour, opacity):
    return tuple(round(c * opacity + g * (1 - opacity)) for c, g in zip(colour, GREY))


def bluish(pixel):
    return pixel[2] > pixel[0] + 60


def test_each_layer_of_a_look_is_drawn_on_the_still(workspace, run_script, tmp_path):
    grey = tmp_path / "grey.jpg"
    Image.new("RGB", (1080, 1920), GREY).save(grey, quality=98)
    base = json.loads((workspace / "pipeline" / "templates" / "minimal.json").read_text(encoding="utf-8"))
    base["captions"].update(y=0.5, maxWords=3)

    def treatment(name):
        return {"captions": {"treatment": name}}

    # name: (change of the base look, check of the still against the plain one)
    def plain_check(image, plain):
        box = drawn_box(image)
        assert count_near(image, box, (255, 255, 255)) > 100, "white words"
        assert count(image, box, bluish) > 40, "writing in the accent"
        assert count_near(image, box, GREY, 24) > size(box)[0] * size(box)[1] / 3, "no box"

    def box_of(colour, tolerance=14):
        def check(image, plain):
            box = drawn_box(image)
            assert count_near(image, box, colour, tolerance) > size(box)[0] * size(box)[1] * 0.35, colour
        return check

    def accent_box_with_a_readable_emphasis(image, plain):
        box_of(ACCENT, 20)(image, plain)
        # "writing" in white on the blue accent, not in the accent itself.
        assert count_near(image, drawn_box(image), (255, 255, 255), 40) > 60

    def sticker(image, plain):
        box_of((255, 243, 176), 20)(image, plain)
        box = drawn_box(image)
        quarter = size(box)[0] // 4
        def top(x0, x1):
            return min(y for y in range(box[1], box[3]) for x in range(x0, x1)
                       if near(image.getpixel((x, y)), (255, 243, 176), 20))
        assert abs(top(box[0], box[0] + quarter) - top(box[2] - quarter, box[2])) >= 2, "turned"

    def underline(image, plain):
        lit = lambda p: near(p, (255, 255, 255), 40) or bluish(p)  # noqa: E731
        assert widest_row(image, drawn_box(image), lit) > widest_row(plain, drawn_box(plain), lit) + 0.25

    def more_accent(factor):
        def check(image, plain):
            assert count(image, drawn_box(image), bluish) > count(plain, drawn_box(plain), bluish) * factor
        return check

    def bigtype(image, plain):
        # Capitals 1.35 times larger (their height is no measure: lower case
        # has descenders).
        assert size(drawn_box(image))[0] > size(drawn_box(plain))[0] * 1.3

    def stroke(image, plain):
        dark = lambda p: max(p) < 40  # noqa: E731
        assert count(image, drawn_box(image), dark) > count(plain, drawn_box(plain), dark) * 1.5

    def upper_case(image, plain):
        assert size(drawn_box(image))[0] > size(drawn_box(plain))[0] + 10

    def one_word(image, plain):
        assert size(drawn_box(image))[0] < size(drawn_box(plain))[0] / 2
        assert count(image, drawn_box(image), bluish) == 0, "no emphasised word"

    def inside_the_frame(image, plain):
        box = drawn_box(image, (0, 300, WIDTH, 660))
        assert box[0] >= 20 and box[2] <= WIDTH - 20, box

    def title_on(colour, text):
        def check(image, plain):
            box = drawn_box(image, TOP)
            assert count_near(image, box, colour, 20) > size(box)[0] * size(box)[1] * 0.35, colour
            assert count_near(image, box, text, 40) > 60, text
            assert drawn_box(image) == drawn_box(plain), "the captions as they were"
        return check

    def pixels(*expected):
        def check(image, plain):
            for (x, y), colour, tolerance in expected:
                assert near(image.getpixel((x, y)), colour, tolerance), ((x, y), image.getpixel((x, y)), colour)
        return check

    def quote_mark(image, plain):
        assert count_near(image, (20, 60, 200, 200), ACCENT, 40) > 50

    cases = {
        "plain": ({}, plain_check),
        "box": (treatment("box"), box_of(blended((0, 0, 0), 0xB0 / 255))),
        "chip": (treatment("chip"), box_of((255, 255, 255), 20)),
        "pills": (treatment("pills"), accent_box_with_a_readable_emphasis),
        "marker": (treatment("marker"), accent_box_with_a_readable_emphasis),
        "sticker": (treatment("sticker"), sticker),
        "bar": (treatment("bar"), box_of((0, 0, 0), 14)),
        "mono": (treatment("mono"), box_of(blended((0, 0, 0), 0xC0 / 255))),
        "underline": (treatment("underline"), underline),
        "color": (treatment("color"), more_accent(1.3)),
        "karaoke": (treatment("karaoke"), more_accent(1.3)),
        "glow": (treatment("glow"), more_accent(2)),
        "bigtype": (treatment("bigtype"), bigtype),
        "stroke": (treatment("stroke"), stroke),
        "uppercase": ({"captions": {"uppercase": True}}, upper_case),
        "one word": ({"captions": {"maxWords": 1}}, one_word),
        "six words at 140": ({"captions": {"maxWords": 6, "size": 140}}, inside_the_frame),
        "tag": ({"pin": {"style": "tag"}}, title_on((255, 255, 255), (0, 0, 0))),
        "pill": ({"pin": {"style": "pill"}}, title_on(blended((0, 0, 0), 0x99 / 255), (255, 255, 255))),
        "strip": ({"pin": {"style": "strip"}}, title_on(ACCENT, (0, 0, 0))),
        "border": ({"decor": "border"}, pixels(((13, 480), blended(ACCENT, 0.9), 24), ((270, 13), blended(ACCENT, 0.9), 24),
                                               ((40, 480), GREY, 8))),
        "sideBar": ({"decor": "sideBar"}, pixels(((23, 480), blended(ACCENT, 0.9), 24), ((23, 100), GREY, 8),
                                                 ((60, 480), GREY, 8))),
        "gradient": ({"decor": "gradient"}, pixels(((270, 900), (58, 58, 58), 30), ((270, 300), GREY, 8))),
        "topGradient": ({"decor": "topGradient"}, pixels(((270, 40), (58, 58, 58), 30), ((270, 600), GREY, 8))),
        "quoteMark": ({"decor": "quoteMark"}, quote_mark),
        "corners": ({"decor": "corners"}, pixels(((40, 22), blended(ACCENT, 0.9), 30), ((270, 22), GREY, 8))),
        "frame": ({"decor": "frame"}, pixels(((8, 480), blended(ACCENT, 0.6), 30), ((40, 480), GREY, 8))),
    }
    jobs = []
    for number, (name, (change, _)) in enumerate(cases.items(), start=1):
        look = json.loads(json.dumps(base))
        for key, value in change.items():
            if isinstance(value, dict):
                look[key].update(value)
            else:
                look[key] = value
        look.update(id=f"custom-{number}", builtin=False)
        (workspace / "templates" / f"custom-{number}.json").write_text(json.dumps(look), encoding="utf-8")
        jobs.append((f"custom-{number}", name, tmp_path / f"still-{number}.jpg"))

    def one(job):
        template, _, out = job
        args = still_args(workspace, template, out, lock=workspace / f".lock-{out.stem}")
        args[args.index("--src") + 1] = str(grey)
        return run_script("still.py", args, cwd=workspace / "pipeline")
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(one, jobs))
    for (_, name, _), result in zip(jobs, results):
        assert result.status == 0, (name, result.stderr)

    stills = {name: Image.open(out).convert("RGB") for _, name, out in jobs}
    failures = []
    for name, (_, check) in cases.items():
        try:
            check(stills[name], stills["plain"])
        except AssertionError as error:
            failures.append(f"{name}: {error}")
    assert not failures, "\n".join(failures)
