"""Repairs the cut of one reel so that build.py accepts it.

    render_clip.py repair jobs/<stem> <reel key>

Run in the workspace with KV_ALLOWED_STEM=<stem>, after build.py rejected the
cut. Rewrites the "segs" of that render entry: pairs that are no pairs of
numbers dropped, every segment clamped to the source, its edges moved out to
the edges of the words they cut through, overlaps merged, slivers dropped, a
cut that is too short widened along the transcript (later words first, then
earlier ones) and one that is too long shortened from its end. spec.json is
replaced atomically, and only when the repaired cut passes build.py's rules.

Exits: 0 when the entry now passes; 1 when it can't be fixed (the reason on
"COULDN'T FIX: <reason>", also "stopped by SIGTERM" when the run was
stopped); 2 with "REFUSED: <reason>" as build.py refuses. Its ffmpeg ends
with it, as build.py's does.
"""

import sys
from pathlib import Path

import atomic
import cut


def _number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and value == value \
        and abs(value) != float("inf")


def _snap(start: float, end: float, words) -> tuple:
    for word_start, word_end, _ in words:
        if word_start < start < word_end:
            start = word_start
        if word_start < end < word_end:
            end = word_end
    return start, end


def _widen(parts, duration: float, words) -> list:
    """Longer until MIN_TOTAL: the last segment takes the following words,
    then the first takes the words before it; without words, plain time."""
    total = sum(e - s for s, e in parts)
    start, end = parts[-1]
    for word_start, word_end, _ in words:
        if total >= cut.MIN_TOTAL:
            break
        if word_start >= end - 1e-6 and word_end <= duration:
            total += word_end - end
            end = word_end
    parts[-1] = (start, end)
    start, end = parts[0]
    for word_start, word_end, _ in reversed(words):
        if total >= cut.MIN_TOTAL:
            break
        if word_end <= start + 1e-6 and word_start >= 0:
            total += start - word_start
            start = word_start
    parts[0] = (start, end)
    if total < cut.MIN_TOTAL:
        last_start, last_end = parts[-1]
        grow = min(cut.MIN_TOTAL - total, duration - last_end)
        parts[-1] = (last_start, last_end + grow)
        total += grow
    if total < cut.MIN_TOTAL:
        first_start, first_end = parts[0]
        grow = min(cut.MIN_TOTAL - total, first_start)
        parts[0] = (first_start - grow, first_end)
    return parts


def repaired(segs, duration: float, words) -> list:
    """The repaired cut as [[start, end]]; raises cut.Rejected when nothing
    usable is left."""
    parts = []
    for seg in segs if isinstance(segs, list) else []:
        if not (isinstance(seg, list) and len(seg) == 2 and all(_number(v) for v in seg)):
            continue
        start, end = max(0.0, float(seg[0])), min(duration, float(seg[1]))
        if end <= start:
            continue
        start, end = _snap(start, end, words)
        parts.append((max(0.0, start), min(duration, end)))
    if not parts:
        raise cut.Rejected("cut", "no part of it lies within the source")
    parts.sort()
    merged = [parts[0]]
    for start, end in parts[1:]:
        if start <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], end))
        else:
            merged.append((start, end))
    kept = [p for p in merged if p[1] - p[0] >= cut.MIN_SEGMENT] or [max(merged, key=lambda p: p[1] - p[0])]
    if sum(e - s for s, e in kept) < cut.MIN_TOTAL:
        kept = _widen(kept, duration, words)
    while len(kept) > 1 and sum(e - s for s, e in kept) - (kept[-1][1] - kept[-1][0]) >= cut.MAX_TOTAL:
        kept.pop()
    over = sum(e - s for s, e in kept) - cut.MAX_TOTAL
    if over > 0:
        kept[-1] = (kept[-1][0], kept[-1][1] - over)
    result = [[round(s, 3), round(e, 3)] for s, e in kept]
    cut.check_segs(result, duration)
    return result


def repair(argv) -> int:
    try:
        if len(argv) != 3 or argv[0] != "repair":
            raise cut.Refused("usage: render_clip.py repair jobs/<stem> <reel key>")
        stem = cut.allowed_stem()
        job = cut.folder_of(argv[1], "jobs", stem)
        key = argv[2]
        if not cut.is_file_name(key) or not cut.is_clip_id(cut.letter(key)):
            raise cut.Refused(f"{key!r} is not a reel key")
        spec = cut.read_json(job / "spec.json")
        if not isinstance(spec, dict) or not isinstance(spec.get(key), dict):
            raise cut.Refused(f"spec.json has no entry {key}")
    except cut.Refused as refusal:
        print(f"REFUSED: {refusal}", flush=True)
        return 2
    try:
        source = cut.Source(job / "src.mp4")
        entry = spec[key]
        entry["segs"] = repaired(entry.get("segs"), source.duration, cut.words(job))
        atomic.write_json(job / "spec.json", spec)
    except cut.Rejected as rejection:
        print(f"COULDN'T FIX: {rejection.what}: {rejection.reason}", flush=True)
        return 1
    print(f"{key} repaired: {entry['segs']}", flush=True)
    return 0


def main(argv) -> int:
    cut.stop_on_signals()
    try:
        return repair(argv)
    except (cut.Stopped, Exception) as error:  # noqa: BLE001 - every failure ends as the run's one line
        print(f"COULDN'T FIX: {cut.failure_reason(error)}", flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
