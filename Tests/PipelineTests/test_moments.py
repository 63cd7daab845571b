"""moments.py: the prompt of a search and the shortlist and posts it leaves."""

import json
import os
import re
import subprocess

import pytest

STEM = "2026-03-04_0930"


@pytest.fixture
def job(workspace):
    folder = workspace / "jobs" / STEM
    folder.mkdir(parents=True)
    return folder


def words(job, segments):
    (job / "words_all.json").write_text(json.dumps({
        "version": 1, "model": "small.en", "language": "en", "duration": 600.0,
        "segments": segments, "words": []}), encoding="utf-8")


def result(tmp_path, clips, posts=None, notes=None):
    output = {"clips": clips}
    if posts is not None:
        output["posts"] = posts
    if notes is not None:
        output["notes"] = notes
    path = tmp_path / "result.json"
    path.write_text(json.dumps({"structured_output": output}), encoding="utf-8")
    return path


def clip(id, title, start, end, **extra):
    return {"id": id, "title": title, "start": start, "end": end,
            "spec": {"segs": [[start, end]], "title": title}, **extra}


def shortlist(job):
    return json.loads((job / "shortlist.json").read_text(encoding="utf-8"))


def posts(job):
    return json.loads((job / "posts.json").read_text(encoding="utf-8"))


def looks_like_shortlist(text):
    """The application's test for a shortlist written as chat text."""
    for line in text.split("\n"):
        line = line.strip(" \t")
        if line.lower().startswith(("## shortlist", "### shortlist")):
            return True
    return False


def test_prepare_writes_the_prompt(run_script, workspace, job, tmp_path):
    words(job, [{"start": 75.9, "end": 80.25, "text": " Pricing fails when nobody asks. "},
                {"start": 80.25, "end": 82.0, "text": "   "}])
    (workspace / "brand.md").write_text("# Brand\nCalm founder voice.\n", encoding="utf-8")
    prompt = tmp_path / "prompt.txt"

    out = run_script("moments.py", ["prepare", job, prompt])

    assert out.status == 0, out.stderr
    text = prompt.read_text(encoding="utf-8")
    assert "[75.90–80.25] Pricing fails when nobody asks." in text
    assert "80.25–82.00" not in text
    assert "Calm founder voice." in text
    assert (workspace / "editing.md").read_text(encoding="utf-8").strip().splitlines()[0] in text
    # The looks of the active pool, with name, description and fit.
    boxed = json.loads((workspace / "pipeline" / "templates" / "boxed.json").read_text(encoding="utf-8"))
    assert f"- boxed: {boxed['name']}. {boxed['description']}" in text
    assert "- cinematic:" in text and "- karaoke:" not in text
    for key in ('"replaces"', '"segs"', '"allowCut"', '"sourceClipId"', '"xVariant"', '"hookType"'):
        assert key in text


def test_prepare_without_transcript(run_script, job, tmp_path):
    out = run_script("moments.py", ["prepare", job, tmp_path / "prompt.txt"])
    assert (out.status, out.stderr.strip()) == (1, "ERROR: This call has no transcript yet.")
    assert not (tmp_path / "prompt.txt").exists()


@pytest.mark.parametrize("reply", ["not json", json.dumps({"clips": []}),
                                   json.dumps({"structured_output": {"clips": {}}})])
def test_finish_refuses_an_unreadable_reply(run_script, job, tmp_path, reply):
    path = tmp_path / "result.json"
    path.write_text(reply, encoding="utf-8")
    out = run_script("moments.py", ["finish", job, path])
    assert out.status == 1
    assert out.stderr.startswith("ERROR: ") and "Traceback" not in out.stderr
    assert not (job / "shortlist.json").exists()


def test_finish_without_job_folder(run_script, workspace, tmp_path):
    out = run_script("moments.py", ["finish", workspace / "jobs" / "gone", result(tmp_path, [])])
    assert out.status == 1 and out.stderr.startswith("ERROR: ") and "Traceback" not in out.stderr


def test_finish_validates_clips_and_ids(run_script, job, tmp_path):
    clips = [
        clip("A", "Pricing fails", 75.9, 130, recommended=True, template="boxed"),
        clip("a", "Same id other case", 200, 230),
        clip("../x", "Unsafe id", 300, 330),
        clip("_B", "Underscore", 400, 430),
        {"id": "E", "title": "  ", "spec": {"segs": [[1, 2]]}},
        {"id": "F", "title": "No cut", "spec": {"segs": []}},
        {"id": "G", "title": "Reversed", "spec": {"segs": [[5, 2]]}},
        {"id": "H", "title": "Texts", "spec": {"segs": [["1", "2"]]}},
        {"title": "No id", "spec": {"segs": [[500, 530]]}, "start": "bad"},
        "not an object",
    ]
    out = run_script("moments.py", ["finish", job, result(tmp_path, clips)])
    assert out.status == 0, out.stderr

    saved = shortlist(job)
    ids = [c["id"] for c in saved["clips"]]
    assert ids == ["A", "B", "C", "D", "E"]
    assert all(re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9-]{0,31}", i) for i in ids)
    assert [c["title"] for c in saved["clips"]] == \
        ["Pricing fails", "Same id other case", "Unsafe id", "Underscore", "No id"]
    assert len(saved["unusable"]) == 5
    first = saved["clips"][0]
    assert (first["start"], first["end"], first["recommended"], first["template"]) == (75.9, 130, True, "boxed")
    last = saved["clips"][-1]
    assert (last["start"], last["end"], last["length"]) == (500, 530, 30)
    assert saved["recording"] == STEM and isinstance(saved["createdAt"], str)

    assert out.stdout.splitlines()[0] == "Found 5 reel moments and 0 post ideas."
    assert "| A | Pricing fails | 1:15–2:10 |" in out.stdout
    assert looks_like_shortlist(out.stdout)


def test_finish_merges_with_earlier_clips(run_script, workspace, job, tmp_path):
    earlier = {"clips": [clip("A", "Kept", 10, 40), clip("B", "Overlapped", 100, 140),
                         clip("C", "Named", 200, 240), clip("D", "Has a reel", 300, 340)],
               "unusable": ["old"]}
    (job / "shortlist.json").write_text(json.dumps(earlier), encoding="utf-8")
    reels = workspace / "output" / STEM
    reels.mkdir(parents=True)
    (reels / "D_has-reel.mp4").write_bytes(b"")

    found = [clip("A", "New one", 110, 150),       # half over B: replaces it, new id
             clip("X", "Better take", 500, 530, replaces="c"),
             clip("Y", "Near the reel", 300, 340)]  # D has a reel: both stay
    out = run_script("moments.py", ["finish", job, result(tmp_path, found)])
    assert out.status == 0, out.stderr

    saved = shortlist(job)
    assert [(c["id"], c["title"], c.get("replaces")) for c in saved["clips"]] == [
        ("A", "Kept", None), ("D", "Has a reel", None),
        ("E", "New one", "B"), ("X", "Better take", "C"), ("Y", "Near the reel", None)]
    assert saved["unusable"] == ["old"]
    assert "| E | New one |" in out.stdout and "| A | Kept |" not in out.stdout


def test_finish_appends_posts_and_keeps_existing(run_script, job, tmp_path):
    existing = {"version": 1, "stem": STEM, "posts": [
        {"id": "p1", "type": "story", "hook": "Old", "body": "Kept", "status": "approved", "custom": 1}]}
    (job / "posts.json").write_text(json.dumps(existing), encoding="utf-8")
    (job / "shortlist.json").write_text(json.dumps({"clips": [clip("A", "Earlier", 0, 30)]}), encoding="utf-8")

    found_posts = [
        {"id": "p1", "type": "list", "hook": "Three things", "body": "One, two, three.", "sourceClipId": "A",
         "xVariant": "3 things", "sourceSentences": [3, 4]},
        {"type": "Story", "hook": "Odd type", "body": "b", "status": "approved", "faceTime": 12.5},
        {"hook": " ", "body": ""},
    ]
    out = run_script("moments.py", ["finish", job, result(tmp_path, [clip("A", "Clashes", 60, 90)], found_posts)])
    assert out.status == 0, out.stderr

    saved = posts(job)
    assert (saved["version"], saved["stem"]) == (1, STEM)
    assert saved["posts"][0] == existing["posts"][0]
    new = saved["posts"][1:]
    assert [p["id"] for p in new] == ["p2", "p3"]
    assert new[0]["sourceClipId"] == "B", "follows its clip's new id"
    assert (new[0]["type"], new[0]["status"], new[0]["sourceSentences"]) == ("list", "proposed", [3, 4])
    assert (new[1]["type"], new[1]["status"], new[1]["faceTime"]) == ("opinion", "proposed", 12.5)
    text = (job / "posts.json").read_text(encoding="utf-8")
    assert text == json.dumps(saved, indent=2, sort_keys=True, ensure_ascii=False) + "\n"
    assert out.stdout.splitlines()[0] == "Found 1 reel moment and 2 post ideas."
    assert oct((job / ".posts.lock").stat().st_mode & 0o777) == "0o600"


def test_damaged_files_are_set_aside_not_overwritten(run_script, job, tmp_path):
    (job / "shortlist.json").write_text("{broken", encoding="utf-8")
    (job / "posts.json").write_text("[]", encoding="utf-8")
    out = run_script("moments.py", ["finish", job, result(tmp_path, [clip("A", "One", 0, 30)],
                                                          [{"hook": "h", "body": "b"}])])
    assert out.status == 0, out.stderr
    assert [c["id"] for c in shortlist(job)["clips"]] == ["A"]
    assert [p["id"] for p in posts(job)["posts"]] == ["p1"]
    aside = sorted(p.name for p in job.iterdir() if ".damaged-" in p.name)
    assert len(aside) == 2
    assert (job / aside[1]).read_text(encoding="utf-8") == "{broken"


def test_finish_waits_for_the_posts_lock(run_script, job, tmp_path):
    import fcntl
    fd = os.open(job / ".posts.lock", os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(fd, fcntl.LOCK_EX)
    try:
        process = run_script.popen("moments.py", ["finish", job, result(tmp_path, [], [{"hook": "h", "body": "b"}])])
        with pytest.raises(subprocess.TimeoutExpired):
            process.wait(timeout=1.5)
        assert not (job / "posts.json").exists()
    finally:
        fcntl.flock(fd, fcntl.LOCK_UN)
        os.close(fd)
    stdout, stderr = process.communicate(timeout=60)
    assert process.returncode == 0, stderr
    assert [p["id"] for p in posts(job)["posts"]] == ["p1"]
