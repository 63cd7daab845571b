#!/bin/bash
# build.py against the ffmpeg run it plans, side by side.
#
#   bench/run-render-bench.sh [repetitions]
#
# Renders a 30-second reel from a 60-second 1080p recording with a busy look
# (inset framing over a blurred fill, karaoke captions word by word, hook
# box, pinned title, corner decor, punch-ins, push-in, dim), and compares the
# CPU seconds (user + system of the waited-for children) of the whole
# build.py run with those of the ffmpeg argument vector that build.py's
# planning function gives, run alone. Medians of the repetitions (default 5);
# goal: build.py <= 1.1 × ffmpeg alone.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
template="$(dirname "$here")/Sources/KestovaApp/Resources/Kestova_KestovaApp.bundle/workspace-template"
reps=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec /usr/bin/python3 - "$template" "$work" "$reps" <<'PYTHON'
import json, os, resource, shutil, statistics, subprocess, sys
from pathlib import Path

template, work, reps = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
ws = work / "workspace"
shutil.copytree(template, ws, ignore=shutil.ignore_patterns("__pycache__"))
venv = ws / "pipeline" / "venv" / "bin"
venv.mkdir(parents=True)
(venv / "python").symlink_to("/usr/bin/python3")
(venv / "ffmpeg").symlink_to("/usr/bin/ffmpeg")
stem = "2026-03-05_1400"
job, out = ws / "jobs" / stem, ws / "output" / stem
job.mkdir(parents=True)
out.mkdir(parents=True)
(ws / "templates").mkdir(exist_ok=True)

print("making a 60 s 1080p recording…", file=sys.stderr)
subprocess.run(["/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=60",
                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1",
                "-shortest", str(work / "call.mp4")], check=True)
(job / "src.mp4").symlink_to(work / "call.mp4")
words = [{"word": f" word{i}", "start": i * 0.4, "end": i * 0.4 + 0.3, "probability": 0.9} for i in range(150)]
(job / "words_all.json").write_text(json.dumps({"version": 1, "words": words, "segments": []}))
(ws / "templates" / "custom-1.json").write_text(json.dumps({
    "id": "custom-1", "framing": "inset", "decor": "corners",
    "hook": {"style": "box", "duration": 3.0}, "pin": {"style": "pill"},
    "captions": {"treatment": "karaoke", "entrance": "wordByWord", "maxWords": 4},
    "motion": {"punchIns": True, "punchStrength": 1.2, "pushIn": True, "dim": 0.2, "blur": True}}))
entry = {"segs": [[5, 15], [20, 30], [35, 45]], "title": "A busy look", "emph": "word30 word60",
         "hookLine": "The one line that matters", "template": "custom-1"}
(job / "spec.json").write_text(json.dumps({"A_busy-look": entry}))

env = {"PATH": f"{venv}:/usr/bin:/bin", "KV_ALLOWED_STEM": stem, "HOME": os.environ.get("HOME", "/tmp"),
       "LANG": "C.UTF-8", "PYTHONDONTWRITEBYTECODE": "1"}


def children_cpu(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


# The planning function, loaded from the workspace as build.py loads it.
sys.path.insert(0, str(ws / "pipeline"))
os.environ.update(env)
import build, cut  # noqa: E402
plan_folder = work / "plan"
plan_folder.mkdir()
plan = build.plan(job, work / "alone.mp4", stem, "A", entry, cut.Source(job / "src.mp4"), plan_folder, ws)

ours, alone = [], []
for rep in range(reps):
    runs = [("build.py", lambda: ours.append(children_cpu(
                [str(venv / "python"), "pipeline/build.py", f"jobs/{stem}", f"output/{stem}/", "a"], ws))),
            ("ffmpeg", lambda: alone.append(children_cpu(plan.argv, plan_folder)))]
    for name, run in runs if rep % 2 == 0 else reversed(runs):
        run()
    print(f"run {rep + 1}: build.py {ours[-1]:.2f} s, ffmpeg alone {alone[-1]:.2f} s", file=sys.stderr)

a, b = statistics.median(ours), statistics.median(alone)
print(f"reel of {plan.duration:.1f} s; CPU seconds, median of {reps}:")
print(f"  build.py          {a:.2f}")
print(f"  ffmpeg alone      {b:.2f}")
print(f"  ratio             {a / b:.3f}  (goal <= 1.1)")
PYTHON
