#!/bin/bash
# The peak memory of the program's start with a large review ledger, against
# its usual start, in interleaved rounds on one Xvfb display.
#
#   bench/run-ledger-memory-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [least rounds] [most rounds]
#
# Measured: `StartupBench memory`, which is `kestova`'s own entry with a watch
# on its window (bench/StartupBench.cpp), in three private homes of a user
# who has set up (the wizard finished, the workspace set up, two transcribed
# 10 s recordings of 1280 × 720, `StartupBench prepare`):
#   usual: nothing more;
#   ledger: a reels.json of 48.8 MB as Python's json.dump writes it (one
#     line, ", " and ": ", the entries in no order; 238,000 rejected reels),
#     not in the program's own layout;
#   ledger and sidecar: the same, and beside the recordings a 30 MB sidecar
#     changed a moment ago (an open one: started, not ended, a long note;
#     of a call older than the recordings, so that every home selects the
#     same recording and plays its video).
# Every round copies each home afresh from the one set up and starts the
# program in it twice: its first start, which makes the recordings' stills
# and probes and runs the scheduler's first pass in that home, and a daily
# start after it. Each run ends when the window has settled after the whole
# start: the recordings listed, the ledger read, the recorder's status asked
# once the window showed (its check for a call being recorded looks at the
# fresh sidecar, as the check for a recording in progress before automatic
# work and updates does), every recording's still made and probe in, and
# the scheduler's first pass (a few seconds after the start) ended; it
# reports the process's peak resident memory (VmHWM).
# Figures, round by round: each ledger home's peak above the usual home's in
# the same kind of start, over the ledger's size. Goal: at most 2 in all
# four (first and daily start, with and without the sidecar). It fails when
# a start keeps more than the ledger and one passing stretch of its bytes (a
# second decoded ledger or a copy of one, the file's bytes held beside its
# text, memory the read left behind and the allocator can't give back), or
# when a sidecar larger than a sidecar may be is read whole.
# A goal is reached when the noise decides it: the 95 % bounds of its median
# (bench/pairs.py) lie below it; the bench runs at least 5 rounds
# (default) and, while a verdict is open, up to 15.
set -euo pipefail

build=${1:?build folder}
least=${2:-5}
most=${3:-15}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmake --build "$build" --target StartupBench >/dev/null
work=$(mktemp -d)
source "$here/program-home.sh"
trap 'end_session; rm -rf "$work"' EXIT
export work

# As a call is recorded: H.264 video with AAC sound.
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
    -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac \
    "$work/clip.mp4"
for name in usual ledger both; do
    make_home "$work/set-up/$name" 2 "$work/clip.mp4"
done
start_session
for name in usual ledger both; do
    home="$work/set-up/$name" in_home "$work/bin/StartupBench" prepare
done

/usr/bin/python3 - "$here" "$work" "$least" "$most" <<'PYTHON'
import json, os, random, shutil, statistics, subprocess, sys
from pathlib import Path

here, work, least, most = sys.argv[1], Path(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
sys.path.insert(0, here)
import pairs  # noqa: E402

GOAL = 2.0
state = Path(".local/share/Kestova Content System/state")
set_up = work / "set-up"


def reel(i):
    key = (f"2023-{1 + i % 12:02d}-{1 + i % 28:02d}_{i % 2400:04d}/{chr(ord('A') + i % 8)}_reel-{i:06d}"
           "-about-the-weekly-call-with-the-design-team-and-the-pricing.mp4")
    return key, {"review": "rejected", "reviewedAt": f"2024-06-02T10:{i % 60:02d}:{i // 60 % 60:02d}Z",
                 "posts": {}, "failures": 0, "lastError": None}


order = list(range(238000))
random.Random(69).shuffle(order)
ledger = json.dumps({"reels": dict(reel(i) for i in order)}).encode()
for name in ("ledger", "both"):
    (set_up / name / state).mkdir(parents=True, exist_ok=True)
    (set_up / name / state / "reels.json").write_bytes(ledger)
sidecar = Path("Videos/Kestova/2023-12-01_1000.json")
(set_up / "both" / sidecar).write_text(json.dumps({"startedAt": "2023-12-01T10:00:00Z", "notes": ["x" * 30_000_000]}))
size = len(ledger)
print(f"reels.json {size / 1e6:.1f} MB, the sidecar {(set_up / 'both' / sidecar).stat().st_size / 1e6:.1f} MB",
      file=sys.stderr)

env = dict(os.environ)


def peak(name):
    """The peak resident memory of one start in the home, in bytes."""
    if name == "both":
        os.utime(work / name / sidecar)  # changed in the last two minutes at every start
    done = subprocess.run(["bash", "-c", f"home='{work / name}' in_home timeout 120 '{work}/bin/StartupBench' memory"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace", env=env)
    figures = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
    if done.returncode != 0 or "peak_kb" not in figures:
        sys.stderr.write(done.stderr[-4000:])
        raise SystemExit(f"the start in the {name} home failed ({done.returncode})")
    return int(figures["peak_kb"]) * 1024


homes = ["usual", "ledger", "both"]
starts = ["first", "daily"]
labels = {("first", "ledger"): "first start, ledger", ("first", "both"): "first start, ledger and sidecar",
          ("daily", "ledger"): "daily start, ledger", ("daily", "both"): "daily start, ledger and sidecar"}
growth = {key: [] for key in labels}
peaks = {(start, name): [] for start in starts for name in homes}
load_before = os.getloadavg()
rounds = 0


def undecided():
    return any(pairs.median_bounds(ratios)[0] <= GOAL <= pairs.median_bounds(ratios)[1] for ratios in growth.values())


while rounds < least or (rounds < most and undecided()):
    # Each home first, middle and last in turn; each a fresh copy of the
    # home as set up, so that its first start is one.
    turn = homes[rounds % 3:] + homes[:rounds % 3]
    figures = {}
    for name in turn:
        shutil.rmtree(work / name, ignore_errors=True)
        shutil.copytree(set_up / name, work / name, symlinks=True)
        for start in starts:
            figures[start, name] = peak(name)
    for key in peaks:
        peaks[key].append(figures[key])
    for start, name in growth:
        growth[start, name].append((figures[start, name] - figures[start, "usual"]) / size)
    rounds += 1
    print(f"round {rounds}: peaks " + "; ".join(
        f"{start} " + ", ".join(f"{name} {figures[start, name] / 1e6:.1f} MB" for name in homes) for start in starts)
        + "; above the usual start over the ledger's size: "
        + ", ".join(f"{labels[key]} {growth[key][-1]:.2f}" for key in growth), file=sys.stderr)
load_after = os.getloadavg()

print(f"{rounds} rounds; load average {load_before[0]:.2f} before, {load_after[0]:.2f} after")
for start in starts:
    print(f"  peak of the usual {start} start: median {statistics.median(peaks[start, 'usual']) / 1e6:.1f} MB")
missed = False
for key, ratios in growth.items():
    low, high = pairs.median_bounds(ratios)
    reached = pairs.reached(ratios, GOAL)
    missed = missed or not reached
    state_of = ("decided: below the goal" if reached else "decided: above the goal" if low > GOAL
                else "UNDECIDED: the goal lies within them")
    print(f"  {labels[key]}: peak {statistics.median(peaks[key]) / 1e6:.1f} MB, above the usual start "
          f"{statistics.median(ratios):.2f}× the ledger's size (lowest {min(ratios):.2f}, highest {max(ratios):.2f}); "
          f"95 % bounds of the median {low:.2f}–{high:.2f}, goal <= {GOAL:g}: {state_of}: "
          f"{'reached' if reached else 'NOT REACHED'}")
sys.exit(1 if missed else 0)
PYTHON
