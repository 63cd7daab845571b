"""still.py: the stills of looks on the video style screen."""

import fcntl
import json
import os
from concurrent.futures import ThreadPoolExecutor

import pytest
from PIL import Image

from conftest import bundle_dir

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
    import sys
    sys.path.insert(0, str(workspace / "pipeline"))
    try:
        import still
    finally:
        sys.path.pop(0)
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
