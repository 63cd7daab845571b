"""pipeline/build.py: refusals, rejected cuts, failures, one build of a reel
at a time, stopped builds, and what a rendered reel shows."""

import fcntl
import json
import os
import signal
import subprocess
import threading
import time
from pathlib import Path

import pytest

from pipeline_job import (STEM, FakeSource, bright_box, failing_ffmpeg, gray_frame, make_job, make_plain,
                          pipeline_modules, probe, words_at)

KEY = "A_first-clip"
ENTRY = {"segs": [[0.5, 3.5]], "title": "First clip"}


def waited(condition, timeout=30) -> bool:
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


@pytest.fixture
def modules(workspace):
    return pipeline_modules(workspace)


@pytest.fixture(scope="module")
def plain(tmp_path_factory):
    """A 6 s source, made once: jobs link it and builds only read it."""
    return make_plain(tmp_path_factory.mktemp("media") / "plain.mp4", 6)


def build(run_script, clip_id="a", stem=STEM, job=None, out=None, env=None):
    environment = {"KV_ALLOWED_STEM": stem} if stem is not None else {}
    environment.update(env or {})
    return run_script("build.py", [job or f"jobs/{STEM}", out or f"output/{STEM}/", clip_id], env=environment)


def start_build(run_script) -> subprocess.Popen:
    return run_script.popen("build.py", [f"jobs/{STEM}", f"output/{STEM}/", "a"], env={"KV_ALLOWED_STEM": STEM})


def left_in(output: Path) -> list:
    """What a build left in the output folder, hidden files (a reel's lock,
    a temporary reel) too."""
    return sorted(p.name for p in output.iterdir())


def encoding(process: subprocess.Popen, output: Path, timeout=120) -> tuple:
    """Waits until the build's ffmpeg renders the reel (one run, or its
    pieces and sound side by side): (the build's temporary file, the pids
    of its render runs)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        parts = list(output.glob(f".{KEY}.*.mp4.part"))
        children = [int(c) for c in Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()]
        renders = [c for c in children if b"-filter_complex" in command_line(c)]
        if parts and renders:
            return parts[0], renders
        time.sleep(0.1)
    raise AssertionError("the encode never started")


def command_line(pid: int) -> bytes:
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return b""


def gone(pid: int) -> bool:
    """The process ended (a zombie not yet reaped counts as ended)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(") ")[1].startswith("Z")
    except OSError:
        return True


@pytest.fixture(scope="module")
def long_source(tmp_path_factory):
    """A 12 s source, made once: jobs link it and builds only read it."""
    return make_plain(tmp_path_factory.mktemp("media") / "long.mp4", 12, size="640x360")


def long_job(workspace, long_source, seconds=12):
    """A job whose reel is the first `seconds` of the long source."""
    make_job(workspace, long_source, {KEY: {**ENTRY, "segs": [[0, seconds]]}})
    return long_source


def custom_template(workspace: Path, number: int, **overrides) -> str:
    """templates/custom-<n>.json: a quiet look (no hook box, title, decor or
    motion) with `overrides` on top."""
    template = {"id": f"custom-{number}", "framing": "full", "decor": "none",
                "hook": {"style": "none"}, "pin": {"style": "none"},
                "captions": {"treatment": "plain", "entrance": "none", "maxWords": 3, "y": 0.8, "size": 64},
                "motion": {"punchIns": False, "pushIn": False, "blur": False, "dim": 0.0}}
    for key, value in overrides.items():
        template[key] = {**template[key], **value} if isinstance(value, dict) else value
    (workspace / "templates").mkdir(exist_ok=True)
    (workspace / "templates" / f"custom-{number}.json").write_text(json.dumps(template), encoding="utf-8")
    return f"custom-{number}"


@pytest.mark.parametrize("case", [
    dict(stem=None),
    dict(stem="2026-03-05_1500"),
    dict(job="jobs/2026-03-05_1500"),
    dict(job=f"jobs/{STEM}/../{STEM}"),
    dict(job=f"../workspace/jobs/{STEM}"),
    dict(out=f"jobs/{STEM}/"),
    dict(out="/tmp/"),
    dict(clip_id="A_1"),
    dict(clip_id="-a"),
    dict(clip_id="a" * 33),
    dict(clip_id="../a"),
    dict(clip_id="b"),  # no entry in spec.json
], ids=lambda case: ",".join(f"{k}={v}" for k, v in case.items()))
def test_refuses_what_it_may_not_touch(workspace, run_script, plain, case):
    make_job(workspace, plain, {KEY: ENTRY})
    result = build(run_script, **case)
    assert result.status == 2, result
    assert result.stdout.startswith("REFUSED: ")
    assert left_in(workspace / "output" / STEM) == []


def test_accepts_its_own_absolute_folders(workspace, run_script, plain):
    make_job(workspace, plain, {"A_x": {"segs": [[0, 0.2]]}})
    result = build(run_script, job=str(workspace / "jobs" / STEM), out=str(workspace / "output" / STEM) + "/")
    assert result.status == 3  # past the refusals: the cut is judged


@pytest.mark.parametrize("segs, line", [
    ([[0.5, 3.5], [7.0, 9.0]], "REJECTED segment 2: 7.00–9.00 s is outside the source (0–6.00 s)"),
    ([[-1, 3.5]], "REJECTED segment 1: -1.00–3.50 s is outside the source (0–6.00 s)"),
    ([[0.5, 3.5], [4.0, 4.4]], "REJECTED segment 2: 0.40 s is under 0.5 s"),
    ([[0.5, 3.5], [3.0, 4.5]], "REJECTED segment 2: overlaps segment 1"),
    ([[0.5, 1.5], [2.0, 3.0]], "REJECTED cut: 2.00 s in all is under 3 s"),
    ([[1, "2"]], "REJECTED segment 1: not a [start, end] pair of numbers"),
    ([[3, 1]], "REJECTED segment 1: 0.00 s is under 0.5 s"),
])
def test_rejects_a_cut_that_breaks_a_rule(workspace, run_script, plain, segs, line):
    make_job(workspace, plain, {KEY: {**ENTRY, "segs": segs}})
    result = build(run_script)
    assert result.status == 3, result
    assert result.stdout.splitlines()[-1] == line
    assert left_in(workspace / "output" / STEM) == []


def test_total_length_limits(modules):
    cut = modules[0]
    assert cut.check_segs([[0, 90], [100, 190]], 200) == [(0, 90), (100, 190)]
    with pytest.raises(cut.Rejected, match="180.50 s in all is over 180 s"):
        cut.check_segs([[0, 90], [100, 190.5]], 200)
    assert cut.check_segs([[0, 3.03]], 3.0) == [(0, 3.0)]  # ffmpeg's rounding of the length


def test_ffmpeg_failure_names_the_key_and_leaves_no_reel(workspace, run_script, plain, tmp_path):
    make_job(workspace, plain, {KEY: ENTRY})
    output = workspace / "output" / STEM
    (output / f"{KEY}.mp4.part").write_bytes(b"stale")
    result = build(run_script, env=failing_ffmpeg(tmp_path / "fake-bin", "*-filter_complex*", "first line",
                                                  "Error opening output: Permission denied"))
    assert result.status == 1
    assert result.stdout.splitlines()[-1] == f"{KEY} FAILED: Error opening output: Permission denied"
    assert left_in(output) == []  # the stale part of an older build too


PAGE = os.sysconf("SC_PAGE_SIZE")


def build_on_a_full_disk(workspace: Path, run_script, temporary_there: bool, pages_left=None):
    """build.py of clip a with the reel's folder (and, when
    `temporary_there`, the temporary folder) on a file system of 8 pages
    (32 KiB, half a 3 s reel), filled up to `pages_left` when given: a tmpfs
    mounted in a mount namespace of the build's own, where output/<stem>
    leads. Skips where no private mount namespace can be made (in a chroot,
    whose / is no mount point, or as a user who may not)."""
    namespace = ["unshare", "--mount", "--propagation", "private"]
    probe = subprocess.run([*namespace, "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        pytest.skip(f"no private mount namespace here: {probe.stderr.strip()}")
    disk = workspace.parent / "disk"
    disk.mkdir()
    output = workspace / "output" / STEM
    output.rmdir()
    output.symlink_to(disk / "output")
    env = {"KV_ALLOWED_STEM": STEM, **({"TMPDIR": str(disk / "tmp")} if temporary_there else {})}
    mounted = (f'mount -t tmpfs -o size={8 * PAGE} tmpfs "$0" && mkdir "$0/output" "$0/tmp" || exit 99; '
               + (f'head -c {(8 - pages_left) * PAGE} /dev/zero > "$0/filler"; ' if pages_left is not None else "")
               + 'exec "$@"')
    result = run_script("build.py", [f"jobs/{STEM}", f"output/{STEM}/", "a"], env=env,
                        through=[*namespace, "--", "/bin/sh", "-c", mounted, str(disk)])
    if result.status == 99:
        pytest.skip(f"no tmpfs could be mounted here: {result.stderr.strip()}")
    return result


@pytest.mark.parametrize("seconds, temporary_there, pages_left, folder", [
    # One run, into a hidden temporary file of the reel's folder.
    (3, False, None, lambda workspace: workspace / "output" / STEM),
    # Pieces side by side in the build's own folder, which goes when the build ends.
    (12, True, None, lambda workspace: workspace.parent / "disk" / "tmp"),
    # A page for the captions there, none for the list of pieces: before
    # any ffmpeg run. (With none at all the temporary folder goes elsewhere.)
    (12, True, 1, lambda workspace: workspace.parent / "disk" / "tmp"),
], ids=["reel's folder", "temporary folder on the same disk", "no room for the build's own files"])
def test_a_full_disk_names_the_folder_being_written(workspace, run_script, long_source, seconds, temporary_there,
                                                    pages_left, folder):
    """ffmpeg's line names a file of its own, and a file that finds no room
    as it is closed names none; the failure names the folder that holds it,
    even when ffmpeg's messages find no room on the disk either."""
    make_job(workspace, long_source, {KEY: {**ENTRY, "segs": [[0, seconds]]}})
    result = build_on_a_full_disk(workspace, run_script, temporary_there, pages_left)
    assert result.status == 1
    assert result.stdout.splitlines()[-1:] == [f"{KEY} FAILED: No space left on device: {folder(workspace)}"]


def test_a_full_temporary_folder_names_the_folder_that_holds_it(workspace, run_script, long_source, tmp_path):
    """The pieces of a long reel go to the build's own temporary folder,
    which is gone when the build ends: the failure names the folder that
    held it."""
    long_job(workspace, long_source)
    result = build(run_script, env=failing_ffmpeg(tmp_path / "fake-bin", "*piece-*",
                                                  "Error writing trailer of piece-1.mp4: No space left on device"))
    assert result.status == 1
    assert result.stdout.splitlines()[-1] == f"{KEY} FAILED: No space left on device: {run_script.temporary_folder()}"


def test_an_unexpected_error_is_one_failure_line(workspace, run_script, plain):
    make_job(workspace, plain, {KEY: ENTRY})
    output = workspace / "output" / STEM
    output.rmdir()
    output.write_text("not a folder")
    result = build(run_script)
    assert result.status == 1
    assert result.stdout.splitlines() == [f"{KEY} FAILED: File exists: {output}"]
    assert "Traceback" in result.stderr  # kept for the log, never as the job's failure


def test_a_killed_encode_leaves_no_reel_and_the_next_build_succeeds(workspace, run_script, long_source):
    source = long_job(workspace, long_source)
    output = workspace / "output" / STEM
    process = start_build(run_script)
    _, children = encoding(process, output)
    for child in children:
        os.kill(child, signal.SIGKILL)
    stdout, _ = process.communicate(timeout=120)
    assert process.returncode == 1
    assert stdout.splitlines()[-1] == f"{KEY} FAILED: ffmpeg was stopped by signal 9"
    assert left_in(output) == []

    make_job(workspace, source, {KEY: ENTRY})
    assert build(run_script).status == 0
    assert left_in(output) == [f"{KEY}.mp4"]


@pytest.mark.parametrize("stop", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_a_stopped_build_stops_its_ffmpeg_and_says_so(workspace, run_script, long_source, stop):
    long_job(workspace, long_source)
    output = workspace / "output" / STEM
    process = start_build(run_script)
    _, children = encoding(process, output)
    process.send_signal(stop)
    stdout, _ = process.communicate(timeout=60)
    assert process.returncode == 1
    assert stdout.splitlines()[-1] == f"{KEY} FAILED: stopped by {stop.name}"
    assert all(gone(child) for child in children)
    assert left_in(output) == []


def test_a_killed_build_takes_its_ffmpeg_along_and_a_new_build_cleans_up(workspace, run_script, long_source):
    source = long_job(workspace, long_source, seconds=8)
    output = workspace / "output" / STEM
    process = start_build(run_script)
    part, children = encoding(process, output)
    process.kill()
    process.communicate(timeout=60)
    assert waited(lambda: all(gone(child) for child in children))
    assert part.exists()  # a killed run can't clean up: the next one does

    make_job(workspace, source, {KEY: ENTRY})  # the same reel, shorter
    assert build(run_script).status == 0
    assert left_in(output) == [f"{KEY}.mp4"]


def test_one_build_of_a_reel_at_a_time_and_builds_share_the_render_lock(workspace, run_script, long_source):
    long_job(workspace, long_source, seconds=4)
    output = workspace / "output" / STEM
    first = start_build(run_script)
    part, renders = encoding(first, output)
    # The first build's ffmpeg is held still meanwhile, so that it is still
    # building however fast the machine renders.
    for render in renders:
        os.kill(render, signal.SIGSTOP)
    try:
        second = build(run_script)
        assert second.status == 1
        assert second.stdout.splitlines() == [f"{KEY} FAILED: already being built"]
        assert part.exists()
        assert (output / f".{KEY}.lock").exists()  # the first one's, left while held
        with open(workspace / ".render.lock", "rb") as lock:
            with pytest.raises(BlockingIOError):  # a still renderer wanting it alone is refused
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.flock(lock, fcntl.LOCK_SH | fcntl.LOCK_NB)  # another build is not
    finally:
        for render in renders:
            os.kill(render, signal.SIGCONT)

    stdout, _ = first.communicate(timeout=280)
    assert first.returncode == 0, stdout
    assert stdout.splitlines()[-1] == f"{KEY} rendered: {KEY}.mp4"
    assert left_in(output) == [f"{KEY}.mp4"]
    assert abs(float(probe(output / f"{KEY}.mp4")["format"]["duration"]) - 4) < 0.1
    with open(workspace / ".render.lock", "rb") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)


def blocked_on(inode: int) -> bool:
    """Whether a flock request waits on the file with `inode` (/proc/locks
    lists a waiting request after "->")."""
    lines = Path("/proc/locks").read_text().splitlines()
    return any("->" in line.split() and line.split()[-3].endswith(f":{inode}") for line in lines)


def test_a_reel_lock_removed_by_its_holder_is_not_held_by_a_waiter(workspace, tmp_path):
    """A build removes its reel's lock file while it still holds it: a locker
    that was waiting on that file gets it only once it is removed, and then
    locks the file that the path names, so that two never hold the reel."""
    cut = pipeline_modules(workspace, ("cut",))[0]
    path = tmp_path / f".{KEY}.lock"
    holding, release = threading.Event(), threading.Event()
    seen = {}

    def first():
        with cut.flocked(path, shared=False, wait=False, remove=True):
            holding.set()
            release.wait(60)

    def second():
        with cut.flocked(path, shared=False, wait=True) as held:
            seen["second"] = held and path.exists()
            with cut.flocked(path, shared=False, wait=False) as third:
                seen["third"] = third

    threads = [threading.Thread(target=first, daemon=True), threading.Thread(target=second, daemon=True)]
    threads[0].start()
    assert holding.wait(60)
    inode = path.stat().st_ino
    threads[1].start()
    assert waited(lambda: blocked_on(inode))
    release.set()
    for thread in threads:
        thread.join(60)
    assert seen == {"second": True, "third": False}


def test_reel_format_captions_and_title(workspace, run_script, plain):
    # Words 0.6–1.0 and 1.1–1.5 form one line; 2.6–3.0 another after a pause.
    words = words_at((0.6, 1.0), (1.1, 1.5), (2.6, 3.0))
    template = custom_template(workspace, 1)
    make_job(workspace, plain, {KEY: {**ENTRY, "segs": [[0.5, 3.5]], "template": template}}, words=words)
    result = build(run_script)
    assert result.status == 0, result
    reel = workspace / "output" / STEM / f"{KEY}.mp4"
    info = probe(reel)
    video = next(s for s in info["streams"] if s["codec_type"] == "video")
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    assert (video["codec_name"], video["profile"], video["width"], video["height"], video["r_frame_rate"]) == \
        ("h264", "High", 1080, 1920, "30/1")
    assert (audio["codec_name"], audio["profile"], audio["sample_rate"], audio["channels"]) == \
        ("aac", "LC", "48000", 2)
    assert abs(float(info["format"]["duration"]) - 3.0) < 1 / 30 + 0.03
    with open(reel, "rb") as f:  # +faststart: the index before the media
        head = f.read(4096)
    assert head.find(b"moov") != -1 and (head.find(b"mdat") == -1 or head.find(b"moov") < head.find(b"mdat"))

    band = range(1400, 1700)  # around the caption line at 0.8 of the height
    assert bright_box(gray_frame(reel, 0.4), rows=band) is not None     # reel 0.1–1.0: the first line
    assert bright_box(gray_frame(reel, 1.55), rows=band) is None        # the pause between lines
    assert bright_box(gray_frame(reel, 2.3), rows=band) is not None     # the second line
    assert bright_box(gray_frame(reel, 2.8), rows=band) is None         # after the last word


@pytest.mark.parametrize("framing, box", [
    ("full", (0, 0, 1076, 1919)),
    ("letterbox", (0, 656, 1076, 1263)),
    ("inset", (76, 699, 1000, 1220)),
    ("splitTop", (0, 0, 1076, 959)),
])
def test_framing_sizes(workspace, modules, tmp_path, framing, box):
    # The reel's own run, as build.py plans it, up to its first frame: a
    # quiet look over a still white picture frames every frame alike.
    cut, _, build_py, _ = modules
    white = make_plain(tmp_path / "media" / "white.mp4", 4, colour="white", size="320x180")
    entry = {**ENTRY, "template": custom_template(workspace, 2, framing=framing)}
    job = make_job(workspace, white, {KEY: entry})
    folder = tmp_path / "run"
    folder.mkdir()
    argv = build_py.plan(job, folder / "reel.mp4", STEM, "A", entry, cut.Source(white), folder, workspace).argv
    assert argv[-3:-1] == ["-f", "mp4"]
    subprocess.run(argv[:-3] + ["-frames:v", "1"] + argv[-3:], cwd=folder, check=True)
    found = bright_box(gray_frame(folder / "reel.mp4", 0))
    assert found is not None
    assert all(abs(a - b) <= 6 for a, b in zip(found, box)), found


def test_cold_open_plays_the_hook_range_first(workspace, modules, plain, tmp_path):
    _, _, build_py, _ = modules
    entry = {**ENTRY, "segs": [[1.0, 4.0], [5.0, 6.0]], "hook": [2.0, 3.5], "hookLine": "Listen"}
    job = make_job(workspace, plain, {KEY: entry})

    def planned():
        return build_py.plan(job, tmp_path / "out.mp4", STEM, "A", entry, FakeSource(duration=6.0), tmp_path,
                             workspace)

    assert planned().cut == [(2.0, 3.5), (1.0, 4.0), (5.0, 6.0)]
    assert planned().duration == pytest.approx(5.5)
    (job / "coldopen.json").write_text('{"a": false}', encoding="utf-8")
    assert planned().duration == pytest.approx(4.0)
    (job / "coldopen.json").unlink()
    (workspace / "editing.json").write_text('{"coldOpen": false}', encoding="utf-8")
    assert planned().cut == [(1.0, 4.0), (5.0, 6.0)]


def test_looks_fall_back_and_the_style_switches_things_off(workspace, modules, plain, tmp_path):
    _, _, build_py, _ = modules
    job = make_job(workspace, plain, {})
    letterbox = custom_template(workspace, 3, framing="letterbox", motion={"blur": True, "punchIns": True})

    def graph(entry):
        argv = build_py.plan(job, tmp_path / "out.mp4", STEM, "A", entry, FakeSource(), tmp_path, workspace).argv
        return argv[argv.index("-filter_complex") + 1]

    assert "boxblur" in graph({**ENTRY, "template": letterbox})
    assert "zoompan" in graph({**ENTRY, "template": letterbox})
    # An id without a template, no shortlist place, no pool match: boxed (full framing).
    assert "[vc]crop=w=min(iw\\,ih*9/16)" in graph({**ENTRY, "template": "no-such-look"})
    (workspace / "editing.json").write_text('{"backgroundBlur": false, "punchIns": false, "introCard": false}',
                                            encoding="utf-8")
    letterboxed = graph({**ENTRY, "template": letterbox, "hookLine": "Hook"})
    assert "boxblur" not in letterboxed and "pad=1080:1920" in letterboxed
    assert "zoompan" not in letterboxed
    assert "Hook" not in (tmp_path / "captions.ass").read_text(encoding="utf-8").split("[Events]")[1]
    # A damaged editing.json reads as the default style.
    (workspace / "editing.json").write_text("{not json", encoding="utf-8")
    assert "zoompan" in graph({**ENTRY, "template": letterbox})


@pytest.mark.parametrize("framing", ["full", "letterbox", "inset", "splitTop"])
@pytest.mark.parametrize("blur", [True, False], ids=["blurred fill", "black bars"])
def test_a_dimmed_look_darkens_every_part_of_the_picture_as_darkening_the_frame_would(modules, framing, blur):
    """The dim is applied inside the framing, where each part is smallest:
    every part (picture, fill, bars) ends as dark as the whole frame
    darkened after the framing."""
    _, _, build_py, _ = modules
    size = (270, 480)

    def luma(graph):
        argv = ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                "testsrc2=size=640x360:rate=1:duration=1", "-filter_complex", f"[0:v]setsar=1[vc];{graph}",
                "-map", "[o]", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"]
        return subprocess.run(argv, check=True, capture_output=True).stdout

    dimmed = luma(build_py.framing_graph(framing, blur, 0.2, size) + ";[vf]null[o]")
    whole = luma(build_py.framing_graph(framing, blur, 0.0, size) + ";[vf]lutyuv=y=val*0.800[o]")
    plain = luma(build_py.framing_graph(framing, blur, 0.0, size) + ";[vf]null[o]")
    assert len(dimmed) == len(whole) == size[0] * size[1]
    assert max(abs(a - b) for a, b in zip(dimmed, whole)) <= 3
    assert sum(plain) - sum(dimmed) > 10 * len(plain)


def test_caption_text_cannot_steer_the_subtitle_renderer(workspace, modules, plain, tmp_path):
    _, _, build_py, _ = modules
    job = make_job(workspace, plain, {}, words=[{"word": "{\\pos(0,0)}hi\\N", "start": 1.0, "end": 1.5}])
    entry = {**ENTRY, "title": "T{\\fs200}", "hookLine": "H\\Nx"}
    build_py.plan(job, tmp_path / "out.mp4", STEM, "A", entry, FakeSource(), tmp_path, workspace)
    events = (tmp_path / "captions.ass").read_text(encoding="utf-8").split("[Events]")[1]
    for line in events.splitlines():
        text = line.split(",,", 1)[-1]
        assert "\\fs200" not in text and "\\pos(0,0)" not in text and "\\N" not in text
