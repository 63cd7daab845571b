#!/bin/bash
# The stills of the 18 built-in looks through the program's look cache and
# still.py, against hand-written ffmpeg commands that draw the same frames.
#
#   bench/run-look-stills-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [least pairs] [most pairs]
#
# Measured: LookStillsBench asks the cache for every built-in look's still on
# its sample photo, as the video style screen's posters do, and exits once
# all 18 are on disk: the cache's keys, 18 runs of /usr/bin/nice + python +
# still.py (build.py's ASS file and filter graph, one ffmpeg run each).
# Baseline: for each look one ffmpeg command written here by hand, not taken
# from still.py: the looped photo, the look's framing (crop, letterbox, inset
# or split over a blurred fill) and darkening, an ASS file with the hook
# line, the title and the caption words in the reels' sans (Inter through
# fontconfig), scaled to 540 × 960, one JPEG.
# Both sides run their 18 frames one after another, in interleaved pairs
# (bench/pairs.py), each pair in alternating order: at least 7 (default)
# and, while a goal's verdict is still open, up to 15 (bench/verdicts.py).
# Reports wall and CPU seconds (user + system of the children) per side, the
# median of the pairwise ratios ours/baseline with their spread and bounds,
# and the load average around the run. Goal: both at most 1.3, decided; the
# bench exits 1 when one is not reached.
#
# What would fail it: still.py rendering the reel's frames up to its moment
# (about 8 at 30 fps, each through blur, zoompan and libass) instead of the
# one frame it stamps with the moment's time, or the cache starting the
# interpreter twice per still (say, to probe the look first): either costs
# about as much again as the frame itself.
set -euo pipefail

build=${1:?build folder}
least=${2:-7}
most=${3:-15}
tool="$build/bench/LookStillsBench"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="$(dirname "$here")/Sources/KestovaApp/Resources/Kestova_KestovaApp.bundle"
cmake --build "$build" --target LookStillsBench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Not exec'd: the shell stays to remove the scratch folder (the EXIT trap),
# and exits with Python's status.
/usr/bin/python3 - "$tool" "$bundle" "$work" "$least" "$most" "$here" <<'PYTHON'
import json, os, shutil, subprocess, sys
from pathlib import Path

tool, bundle, work, least, most = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
sys.path.insert(0, sys.argv[6])
import pairs  # noqa: E402
import verdicts  # noqa: E402
home = work / "home"
ws = home / ".local/share/Kestova Content System/workspace"
ws.parent.mkdir(parents=True)
shutil.copytree(bundle / "workspace-template", ws, ignore=shutil.ignore_patterns("__pycache__"))
venv = ws / "pipeline" / "venv" / "bin"
venv.mkdir(parents=True)
(venv / "python").symlink_to("/usr/bin/python3")
(venv / "ffmpeg").symlink_to("/usr/bin/ffmpeg")
(ws / "templates").mkdir(exist_ok=True)
env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "XDG_DATA_HOME": str(home / ".local/share"),
       "XDG_CONFIG_HOME": str(home / ".config"), "XDG_STATE_HOME": str(home / ".local/state"),
       "XDG_CACHE_HOME": str(home / ".cache"), "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "offscreen"}

ORDER = ["boxed", "editorial", "cinematic", "magazine", "founder", "glass", "keynote", "documentary", "poster",
         "mono", "karaoke", "bigtype", "lowerthird", "splitcard", "minimal", "pop", "quote", "marker"]
accent = "&H00FB5B1D"  # #1D5BFB in ASS's blue-green-red order

# The baseline, written by hand: one ASS file and one command per look.
hand = work / "hand"
hand.mkdir()
# The reels' sans as fontconfig finds it, so that both sides set the same face.
SANS = subprocess.run(["fc-match", "-f", "%{family[0]}", "Inter"], capture_output=True, text=True).stdout or "DejaVu Sans"
commands = []
for index, look_id in enumerate(ORDER):
    look = json.loads((bundle / "workspace-template/pipeline/templates" / f"{look_id}.json").read_text())
    photo = bundle / "looks" / ("sample-man.jpg" if index % 2 == 0 else "sample-woman.jpg")
    hook, captions, motion = look["hook"], look["captions"], look["motion"]
    words = " ".join(["stop", "writing", "posts", "from", "scratch", "weekly"][:captions["maxWords"]])
    events = [f"Dialogue: 1,0:00:00.00,0:00:02.00,Caption,,0,0,0,,{{\\pos(540,{round(captions['y'] * 1920)})}}"
              + words.replace("writing", "{\\c" + accent + "}writing{\\c}")]
    if look["pin"]["style"] != "none":
        events.append("Dialogue: 2,0:00:00.00,0:00:02.00,Title,,0,0,0,,{\\an8\\pos(540,230)}"
                      "Your calls are already content")
    if hook["style"] != "none" and hook["duration"] > 0:
        events.append(f"Dialogue: 3,0:00:00.00,0:00:02.00,Hook,,90,90,0,,{{\\an5\\pos({round(hook['x'] * 1080)},"
                      f"{round(hook['y'] * 1920)})}}Your calls are already content")
    (hand / f"{look_id}.ass").write_text("\n".join([
        "[Script Info]", "ScriptType: v4.00+", "PlayResX: 1080", "PlayResY: 1920", "WrapStyle: 0", "",
        "[V4+ Styles]",
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
        "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
        "MarginL, MarginR, MarginV, Encoding",
        f"Style: Caption,{SANS},{captions['size']},&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,-1,0,0,0,100,"
        "100,0,0,3,12,0,2,60,60,0,1",
        f"Style: Hook,{SANS},{hook['textSize']},&H00000000,&H00000000,&H00FFFFFF,&H80000000,-1,0,0,0,100,100,"
        "0,0,3,16,0,5,60,60,0,1",
        f"Style: Title,{SANS},44,&H00FFFFFF,&H00FFFFFF,&H99000000,&H80000000,-1,0,0,0,100,100,0,0,3,12,0,8,"
        "80,80,0,1", "",
        "[Events]", "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text", *events, ""]))
    # Darkened where each part is small, as build.py does.
    dim = f",lutyuv=y=val*{1 - motion['dim']:.3f}" if motion["dim"] > 0 else ""
    fill = (f"crop=w=min(iw\\,ih*9/16):h=min(ih\\,iw*16/9),scale=270:480:flags=bilinear{dim},boxblur=12:2,"
            "scale=1080:1920:flags=bilinear")
    framing = look["framing"]
    if framing == "full":
        graph = f"[0:v]crop=w=min(iw\\,ih*9/16):h=min(ih\\,iw*16/9){dim},scale=1080:1920,setsar=1[f]"
    elif framing == "splitTop":
        graph = (f"[0:v]split[a][b];[a]{fill}[bg];[b]crop=w=min(iw\\,ih*9/8):h=min(ih\\,iw*8/9),scale=1080:960"
                 f"{dim}[t];[bg][t]overlay=0:0,setsar=1[f]")
    else:
        box = "1080:1920" if framing == "letterbox" else "928:1650"
        graph = (f"[0:v]split[a][b];[a]{fill}[bg];[b]scale={box}:force_original_aspect_ratio=decrease{dim}[in];"
                 "[bg][in]overlay=(W-w)/2:(H-h)/2,setsar=1[f]")
    graph += f";[f]setpts=0.25/TB,ass={look_id}.ass,scale=540:960,format=yuvj420p[o]"
    commands.append(["/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-loop", "1",
                     "-i", str(photo), "-filter_complex", graph, "-map", "[o]", "-frames:v", "1", "-q:v", "3",
                     "-f", "image2", "-update", "1", str(hand / f"{look_id}.jpg")])


def ours():
    shutil.rmtree(ws / ".previews", ignore_errors=True)
    subprocess.run([tool, str(bundle)], env=env, check=True, stdout=subprocess.DEVNULL)
    made = sorted(p.name for p in (ws / ".previews").glob("*.jpg"))
    assert len(made) == 18, made


def baseline():
    for command in commands:
        subprocess.run(command, cwd=hand, env=env, check=True)


goals = {"wall": 1.3, "cpu": 1.3}
result = verdicts.run(pairs.Pairs("cache + still.py", "ffmpeg by hand"), [ours, baseline], goals, least, most)
missed = pairs.report(result, goals, "18 built-in looks, 540 × 960 stills (seconds)")
verdicts.report(result, goals)
sys.exit(1 if missed else 0)
PYTHON
