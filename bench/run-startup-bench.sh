#!/bin/bash
# Start-up of the main window against an empty Qt Quick window, alternating,
# on one Xvfb display.
#
#   bench/run-startup-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [runs]
#
# Each run is timed from just before exec to the swap of the first frame
# that shows the recordings (for the empty window, its first frame); the
# program prints that moment. The main window shows a recordings folder of
# 20 short recordings in a private home whose wizard is finished, in a
# session with its own bus as a desktop has (without one, every run would
# start a bus of its own). Reports both medians in milliseconds and the
# ratio main/empty (goal <= 1.5).
set -euo pipefail

build=${1:?build folder}
runs=${2:-15}
tool="$build/bench/StartupBench"
cmake --build "$build" --target StartupBench >/dev/null
work=$(mktemp -d)
xvfb_pid=""
bus_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A private home: 20 recordings, the wizard finished.
home="$work/home"
videos="$home/Videos/Kestova"
mkdir -p "$videos" "$home/.config/com.veltrano.kestovacontent" "$home/.local/share" "$home/.local/state" \
    "$home/.cache" "$work/runtime"
chmod 700 "$work/runtime"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x180:rate=5:duration=3 -c:v mpeg4 "$work/clip.mp4"
for i in $(seq -w 1 20); do
    stem="2026-11-${i}_1000"
    cp "$work/clip.mp4" "$videos/$stem.mp4"
    printf '{"startedAt": "2026-11-%sT10:00:00Z", "endedAt": "2026-11-%sT10:20:00Z", "roomCode": "room-%s"}' \
        "$i" "$i" "$i" >"$videos/$stem.json"
done

# The first display number nobody holds.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=":$n"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
dbus-daemon --session --nofork --address="unix:path=$work/runtime/bus" >/dev/null 2>&1 &
bus_pid=$!
sleep 1

# Runs a command in the private home on the display.
in_home() {
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" "$@"
}

run() {
    local start frame
    start=$(date +%s%N)
    # A failed start is reported with its messages, not ended silently by set -e.
    frame=$(in_home timeout 60 "$tool" "$1" 2>"$work/err.txt" | awk '/^frame / { print $2 }') || true
    [ -n "$frame" ] || { cat "$work/err.txt" >&2; exit 1; }
    echo "scale=3; ($frame - $start) / 1000000" | bc
}

in_home "$tool" prepare

# One run of each first, untimed, so that both start from warm caches.
run main >/dev/null
run empty >/dev/null
: >"$work/main.txt"
: >"$work/empty.txt"
for _ in $(seq "$runs"); do
    run main >>"$work/main.txt"
    run empty >>"$work/empty.txt"
done
main_ms=$(median <"$work/main.txt")
empty_ms=$(median <"$work/empty.txt")
echo "main window median:  $main_ms ms"
echo "empty window median: $empty_ms ms"
echo "ratio main/empty:    $(echo "scale=2; $main_ms / $empty_ms" | bc) (goal <= 1.5)"
