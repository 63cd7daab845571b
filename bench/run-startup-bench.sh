#!/bin/bash
# Start-up of the program's window against plain Qt Quick programs, in
# interleaved rounds on one Xvfb display (bench/pairs.py, bench/verdicts.py).
#
#   bench/run-startup-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [least rounds] [most rounds]
#
# Measured: StartupBench, which is `kestova`'s own entry (D-Bus name, data
# folder migration, fonts, composition root, window) with a watch on its
# window, placed beside the resource bundle as `kestova` is. It shows a
# recordings folder of 20 short recordings in the private home of a daily
# user (the wizard finished, the workspace set up, every recording
# transcribed: `StartupBench prepare`), in a session with its own bus as a
# desktop has. Two figures, each from just before exec: the first frame that
# shows the recordings, and the settled window (the last frame before it
# stays quiet: pane, player and stills in place).
# Baselines, programs that link only Qt: PlainQuickStartup shows a window of
# the same size (its first frame); PlainPlayerStartup shows what the settled
# window shows in its simplest form, a list of 20 rows and a paused player
# standing on the first frame of the recordings' own clip (its settled
# frame).
# Goals: first frame <= 1.8 × the plain program's, settled <= 1.4 × the
# plain list and player's. It fails when the program's start grows: more
# libraries or QML before the first frame, work moved in front of it, a pane
# that costs more to make and draw, a list that keeps redrawing.
# Then the same program over 1,000 recordings of 1280 × 720 against 20 of
# them. Goals: peak memory <= 1.25 ×, CPU <= 1.5 ×, settled <= 1.2 ×. It
# fails when the start's cost grows with the library: every recording
# probed or its still decoded at every start.
# Each part runs at least 15 rounds (default) and, while a goal's verdict is
# still open, up to 31 (bench/verdicts.py).
# Last, the program left idle, window open and in the background: at most 3
# wake-ups a second on its main thread, 12 in all (see `idle` below).
set -euo pipefail

build=${1:?build folder}
least=${2:-15}
most=${3:-31}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmake --build "$build" --target StartupBench PlainQuickStartup PlainPlayerStartup >/dev/null
work=$(mktemp -d)
source "$here/program-home.sh"
trap 'end_session; rm -rf "$work"' EXIT

# Private homes (prepared below): 20 short recordings for the start against
# the plain program; 20 and 1,000 recordings of 1280 × 720 for the cost of a
# large library.
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x180:rate=5:duration=3 -c:v mpeg4 "$work/clip.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=5:duration=3 -c:v mpeg4 "$work/clip720.mp4"
home="$work/home"
make_home "$home" 20 "$work/clip.mp4"
make_home "$work/home20" 20 "$work/clip720.mp4"
make_home "$work/home1000" 1000 "$work/clip720.mp4"
start_session

# Runs a program to its report; prints its figures in seconds from exec.
timed() {
    local start out frame settled
    start=$(date +%s%N)
    out=$(in_home timeout 60 "$@" 2>"$work/err.txt") || { cat "$work/err.txt" >&2; return 1; }
    frame=$(awk '/^frame / { print $2 }' <<<"$out")
    settled=$(awk '/^settled / { print $2 }' <<<"$out")
    [ -n "$frame" ] || { cat "$work/err.txt" >&2; return 1; }
    echo "value first_frame $(echo "scale=4; ($frame - $start) / 1000000000" | bc)"
    echo "value settled $(echo "scale=4; (${settled:-$frame} - $start) / 1000000000" | bc)"
    peak=$(awk '/^peak_kb / { print $2 }' <<<"$out")
    [ -z "$peak" ] || echo "value peak_memory $peak"
}
export home work
export -f timed

for prepared in "$home" "$work/home20" "$work/home1000"; do
    home="$prepared" in_home "$work/bin/StartupBench" prepare
done

status=0
/usr/bin/python3 - "$here" "$least" "$most" "$work" "$build" <<'PYTHON' || status=1
import sys

here, least, most, work, build = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
sys.path.insert(0, here)
import pairs  # noqa: E402
import verdicts  # noqa: E402

missed = []
# The first frame against the plain window's, the settled window against
# the plain list and player's (seconds from exec).
goals = {("first_frame", "plain"): 1.8, ("settled", "plain list and player"): 1.4}
result = verdicts.run(pairs.Pairs("kestova", "plain", "plain list and player"),
                      [pairs.shell(f"timed '{work}/bin/StartupBench'"),
                       pairs.shell(f"timed '{build}/bench/PlainQuickStartup'"),
                       pairs.shell(f"timed '{build}/bench/PlainPlayerStartup' '{work}/clip.mp4'")],
                      goals, least, most, warm_up=True)
missed += pairs.report(result, goals, "start-up (seconds from exec)")
verdicts.report(result, goals)

# A large library costs what the window shows: 1,000 recordings against 20,
# both of 1280 × 720, warm (the warm-up run makes the stills and keeps the
# probes). Peak memory in KiB, CPU and wall in seconds.
goals = {"peak_memory": 1.25, "cpu": 1.5, "settled": 1.2}
result = verdicts.run(pairs.Pairs("1000", "20"),
                      [pairs.shell(f"home='{work}/home1000' timed '{work}/bin/StartupBench'"),
                       pairs.shell(f"home='{work}/home20' timed '{work}/bin/StartupBench'")],
                      goals, least, most, warm_up=True)
missed += pairs.report(result, goals, "1,000 recordings against 20")
verdicts.report(result, goals)
sys.exit(1 if missed else 0)
PYTHON

# Idle: the program left alone after its start, once with its window open
# and still and once started in the background (no window), the wake-ups
# (voluntary context switches, from /proc) over a minute, of its main thread
# and of all its threads. What a quiet program's periodic work costs: the
# recorder's status every 2 s (a systemctl run on a pool thread, a bus
# look-up for its process), the open recording's shortlist every 2 s, the
# recordings' rescan, the review ledger's and the damaged files' checks
# every 5 s: about 2 a second on the main thread, 5 to 9 in all. Goals: at
# most 3 a second on the main thread, 12 in all. It fails when anything
# ticks beyond them: a paused player's position observer (4 a second on the
# main thread), a timer left running with nothing to do.
idle_seconds=${IDLE_SECONDS:-60}
idle() { # label, arguments
    local label=$1 shell pid="" rates
    shift
    home="$work/home" in_home "$build/Sources/KestovaApp/kestova" "$@" >"$work/idle.log" 2>&1 &
    shell=$!
    # The program is the background shell's child.
    while [ -z "$pid" ] && kill -0 "$shell" 2>/dev/null; do
        pid=$(pgrep -P "$shell" || true)
    done
    [ -n "$pid" ] || { cat "$work/idle.log" >&2; return 1; }
    # Settled: the start's own work (first frame, stills, the agents' first
    # checks) done well before the count begins.
    sleep 20
    rates=$(python3 - "$pid" "$idle_seconds" <<'PYTHON'
import os, sys, time
pid, seconds = sys.argv[1], float(sys.argv[2])
def wakeups():
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                counts[task] = sum(int(line.split()[1]) for line in status
                                   if line.startswith("voluntary_ctxt_switches"))
        except OSError:
            pass  # a thread that ended
    return counts
before = wakeups()
time.sleep(seconds)
after = wakeups()
main = (after.get(pid, 0) - before.get(pid, 0)) / seconds
total = sum(count - before.get(task, 0) for task, count in after.items()) / seconds
print(f"{main:.2f} {total:.2f}")
PYTHON
)
    kill "$pid"
    wait "$shell" || true
    read -r main total <<<"$rates"
    echo "  $label, wake-ups a second over ${idle_seconds} s: main thread $main (goal <= 3), all threads $total (goal <= 12)"
    awk -v m="$main" -v t="$total" 'BEGIN { exit !(m <= 3 && t <= 12) }'
}
echo "idle, load average $(cut -d' ' -f1 /proc/loadavg)"
idle "window open and still" || status=1
idle "started in the background" --background || status=1
exit $status
