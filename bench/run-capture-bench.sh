#!/bin/bash
# Capture and remux against the ffmpeg program, whole process against whole
# process, in interleaved pairs (bench/pairs.py, bench/verdicts.py).
#
#   bench/run-capture-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [least] [most] [seconds]
#
# Capture: CPU seconds to record <seconds> (default 20) of what a 1080p
# webcam sends, MJPEG frames (4:2:2, about 100 kB each, made once per run)
# played by the stand-in camera: the recorder decodes, converts and encodes
# them as it would a USB camera's, and stops after <seconds> x 30 frames.
# Against ffmpeg reading the same file the same way (looped, at its own
# pace) and doing the same work: MJPEG decode, a bilinear conversion to
# 4:2:0, libx264 veryfast with no frames held back (zerolatency), 5 Mb/s,
# GOP 60, AAC 96 kb/s from the same tone, fragmented .mov. Both sides use the software encoder: ours is kept off
# VA-API by pointing libva at a driver that does not exist, and the check
# after the pairs refuses a recording that x264 did not write. Goal: CPU
# ratio <= 1.03, no dropped frames.
# Remux: the whole `CaptureBench remux` process (start-up, stream copy,
# verification, fsync) of a 20-minute capture, a real call's size, against
# the whole ffmpeg stream copy of it followed by an fsync of its output.
# The 20 minutes are our own capture repeated by a stream copy, in the
# capture's fragments. Goal: wall ratio <= 1.05.
# It fails when either side starts doing more or less work than the other:
# a hardware encoder on one side, a scaler that resizes or a slower
# conversion, frames decoded twice, a remux that stops syncing or reads the
# file again, a capture that encodes more slowly or drops frames.
# Each part runs at least 9 pairs (default) and, while its verdict is still
# open, up to 21.
set -euo pipefail

build=${1:?build folder}
least=${2:-9}
most=${3:-21}
seconds=${4:-20}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="$build/bench/CaptureBench"
cmake --build "$build" --target CaptureBench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export tool work seconds

# What a 1080p webcam sends over USB: a JPEG per frame, 4:2:2.
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t 4 \
    -c:v mjpeg -q:v 4 -pix_fmt yuvj422p "$work/feed.mkv"

ours_capture() {
    env -u DISPLAY LIBVA_DRIVER_NAME=kestova-bench-no-driver "$tool" capture "$1" "$work/feed.mkv" "$2"
}
ffmpeg_capture() {
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -re -stream_loop -1 -i "$work/feed.mkv" \
        -re -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$1" -map 0:v -map 1:a \
        -sws_flags bilinear -pix_fmt yuv420p -c:v libx264 -preset veryfast -tune zerolatency -b:v 5000000 -g 60 -r 30 \
        -c:a aac -ac 1 -ar 48000 -b:a 96000 \
        -movflags +empty_moov -frag_duration 5000000 -f mov "$2"
}
export -f ours_capture ffmpeg_capture

# A short untimed capture by the same program right before each timed one:
# the first process to take memory after a quiet spell pays for the kernel
# clearing its pages (the encoder's ~0.5 GB: about a second of CPU on a
# virtual machine); the process right after it reuses them.
status=0
judged_pairs() { # title, goal, warm-up or no, before a, before b, a, b
    /usr/bin/python3 - "$here" "$least" "$most" "$@" <<'PYTHON'
import sys

here, least, most, title, goal, warm_up, before_a, before_b, a, b = sys.argv[1:]
sys.path.insert(0, here)
import pairs  # noqa: E402
import verdicts  # noqa: E402

goals = dict([pairs.parse_goal(goal)])
result = verdicts.run(pairs.Pairs("ours", "ffmpeg"), [pairs.shell(a, before_a), pairs.shell(b, before_b)], goals,
                      int(least), int(most), warm_up=warm_up == "warm-up")
missed = pairs.report(result, goals, title)
verdicts.report(result, goals)
sys.exit(1 if missed else 0)
PYTHON
}
judged_pairs "capture of $seconds s 1080p30, ours / ffmpeg" 'cpu<=1.03' no \
    'ours_capture 3 "$work/warm.mov" >/dev/null 2>&1 || true' \
    'ffmpeg_capture 3 "$work/warm.mov" >/dev/null 2>&1 || true' \
    'set -o pipefail; ours_capture "$seconds" "$work/ours.mov" |
        sed -n "s/.*dropped=\([0-9]*\).*/value dropped \1/p" | tee -a "$work/dropped"' \
    'ffmpeg_capture "$seconds" "$work/theirs.mov"' || status=1
if grep -qv ' 0$' "$work/dropped"; then
    echo "ours dropped frames" >&2
    status=1
fi
for movie in ours theirs; do
    grep -aq 'x264 - core' "$work/$movie.mov" || { echo "$movie.mov was not encoded by x264" >&2; status=1; }
done

# A call's length of our own capture, in its fragments. Ours converts a
# link to it, since it deletes the .mov it converted.
ffmpeg -nostdin -hide_banner -loglevel error -y -stream_loop -1 -i "$work/ours.mov" -t 1200 -c copy \
    -movflags +empty_moov -frag_duration 5000000 -f mov "$work/call.mov"
sync "$work/call.mov" # its writing is no side's cost
judged_pairs "remux of a 20-minute capture, whole processes with fsync" 'wall<=1.05' warm-up \
    'rm -f "$work/a.mp4"; ln -f "$work/call.mov" "$work/a.mov"' \
    'rm -f "$work/b.mp4"' \
    '"$tool" remux "$work/a.mov" "$work/a.mp4"' \
    'ffmpeg -nostdin -loglevel error -y -i "$work/call.mov" -c copy -movflags +faststart "$work/b.mp4" && sync "$work/b.mp4"' \
    || status=1
exit $status
