#!/bin/bash
# Capture and remux against the ffmpeg program, whole process against whole
# process, in interleaved pairs (bench/pairs.py).
#
#   bench/run-capture-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [pairs] [seconds]
#
# Capture: CPU seconds to record <seconds> (default 60) of 1080p30 from the
# stand-in devices, against ffmpeg recording the same test pattern and tone
# with the same encoder settings (libx264 veryfast, 5 Mb/s, GOP 60, AAC
# 96 kb/s, fragmented .mov). Both sides use the software encoder: ours is
# kept off VA-API by pointing libva at a driver that does not exist, and the
# check after the pairs refuses a recording that x264 did not write. Goal:
# CPU ratio <= 1.0, no dropped frames.
# Remux: the whole `CaptureBench remux` process (start-up, stream copy,
# verification, fsync) against the whole ffmpeg stream copy followed by an
# fsync of its output. Goal: wall ratio <= 1.1.
# It fails when either side starts doing more or less work than the other:
# a hardware encoder on one side, a remux that stops syncing, a capture
# that encodes more slowly or drops frames.
set -euo pipefail

build=${1:?build folder}
pairs=${2:-5}
seconds=${3:-60}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="$build/bench/CaptureBench"
cmake --build "$build" --target CaptureBench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export tool work seconds

ours_capture() {
    env -u DISPLAY LIBVA_DRIVER_NAME=kestova-bench-no-driver "$tool" capture "$1" "$2"
}
ffmpeg_capture() {
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -re -f lavfi -i "testsrc2=size=1920x1080:rate=30,format=yuv420p" \
        -re -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$1" \
        -c:v libx264 -preset veryfast -b:v 5000000 -g 60 -r 30 \
        -c:a aac -ac 1 -ar 48000 -b:a 96000 \
        -movflags +empty_moov -frag_duration 5000000 -f mov "$2"
}
export -f ours_capture ffmpeg_capture

# A short untimed capture by the same program right before each timed one:
# the first process to take memory after a quiet spell pays for the kernel
# clearing its pages (the encoder's ~0.5 GB: about a second of CPU on a
# virtual machine); the process right after it reuses them.
status=0
"$here/pairs.py" --pairs "$pairs" --title "capture of $seconds s 1080p30, ours / ffmpeg" \
    --goal 'cpu<=1.0' --label-a ours --label-b ffmpeg \
    --before-a 'ours_capture 3 "$work/warm.mov" >/dev/null 2>&1 || true' \
    --before-b 'ffmpeg_capture 3 "$work/warm.mov" >/dev/null 2>&1 || true' \
    -- 'set -o pipefail; ours_capture "$seconds" "$work/ours.mov" | sed -n "s/.*dropped=\([0-9]*\).*/value dropped \1/p"' \
    'ffmpeg_capture "$seconds" "$work/theirs.mov"' || status=1
for movie in ours theirs; do
    grep -aq 'x264 - core' "$work/$movie.mov" || { echo "$movie.mov was not encoded by x264" >&2; status=1; }
done

"$here/pairs.py" --pairs "$pairs" --title "remux of the $seconds s capture, whole processes with fsync" \
    --goal 'wall<=1.1' --label-a ours --label-b ffmpeg --warm-up \
    --before-a 'rm -f "$work/a.mp4"; cp "$work/ours.mov" "$work/a.mov"' \
    --before-b 'rm -f "$work/b.mp4"' \
    -- '"$tool" remux "$work/a.mov" "$work/a.mp4"' \
    'ffmpeg -nostdin -loglevel error -y -i "$work/ours.mov" -c copy -movflags +faststart "$work/b.mp4" && sync "$work/b.mp4"' \
    || status=1
exit $status
