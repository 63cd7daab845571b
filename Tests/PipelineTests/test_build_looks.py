"""pipeline/build.py in the brand's look: where every built-in look puts its
hook card, the text inside it, and the faces reels are set in."""

import re
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import FFMPEG
from pipeline_job import STEM, make_job, make_plain, pipeline_modules

WIDTH, HEIGHT = 1080, 1920
# Where text and cards must stay: 5 % of the width at the sides, 8 % of the
# height at the top and bottom.
SAFE = (54, 154, 1026, 1766)
GRAY = 128
LONG_HOOK = ("Last spring we doubled retention by rewriting one onboarding email, "
             "and nobody on the team believed it at first")


@pytest.fixture
def modules(workspace):
    return pipeline_modules(workspace)


def render(folder: Path, document: str, log: bool = False, at: float = 0.0):
    """The frame of `document` at `at` seconds drawn over mid-gray, as 8-bit
    gray rows (and ffmpeg's verbose log with `log`)."""
    (folder / "frame.ass").write_text(document, encoding="utf-8")
    result = subprocess.run([FFMPEG, "-hide_banner", "-loglevel", "verbose" if log else "error", "-f", "lavfi",
                             "-i", f"color=c=0x808080:s={WIDTH}x{HEIGHT}:r=30:d=1", "-vf",
                             f"setpts=PTS+{at}/TB,ass=frame.ass", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                             "gray", "-"],
                            cwd=folder, check=True, capture_output=True)
    frame = result.stdout[:WIDTH * HEIGHT]
    return (frame, result.stderr.decode("utf-8", "replace")) if log else frame


def box_of(frame: bytes, keep) -> tuple:
    """(left, top, right, bottom) of the pixels for which keep(value) holds."""
    table = bytes(1 if keep(v) else 0 for v in range(256))
    marks = frame.translate(table)
    left = top = right = bottom = None
    for y in range(HEIGHT):
        row = marks[y * WIDTH:(y + 1) * WIDTH]
        first = row.find(1)
        if first < 0:
            continue
        last = row.rfind(1)
        top = y if top is None else top
        bottom = y
        left = first if left is None else min(left, first)
        right = last if right is None else max(right, last)
    return None if top is None else (left, top, right, bottom)


def hook_only(template: dict) -> dict:
    """The look with nothing but its hook: no decor, title label, captions or motion."""
    return {**template, "decor": "none", "pin": {**template["pin"], "style": "none"}}


def document(build_py, look_module, template, hook_line, faces, words=()):
    style = look_module.decode_style({"title": {"show": bool(words)}})
    entry = {"hookLine": hook_line, "title": "A title"}
    return build_py.ass_document(template, style, entry, list(words), [(0.0, 3.0, 0.0)], 3.0, faces)


# Every built-in look but "minimal", which has no hook.
CARD_LOOKS = ("boxed", "editorial", "cinematic", "magazine", "founder", "glass", "keynote", "documentary", "poster",
              "mono", "karaoke", "bigtype", "lowerthird", "splitcard", "pop", "quote", "marker")


@pytest.mark.parametrize("look_id", CARD_LOOKS)
def test_every_built_in_card_lies_inside_the_frame_and_the_safe_area(workspace, modules, tmp_path, look_id):
    _, look_module, build_py, _ = modules
    template = hook_only(look_module.load_template(look_id, workspace))
    hook = template["hook"]
    faces = build_py.Faces.find()
    frame = render(tmp_path, document(build_py, look_module, template, LONG_HOOK, faces))
    card = box_of(frame, lambda v: abs(v - GRAY) > 10)
    assert card is not None
    left, top, right, bottom = card

    fill = build_py.HOOK_LOOKS[hook["style"]][1]
    if hook["style"] in ("band", "split"):
        # A band or block as wide as the safe area or wider is centred in the
        # frame (a split block over its top half); its text stays in the safe area.
        if hook["style"] == "split":
            assert top == 0 and bottom <= HEIGHT // 2 + 8
        else:
            assert SAFE[1] <= top and bottom <= SAFE[3]
        assert abs((left + right) / 2 - WIDTH / 2) <= 4
        text_colour = build_py.HOOK_LOOKS[hook["style"]][0]
        text = box_of(frame, (lambda v: v > 220) if text_colour == build_py.WHITE else (lambda v: v < 30))
        assert SAFE[0] <= text[0] and text[2] <= SAFE[2] and SAFE[1] <= text[1] and text[3] <= SAFE[3], text
    else:
        assert SAFE[0] <= left and right <= SAFE[2], card
        assert SAFE[1] <= top and bottom <= SAFE[3], card
        if fill is not None and hook["fillOpacity"] >= 0.3:  # a card one sees: centred on the look's x
            assert abs((left + right) / 2 - hook["x"] * WIDTH) <= 12, card


@pytest.mark.parametrize("align, x", [("left", 0.5), ("center", 0.4), ("right", 0.6)])
def test_the_card_is_centred_on_x_with_its_text_aligned_inside(workspace, modules, tmp_path, align, x):
    _, look_module, build_py, _ = modules
    template = look_module.decode_template({
        "hook": {"style": "box", "align": align, "x": x, "y": 0.4, "width": 0.7, "padding": 52, "shadow": False,
                 "textSize": 48},
        "pin": {"style": "none"}})
    # One line, well short of the card's inner width.
    frame = render(tmp_path, document(build_py, look_module, template, "Four short words", build_py.Faces.find()))
    left, top, right, bottom = box_of(frame, lambda v: v > 240)  # the white card
    assert right - left == pytest.approx(0.7 * WIDTH - 80, abs=3)
    assert (left + right) / 2 == pytest.approx(x * WIDTH, abs=3)
    text_left, text_top, text_right, _ = box_of(frame, lambda v: v < 60)  # its black text
    assert text_top - top == pytest.approx(52, abs=16)
    if align == "left":
        assert text_left - left == pytest.approx(52, abs=8)
    elif align == "right":
        assert right - text_right == pytest.approx(52, abs=8)
    else:
        assert (text_left + text_right) / 2 == pytest.approx((left + right) / 2, abs=8)


# The built-in looks with both a hook and a pinned title.
PINNED_LOOKS = ("bigtype", "boxed", "documentary", "editorial", "founder", "glass", "karaoke", "keynote", "magazine",
                "marker", "pop", "quote", "splitcard")


@pytest.mark.parametrize("look_id", PINNED_LOOKS)
def test_the_pinned_title_is_never_drawn_over_the_hook(workspace, modules, tmp_path, look_id):
    _, look_module, build_py, _ = modules
    template = {**look_module.load_template(look_id, workspace), "decor": "none"}
    assert template["pin"]["style"] != "none" and template["hook"]["style"] != "none"
    faces = build_py.Faces.find()
    style = look_module.decode_style({})
    after_hook = template["hook"]["duration"] + 0.2

    def frame(template, hook_line, at):
        entry = {"hookLine": hook_line, "title": "What we learned shipping weekly"}
        return render(tmp_path, build_py.ass_document(template, style, entry, [], [(0.0, 6.0, 0.0)], 6.0, faces),
                      at=at)

    untitled = {**template, "pin": {**template["pin"], "style": "none"}}
    title_alone = frame(template, "", after_hook)
    title = box_of(title_alone, lambda v: abs(v - GRAY) > 10)
    for hook_line in ("The one line that matters", LONG_HOOK):
        hook_alone = frame(untitled, hook_line, 0.0)
        hook = box_of(hook_alone, lambda v: abs(v - GRAY) > 10)
        gap = max(hook[1] - title[3], title[1] - hook[3])
        # While the hook shows: the title beside it when they lie well apart,
        # only the hook when they touch (the card's padding counts as its own).
        shown = frame(template, hook_line, 0.0) != hook_alone
        if gap <= 0:
            assert not shown, (hook_line, title, hook)
        elif gap > 60:
            assert shown, (hook_line, title, hook)
        # After it, the title in its place.
        assert frame(template, hook_line, after_hook) == title_alone


class Monospaced:
    """Every character half an em wide."""

    def width(self, text, size):
        return len(text) * size * 0.5


@pytest.mark.parametrize("look_id", ["poster", "editorial", "splitcard"])
def test_a_very_long_hook_shrinks_then_is_cut_short_within_the_safe_area(workspace, modules, look_id):
    _, look_module, build_py, _ = modules
    hook = look_module.load_template(look_id, workspace)["hook"]
    layout = build_py.hook_layout(hook, build_py.hook_text(hook, " ".join(["retention"] * 120)), "", Monospaced())
    assert layout.size == build_py.MIN_HOOK_SIZE
    assert layout.lines[-1].endswith("\u2026")
    left, top, width, height = layout.card
    text_top = layout.anchor[1]
    assert SAFE[1] <= text_top and text_top + len(layout.lines) * layout.size <= SAFE[3]
    if hook["style"] != "split":
        assert SAFE[1] <= top and top + height <= SAFE[3]
        assert height <= 0.4 * HEIGHT

    # A short hook keeps the look's size and a word too wide for the card is broken.
    assert build_py.hook_layout(hook, "Short", "", Monospaced()).size == hook["textSize"]
    wide = build_py.hook_layout(hook, "x" * 200, "", Monospaced())
    assert len(wide.lines) > 1 and all(len(line) < 200 for line in wide.lines)


def fontconfig_with(tmp_path: Path, *folders: str) -> dict:
    """An environment whose fontconfig knows only `folders`."""
    conf = tmp_path / "fonts.conf"
    conf.write_text("<?xml version='1.0'?>\n<!DOCTYPE fontconfig SYSTEM 'fonts.dtd'>\n<fontconfig>\n"
                    + "".join(f"  <dir>{folder}</dir>\n" for folder in folders)
                    + f"  <cachedir>{tmp_path / 'fc-cache'}</cachedir>\n</fontconfig>\n", encoding="utf-8")
    return {"FONTCONFIG_FILE": str(conf)}


def selected_faces(log: str) -> dict:
    """libass's choices from ffmpeg's verbose log: family asked for → the
    PostScript names of the faces it drew with."""
    chosen = {}
    for family, face in re.findall(r"fontselect: \(([^,]+), \d+, \d+\) -> [^,]+, \d+, (\S+)", log):
        chosen.setdefault(family, set()).add(face)
    return chosen


def test_captions_hooks_and_titles_are_set_in_the_brand_sans(workspace, modules, tmp_path):
    _, look_module, build_py, _ = modules
    words = [(0.0, 0.9, "Hello"), (1.0, 1.5, "there")]
    faces = build_py.Faces.find()
    assert faces.sans.family == "Inter"  # Debian's fonts-inter, found through fontconfig
    template = look_module.load_template("boxed", workspace)
    _, log = render(tmp_path, document(build_py, look_module, template, "A hook", faces, words), log=True)
    assert selected_faces(log) == {"Inter": {"Inter-Bold"}}

    mono = {**template, "captions": {**template["captions"], "treatment": "mono"}}
    _, log = render(tmp_path, document(build_py, look_module, mono, "", faces, words), log=True)
    assert selected_faces(log)["DejaVu Sans Mono"] == {"DejaVuSansMono-Bold"}


def test_a_missing_face_falls_back_to_dejavu_and_says_so(workspace, run_script, tmp_path):
    media = make_plain(tmp_path / "media" / "plain.mp4", 4)
    make_job(workspace, media, {"A_x": {"segs": [[0.5, 3.5]], "title": "T", "hookLine": "A hook"}})
    result = run_script("build.py", [f"jobs/{STEM}", f"output/{STEM}/", "a"],
                        env={"KV_ALLOWED_STEM": STEM, **fontconfig_with(tmp_path, "/usr/share/fonts/truetype/dejavu")})
    assert result.status == 0, result
    assert "build.py: Inter Tight and Inter not installed; using DejaVu Sans" in result.stderr


def test_the_fonts_folder_it_is_handed_reaches_libass(workspace, modules, tmp_path, monkeypatch):
    cut, look_module, build_py, _ = modules
    bundle_fonts = tmp_path / "bundle-fonts"
    bundle_fonts.mkdir()
    for name in ("Inter-Bold.otf", "Inter-Regular.otf"):
        shutil.copy(f"/usr/share/fonts/opentype/inter/{name}", bundle_fonts)
    for name, value in fontconfig_with(tmp_path, "/usr/share/fonts/truetype/dejavu").items():
        monkeypatch.setenv(name, value)
    monkeypatch.setenv("KV_FONTS_DIR", str(bundle_fonts))

    media = make_plain(tmp_path / "media" / "plain.mp4", 4)
    entry = {"segs": [[0.5, 3.5]], "title": "T", "hookLine": "A hook"}
    job = make_job(workspace, media, {"A_x": entry})
    folder = tmp_path / "plan"
    folder.mkdir()
    plan = build_py.plan(job, tmp_path / "out.mp4", STEM, "A", entry, cut.Source(media), folder, workspace)
    assert (folder / "fonts").resolve() == bundle_fonts
    assert any("ass=captions.ass:fontsdir=fonts" in argument for argument in plan.argv)
    assert "Style: Hook,Inter," in (folder / "captions.ass").read_text(encoding="utf-8")

    document = (folder / "captions.ass").read_text(encoding="utf-8")
    (folder / "frame.ass").write_text(document, encoding="utf-8")
    result = subprocess.run([FFMPEG, "-hide_banner", "-loglevel", "verbose", "-f", "lavfi",
                             "-i", f"color=c=gray:s={WIDTH}x{HEIGHT}:r=30:d=1",
                             "-vf", "ass=frame.ass:fontsdir=fonts", "-frames:v", "1", "-f", "null", "-"],
                            cwd=folder, check=True, capture_output=True, text=True)
    assert selected_faces(result.stderr) == {"Inter": {"Inter-Bold"}}
