"""post_image.py: the pictures of image posts."""

import fcntl
import hashlib
import json
import os
import time
from concurrent.futures import ThreadPoolExecutor

import pytest
from PIL import Image, ImageChops

from conftest import make_media

TEMPLATES = ("face", "face_title", "li_card", "x_card", "face_x", "face_li", "quote", "list")
SIZES = {"1080x1350": (1080, 1350), "1080x1080": (1080, 1080)}

POST = {"id": "p1", "type": "list", "hook": "Three things I learned shipping on Linux",
        "body": "1. Packaging is half the work.\n2. Fonts differ.\n3. Ship small.",
        "cta": "Which one surprised you?", "xVariant": "Packaging is half the work."}


def make_job(workspace, posts, video=True, seconds=4.0, stem="2025-03-14_0930"):
    job = workspace / "jobs" / stem
    job.mkdir(parents=True)
    document = {"version": 1, "stem": stem, "extra": {"kept": True}, "posts": posts}
    (job / "posts.json").write_text(json.dumps(document), encoding="utf-8")
    if video:
        # A colour that changes over time, so frames of two moments differ.
        media = make_media(job / "made.mp4", seconds=seconds, audio=False)
        media.rename(job / "src.mp4")
    return job


def args(job, post="p1", template="quote", size="1080x1350", audio_only=False):
    result = ["--job", str(job), "--post", post, "--template", template, "--size", size]
    return result + (["--audio-only"] if audio_only else [])


def posts_of(job):
    return json.loads((job / "posts.json").read_text(encoding="utf-8"))


def assert_user_error(result):
    assert result.status == 1
    assert result.stderr.startswith("ERROR: ")
    assert "Traceback" not in result.stderr
    assert len(result.stderr.strip().splitlines()) == 1


@pytest.mark.parametrize("size", SIZES)
def test_every_template_draws_a_picture_of_the_size(workspace, run_script, size):
    job = make_job(workspace, [dict(POST)])
    for template in TEMPLATES:
        result = run_script("post_image.py", args(job, template=template, size=size))
        assert result.status == 0, (template, result.stderr)
        post = posts_of(job)["posts"][0]
        assert post["image"] == f"p1-{template}.png"
        assert post["imageTemplate"] == template
        assert post["imageSize"] == size
        with Image.open(job / "posts" / post["image"]) as image:
            assert image.format == "PNG"
            assert image.size == SIZES[size]
    assert not [p for p in (job / "posts").iterdir() if p.name.startswith(".")], "no temporary file left"


def test_face_template_takes_the_frame_at_face_time(workspace, run_script):
    job = make_job(workspace, [dict(POST, id="a", faceTime=0.2), dict(POST, id="b", faceTime=3.5),
                               dict(POST, id="c")])
    pictures = {}
    for post_id in ("a", "b", "c"):
        result = run_script("post_image.py", args(job, post=post_id, template="face"))
        assert result.status == 0, result.stderr
        pictures[post_id] = Image.open(job / "posts" / f"{post_id}-face.png").convert("RGB")
    assert ImageChops.difference(pictures["a"], pictures["b"]).getbbox() is not None
    assert ImageChops.difference(pictures["a"], pictures["c"]).getbbox() is not None, "mid-video without faceTime"


def test_audio_only_face_templates_use_the_brand_photo(workspace, run_script):
    job = make_job(workspace, [dict(POST)], video=False)
    result = run_script("post_image.py", args(job, template="face_x", audio_only=True))
    assert_user_error(result)
    assert "brand photo" in result.stderr
    assert "image" not in posts_of(job)["posts"][0]

    Image.new("RGB", (400, 400), (200, 30, 30)).save(workspace / "me.png")
    settings = json.loads((workspace / "settings.json").read_text())
    (workspace / "settings.json").write_text(json.dumps(dict(settings, brandPhoto="me.png")))
    result = run_script("post_image.py", args(job, template="face_x", audio_only=True))
    assert result.status == 0, result.stderr
    assert posts_of(job)["posts"][0]["image"] == "p1-face_x.png"

    # Templates without a face need neither video nor photo.
    (workspace / "settings.json").write_text(json.dumps(settings))
    assert run_script("post_image.py", args(job, template="list", audio_only=True)).status == 0


@pytest.mark.parametrize("post_id, name", [
    ("../../x", "x-" + hashlib.sha256(b"../../x").hexdigest()[:8] + "-quote.png"),
    ("-rf", "-rf-quote.png"),
    ("a b", "ab-" + hashlib.sha256(b"a b").hexdigest()[:8] + "-quote.png"),
    ("p" * 70, "p" * 64 + "-" + hashlib.sha256(b"p" * 70).hexdigest()[:8] + "-quote.png"),
])
def test_ids_give_one_safe_name_inside_posts(workspace, run_script, post_id, name):
    job = make_job(workspace, [dict(POST, id=post_id)], video=False)
    result = run_script("post_image.py", args(job, post=post_id))
    assert result.status == 0, result.stderr
    assert posts_of(job)["posts"][0]["image"] == name
    assert [p.name for p in (job / "posts").iterdir()] == [name]
    assert sorted(p.name for p in job.iterdir()) == [".posts.lock", "posts", "posts.json"]


def test_other_posts_and_keys_survive(workspace, run_script):
    other = {"id": "p2", "hook": "Other", "status": "approved", "future": [1, 2], "channels": ["c1"]}
    job = make_job(workspace, [dict(POST, unknown="kept"), other], video=False)
    result = run_script("post_image.py", args(job, template="li_card"))
    assert result.status == 0, result.stderr
    document = posts_of(job)
    assert document["extra"] == {"kept": True}
    assert document["version"] == 1
    assert document["posts"][1] == other
    assert document["posts"][0] == dict(POST, unknown="kept", image="p1-li_card.png", imageTemplate="li_card",
                                        imageSize="1080x1350")


@pytest.mark.parametrize("change, words", [
    (lambda a: a[:4] + ["--template", "poster"] + a[6:], "poster"),
    (lambda a: a[:6] + ["--size", "1200x628"], "1200x628"),
    (lambda a: a[:2] + ["--post", "missing"] + a[4:], "no longer"),
    (lambda a: a + ["--force"], "--force"),
    (lambda a: a[:6], "--size"),
    (lambda a: ["--job", "nowhere"] + a[2:], "job folder"),
])
def test_known_problems_are_one_error_line(workspace, run_script, change, words):
    job = make_job(workspace, [dict(POST)], video=False)
    result = run_script("post_image.py", change(args(job)))
    assert_user_error(result)
    assert words in result.stderr


def test_face_template_without_video_fails_cleanly(workspace, run_script):
    job = make_job(workspace, [dict(POST)], video=False)
    assert_user_error(run_script("post_image.py", args(job, template="face")))


def test_undecodable_posts_file_is_an_error(workspace, run_script):
    job = make_job(workspace, [dict(POST)], video=False)
    (job / "posts.json").write_text('{"version": 1, "stem": "s", "posts": [{"hook": "no id"}]}')
    assert_user_error(run_script("post_image.py", args(job)))


def test_a_held_posts_lock_makes_the_script_wait(workspace, run_script):
    job = make_job(workspace, [dict(POST)], video=False)
    fd = os.open(job / ".posts.lock", os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(fd, fcntl.LOCK_EX)
    try:
        process = run_script.popen("post_image.py", args(job))
        deadline = time.monotonic() + 120
        while not (job / "posts" / "p1-quote.png").exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        assert (job / "posts" / "p1-quote.png").exists(), process.stderr.read() if process.poll() else ""
        # A writer that holds the lock adds a post; the script must read the
        # file only after it gets the lock, so the post survives.
        document = posts_of(job)
        document["posts"].append({"id": "p2", "hook": "added meanwhile"})
        (job / "posts.json").write_text(json.dumps(document))
        assert process.poll() is None, "finished while the lock was held"
    finally:
        fcntl.flock(fd, fcntl.LOCK_UN)
        os.close(fd)
    assert process.wait(timeout=120) == 0, process.stderr.read()
    posts = posts_of(job)["posts"]
    assert [p["id"] for p in posts] == ["p1", "p2"]
    assert posts[0]["image"] == "p1-quote.png"


def test_preview_draws_every_template_and_size_with_the_brand_and_no_job(workspace, run_script, tmp_path):
    brand = tmp_path / "brand.json"
    brand.write_text(json.dumps({"primary": "#7A1F3D", "accent": "#10C070"}), encoding="utf-8")
    # Nothing of a job or the workspace's settings may be read: both would fail.
    (workspace / "settings.json").write_text("{broken", encoding="utf-8")
    empty = tmp_path / "elsewhere"
    empty.mkdir()
    out = tmp_path / "samples"
    out.mkdir()
    def sample(case):
        template, size = case
        return run_script("post_image.py", ["--preview", "--template", template, "--size", size,
                                            "--brand", str(brand), "--out", str(out / f"{template}-{size}.png")],
                          cwd=empty)

    cases = [(template, size) for size in SIZES for template in TEMPLATES]
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(sample, cases))
    pictures = {}
    for (template, size), result in zip(cases, results):
        assert result.status == 0, (template, size, result.stderr)
        with Image.open(out / f"{template}-{size}.png") as image:
            assert image.format == "PNG"
            assert image.size == SIZES[size]
            pictures[(template, size)] = image.convert("RGB")
    assert not [p for p in out.iterdir() if p.name.startswith(".")], "no temporary file left"
    assert list(empty.iterdir()) == []
    quote = pictures[("quote", "1080x1350")]
    assert quote.getpixel((5, 5)) == (0x7A, 0x1F, 0x3D), "the brand's primary fills the quote card"
    assert pictures[("list", "1080x1080")].getpixel((540, 8)) == (0x10, 0xC0, 0x70), "the accent bar"
    face = pictures[("face_title", "1080x1350")]
    assert face.getpixel((5, 1345)) == (0x7A, 0x1F, 0x3D)
    assert len({p.tobytes() for p in pictures.values()}) == len(pictures)


def test_preview_without_a_brand_file_uses_the_default_colours(workspace, run_script, tmp_path):
    target = tmp_path / "quote.png"
    result = run_script("post_image.py", ["--preview", "--template", "quote", "--size", "1080x1080",
                                          "--brand", str(tmp_path / "none.json"), "--out", str(target)])
    assert result.status == 0, result.stderr
    assert Image.open(target).convert("RGB").getpixel((5, 5)) == (0x1A, 0x1C, 0x21)


@pytest.mark.parametrize("argv", [
    ["--preview", "--template", "nope", "--size", "1080x1350"],
    ["--preview", "--template", "quote", "--size", "1x1"],
    ["--preview", "--template", "quote"],
])
def test_preview_refuses_unknown_templates_and_sizes(workspace, run_script, tmp_path, argv):
    target = tmp_path / "sample.png"
    full = argv + (["--brand", str(tmp_path / "b.json"), "--out", str(target)] if len(argv) > 3 else [])
    result = run_script("post_image.py", full)
    assert_user_error(result)
    assert not target.exists()
