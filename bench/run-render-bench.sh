#!/bin/bash
# build.py's wall time and CPU for busy 30-second reels against independent,
# hand-written ffmpeg commands for the same output, in interleaved rounds
# (bench/pairs.py, bench/verdicts.py).
#
#   bench/run-render-bench.sh [least rounds] [most rounds]
#
# Renders two 30-second reels from a 60-second 1080p recording with a busy
# look (inset framing over a blurred fill, karaoke captions word by word,
# hook box, pinned title, corner decor, punch-ins, push-in, dim) at preset
# medium, CRF 20: one of three cuts and one of a single cut. build.py runs
# under the nice the program gives it. Baselines, written here by hand
# rather than taken from build.py's plan:
#   pipe: the same filter graph in three ffmpeg processes joined by raw-frame
#     pipes (decode and framing | motion and captions | encode), the best a
#     single timeline of frames does on this machine;
#   floor: the encode alone of the same frames, read from a file;
#   floor in pieces: the same frames cut in as many pieces as build.py runs
#     at once, encoded side by side with as many threads each, the sound
#     encoded beside them as build.py encodes it, and joined (the least a
#     reel made in pieces can cost);
#   one run: the whole graph in one ffmpeg process, as build.py rendered
#     every reel before (the figures the goals are set against).
# Each round times build.py and the baselines (wall and CPU of all their
# processes), at least 9 rounds (default) and, while a goal's verdict is
# still open, up to 15 (bench/verdicts.py). Goals, for each reel: build.py's
# wall time <= 0.85 × the one run's and <= 0.91 × the pipe's (the pipe takes
# about 0.93 of the one run), and its CPU <= 1.10 × the one run's (on a
# laptop CPU is battery). Against the floor in pieces the ratio is shown
# without a goal, beside the filter graph's own cost (timed once, apart)
# against the floor's encode: what a reel made in pieces can't leave out. It
# fails when build.py renders a reel on one timeline again, when its pieces
# stop running side by side or stop sharing the cores evenly, or when they
# cost more than one run's work: frames decoded and dropped, threads fighting
# over the cores. The check after the rounds fails when a reel stops matching
# the pipe's in streams or look.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
template="$(dirname "$here")/Sources/KestovaApp/Resources/Kestova_KestovaApp.bundle/workspace-template"
least=${1:-9}
most=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$template" "$work" "$least" "$most" "$here" <<'PYTHON'
import json, os, shlex, shutil, statistics, subprocess, sys
from pathlib import Path

template, work, least, most, here = (Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]),
                                     Path(sys.argv[5]))
sys.path.insert(0, str(here))
import pairs  # noqa: E402
import verdicts  # noqa: E402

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
call = work / "call.mp4"
subprocess.run(["/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=60",
                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1",
                "-shortest", str(call)], check=True)
(job / "src.mp4").symlink_to(call)
words = [{"word": f" word{i}", "start": i * 0.4, "end": i * 0.4 + 0.3, "probability": 0.9} for i in range(150)]
(job / "words_all.json").write_text(json.dumps({"version": 1, "words": words, "segments": []}))
(ws / "templates" / "custom-1.json").write_text(json.dumps({
    "id": "custom-1", "framing": "inset", "decor": "corners",
    "hook": {"style": "box", "duration": 3.0}, "pin": {"style": "pill"},
    "captions": {"treatment": "karaoke", "entrance": "wordByWord", "maxWords": 4},
    "motion": {"punchIns": True, "punchStrength": 1.2, "pushIn": True, "dim": 0.2, "blur": True}}))
look = {"title": "A busy look", "emph": "word30 word60", "hookLine": "The one line that matters",
        "template": "custom-1"}
# Each reel: its clip id, its key and its cuts (start, length).
reels = [("A", "A_three-cuts", [(5, 10), (20, 10), (35, 10)]), ("B", "B_one-cut", [(10, 30)])]
(job / "spec.json").write_text(json.dumps({
    key: {**look, "segs": [[start, start + length] for start, length in cuts]} for _, key, cuts in reels}))

env = {"PATH": f"{venv}:/usr/bin:/bin", "KV_ALLOWED_STEM": stem, "HOME": os.environ.get("HOME", "/tmp"),
       "LANG": "C.UTF-8", "PYTHONDONTWRITEBYTECODE": "1"}
os.environ.update(env)
sys.path.insert(0, str(ws / "pipeline"))
import build, cut  # noqa: E402

# The busy look, by hand: 1080×1920 at 30 fps, the fill a blurred 270×480
# copy, the picture 86 % wide, a push-in of 8 % over the reel's 900 frames,
# punch-ins of 1.2 every other 4 seconds, the picture dimmed by 20 % (the
# fill and the picture each where it is small).
framing = (",fps=30,split[fill][fg];[fill]crop=w=min(iw\\,ih*9/16):h=min(ih\\,iw*16/9),"
           "scale=270:480:flags=bilinear,lutyuv=y=val*0.800,boxblur=12:2,scale=1080:1920:flags=bilinear,setsar=1[bg];"
           "[fg]scale=928:1650:force_original_aspect_ratio=decrease,setsar=1,lutyuv=y=val*0.800[inner];"
           "[bg][inner]overlay=(W-w)/2:(H-h)/2")
motion = ("zoompan=z=(1+0.080*on/900)*if(mod(floor(on/30/4.0)\\,2)\\,1.200\\,1):x=iw/2-iw/zoom/2:"
          "y=ih/2-ih/zoom/2:d=1:s=1080x1920:fps=30,ass=captions.ass,format=yuv420p")
ffmpeg = "/usr/bin/ffmpeg -hide_banner -nostdin -loglevel error -y"
raw = "-f rawvideo -pix_fmt yuv420p -s 1080x1920 -r 30"
video = "-c:v libx264 -profile:v high -pix_fmt yuv420p -crf 20 -preset medium -r 30"
sound = "-c:a aac -profile:a aac_low -b:a 160k -ar 48000 -ac 2 -movflags +faststart -f mp4"
encode = f"{video} {sound}"
FRAME_BYTES = 1080 * 1920 * 3 // 2


def baselines(folder, cuts, pieces):
    """The hand-written commands for a reel of `cuts` that build.py renders
    in `pieces`, run in `folder` (which holds the reel's captions.ass): pipe,
    floor, floor in pieces, one run."""
    n = len(cuts)
    # As build.py runs its pieces: as many at once, with as many threads each.
    slots = build._slots(pieces)
    threads = build._encoder_threads(pieces)
    inputs = " ".join(f"-ss {start} -t {length} -i {shlex.quote(str(call))}" for start, length in cuts)
    joined_video = ("".join(f"[{i}:v]setpts=PTS-STARTPTS[v{i}];" for i in range(n))
                    + "".join(f"[v{i}]" for i in range(n)) + f"concat=n={n}:v=1:a=0")
    def sound_of(first):
        """The cuts' sound joined, the cuts' inputs from input `first` on."""
        return shlex.quote("".join(f"[{i + first}:a]asetpts=PTS-STARTPTS[a{i}];" for i in range(n))
                           + "".join(f"[a{i}]" for i in range(n))
                           + f"concat=n={n}:v=0:a=1,pan=stereo|c0=c0|c1=c0,aresample=48000[aout]")
    # The cuts' inputs come after the frames' (input 0) where the sound is encoded.
    joined_sound = sound_of(1)
    stage_one = (f"{ffmpeg} {inputs} -filter_complex {shlex.quote(joined_video + framing + '[v]')} "
                 f"-map '[v]' -frames:v 900 {raw} -")
    stage_two = f"{ffmpeg} {raw} -i - -vf {shlex.quote(motion)} {raw} -"
    stage_three = (f"{ffmpeg} {raw} -i - {inputs} -filter_complex {joined_sound} -map 0:v "
                   f"-map '[aout]' {encode} pipe.mp4")
    pipe = f"set -o pipefail; {stage_one} | {stage_two} | {stage_three}"
    graph = f"set -o pipefail; {stage_one} | {stage_two} >/dev/null"
    whole = "".join(f"[{i}:v]setpts=PTS-STARTPTS[v{i}];[{i}:a]asetpts=PTS-STARTPTS[a{i}];" for i in range(n))
    whole += ("".join(f"[v{i}][a{i}]" for i in range(n)) + f"concat=n={n}:v=1:a=1[vcat][acat];[vcat]"
              + framing[1:] + "[vf];[vf]" + motion + "[vout];[acat]pan=stereo|c0=c0|c1=c0,aresample=48000[aout]")
    one_run = (f"{ffmpeg} {inputs} -filter_complex {shlex.quote(whole)} -map '[vout]' -map '[aout]' {encode} "
               f"-t 30 one.mp4")
    # The floors' frames: the reel's frames as the pipe makes them, once,
    # and cut in `slots` files of whole frames.
    subprocess.run(["bash", "-c", f"set -o pipefail; {stage_one} | {stage_two} > frames.yuv"], cwd=folder, check=True)
    subprocess.run(["split", "-d", "-b", str(FRAME_BYTES * -(-900 // slots)), "frames.yuv", "frames-"],
                   cwd=folder, check=True)
    parts = sorted(path.name for path in folder.glob("frames-*"))
    (folder / "parts.txt").write_text("".join(f"file 'floor-{name}.mp4'\n" for name in parts))
    floor = (f"{ffmpeg} {raw} -i frames.yuv {inputs} -filter_complex {joined_sound} "
             f"-map 0:v -map '[aout]' {encode} floor.mp4")
    # The sound encoded beside the pieces, as build.py encodes it.
    in_pieces = " & ".join([f"{ffmpeg} {inputs} -filter_complex {sound_of(0)} -map '[aout]' {sound} sound.m4a"]
                           + [f"{ffmpeg} {raw} -i {name} -threads:v {threads} {video} -an -f mp4 floor-{name}.mp4"
                              for name in parts])
    # In a subshell of the reel's folder, each run's end waited for.
    in_pieces = (f"({in_pieces} & for job in $(jobs -p); do wait $job || exit 1; done) && "
                 f"{ffmpeg} -f concat -i parts.txt -i sound.m4a -map 0:v -map 1:a -c copy -movflags +faststart "
                 f"-f mp4 pieces.mp4")
    return pipe, floor, in_pieces, one_run, graph


def in_folder(folder, command):
    return pairs.shell(f"cd {shlex.quote(str(folder))} && {command}")


def streams(path):
    return subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                           "stream=codec_name,profile,width,height,r_frame_rate,nb_read_frames,sample_rate,channels",
                           "-of", "compact", str(path)], capture_output=True, text=True, check=True).stdout


goals = {("wall", "one run"): 0.85, ("wall", "pipe"): 0.91, ("cpu", "one run"): 1.10}
missed = []
for clip_id, key, cuts in reels:
    # The captions are the reel's content, not its plan: build.py writes
    # them once, and the hand-written commands burn the same file in.
    folder = work / key
    folder.mkdir()
    entry = {**look, "segs": [[start, start + length] for start, length in cuts]}
    pieces = len(build.plan(job, work / "unused.mp4", stem, clip_id, entry, cut.Source(job / "src.mp4"), folder,
                            ws).pieces)
    pipe, floor, in_pieces, one_run, graph = baselines(folder, cuts, pieces)
    ours = pairs.shell(f"cd {shlex.quote(str(ws))} && /usr/bin/nice -n 15 pipeline/venv/bin/python "
                       f"pipeline/build.py jobs/{stem} output/{stem}/ {clip_id.lower()} >/dev/null")
    result = verdicts.run(pairs.Pairs("build.py", "one run", "pipe", "floor", "floor in pieces"),
                          [ours, in_folder(folder, one_run), in_folder(folder, pipe), in_folder(folder, floor),
                           in_folder(folder, in_pieces)], goals, least, most)
    missed += pairs.report(result, goals,
                           f"{key}: 30 s reel of {len(cuts)} cut(s) in {pieces} piece(s), {build._slots(pieces)} at once, "
                           f"preset medium, CRF 20 (seconds)")
    verdicts.report(result, goals)
    # What the floor in pieces leaves out: the graph (decode, framing,
    # motion, captions) of the whole reel, one run to nothing, against the
    # encode of its frames.
    graph_cpu = pairs.measure(in_folder(folder, graph))["cpu"]
    floor_cpu = statistics.median(run["cpu"] for run in result.figures[3])
    print(f"{key}: build.py / floor in pieces, wall {statistics.median(result.ratios('wall', 4)):.3f} (no goal); "
          f"the graph alone {graph_cpu:.1f} CPU-s, {graph_cpu / floor_cpu:.2f} × the encode's {floor_cpu:.1f}")
    # The same reel either way: size, codec, length, frames and sound,
    reel = out / f"{key}.mp4"
    if streams(reel) != streams(folder / "pipe.mp4"):
        print(f"build.py's reel differs from the pipe's:\n{streams(reel)}{streams(folder / 'pipe.mp4')}")
        missed.append((key, "streams"))
    # and the same look: every frame close to the pipe's (only the encodes differ).
    psnr = subprocess.run(["/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-i", str(reel), "-i",
                           str(folder / "pipe.mp4"), "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"],
                          capture_output=True, text=True).stderr
    lowest = float(psnr.rsplit("min:", 1)[1].split()[0]) if "min:" in psnr else 0.0
    print(f"{key}: lowest PSNR of a frame against the pipe's: {lowest:.1f} dB (goal >= 35)")
    if lowest < 35:
        missed.append((key, "look"))
    for name in folder.glob("frames*"):
        name.unlink()
sys.exit(1 if missed else 0)
PYTHON
