#!/bin/bash
# Capture and remux against the ffmpeg program, side by side, in one go.
#
#   bench/run-capture-bench.sh <build folder configured with -DKESTOVA_BUILD_BENCH=ON> [repetitions]
#
# Reports the medians and the ratios ours/ffmpeg:
#   remux of a 60-second 1080p capture .mov (wall seconds; goal <= 1.1): ours
#   timed inside the process around the conversion (the recorder starts
#   once, not per file), ffmpeg as the whole program run
#   CPU seconds (user + system) to capture 60 s of 1080p30 from the stand-in
#   devices with the same encoder settings (goal <= 1.0), and dropped frames
#   (goal 0).
set -euo pipefail

build=${1:?build folder}
reps=${2:-3}
seconds=60
tool="$build/bench/CaptureBench"
cmake --build "$build" --target CaptureBench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command; prints "<wall> <user+system>" seconds of it and its children.
measure() {
    local start end
    start=$(date +%s.%N)
    local before after self=$BASHPID
    before=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$self/stat")
    "$@" >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; return 1; }
    end=$(date +%s.%N)
    # CPU of the waited-for children, in clock ticks (fields cutime and cstime).
    after=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$self/stat")
    echo "$(echo "$end - $start" | bc -l) $(echo "($after - $before) / $(getconf CLK_TCK)" | bc -l)"
}

# ffmpeg_capture <seconds> <movie.mov>
ffmpeg_capture() {
    ffmpeg -nostdin -hide_banner -loglevel error -stats -y \
        -re -f lavfi -i "testsrc2=size=1920x1080:rate=30,format=yuv420p" \
        -re -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$1" \
        -c:v libx264 -preset veryfast -b:v 5000000 -g 60 -r 30 \
        -c:a aac -ac 1 -ar 48000 -b:a 96000 \
        -movflags +empty_moov -frag_duration 5000000 -f mov "$2"
}

# A short untimed capture by the same program right before each timed one.
# The first process to take memory after a quiet spell pays for the kernel
# clearing its pages (the encoder's ~0.5 GB: about a second of CPU on a
# virtual machine); the process right after it reuses them. Without this,
# whichever capture ran first in a repetition carried that cost alone.
warm_up() { "$@" >/dev/null 2>&1 || true; }

declare -a our_cpu ffmpeg_cpu our_remux our_remux_process ffmpeg_remux
drops=()
for ((i = 0; i < reps; i++)); do
    warm_up "$tool" capture 3 "$work/warm.mov"
    read -r _ cpu < <(measure "$tool" capture "$seconds" "$work/ours.mov")
    our_cpu+=("$cpu")
    drops+=("$(sed -n 's/.*dropped=\([0-9]*\).*/\1/p' "$work/out.txt")")
    warm_up ffmpeg_capture 3 "$work/warm.mov"
    read -r _ cpu < <(measure ffmpeg_capture "$seconds" "$work/theirs.mov")
    ffmpeg_cpu+=("$cpu")
    # ffmpeg names dropped frames in its last stats line only when there are some.
    ffmpeg_drops=$(tr '\r' '\n' <"$work/err.txt" | grep 'frame=' | tail -1 | sed -n 's/.*drop=\([0-9]*\).*/\1/p' || true)
    ffmpeg_drops=${ffmpeg_drops:-0}

    cp "$work/ours.mov" "$work/a.mov"
    read -r wall _ < <(measure "$tool" remux "$work/a.mov" "$work/a.mp4")
    our_remux_process+=("$wall")
    our_remux+=("$(sed -n 's/^remux_seconds=//p' "$work/out.txt")")
    read -r wall _ < <(measure ffmpeg -nostdin -loglevel error -y -i "$work/ours.mov" -c copy -movflags +faststart "$work/b.mp4")
    ffmpeg_remux+=("$wall")
done

m_our_cpu=$(printf '%s\n' "${our_cpu[@]}" | median)
m_ffmpeg_cpu=$(printf '%s\n' "${ffmpeg_cpu[@]}" | median)
m_our_remux=$(printf '%s\n' "${our_remux[@]}" | median)
m_ffmpeg_remux=$(printf '%s\n' "${ffmpeg_remux[@]}" | median)
m_our_remux_process=$(printf '%s\n' "${our_remux_process[@]}" | median)
printf 'repetitions                %d\n' "$reps"
printf 'capture CPU s (60 s 1080p) ours %.2f  ffmpeg %.2f  ratio %.3f (goal <= 1.0)\n' \
    "$m_our_cpu" "$m_ffmpeg_cpu" "$(echo "$m_our_cpu / $m_ffmpeg_cpu" | bc -l)"
printf '  (each run: ours%s; ffmpeg%s)\n' "$(printf ' %.2f' "${our_cpu[@]}")" "$(printf ' %.2f' "${ffmpeg_cpu[@]}")"
printf 'dropped frames             ours %s  (ffmpeg drop=%s)\n' "${drops[*]}" "${ffmpeg_drops:-?}"
printf 'remux wall s (60 s .mov)   ours %.3f  ffmpeg -c copy %.3f  ratio %.3f (goal <= 1.1)\n' \
    "$m_our_remux" "$m_ffmpeg_remux" "$(echo "$m_our_remux / $m_ffmpeg_remux" | bc -l)"
printf '  (ours timed in the process that converts; with its start-up as a whole process: %.3f s, ratio %.3f)\n' \
    "$m_our_remux_process" "$(echo "$m_our_remux_process / $m_ffmpeg_remux" | bc -l)"
