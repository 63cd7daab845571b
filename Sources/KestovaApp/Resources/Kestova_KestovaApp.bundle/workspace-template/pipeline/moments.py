"""The clip finder's two pipeline steps.

    python moments.py prepare <job folder> <prompt.txt>
    python moments.py finish <job folder> <result.json>

"prepare" turns the call's transcript, the user's editing and brand notes
and the active looks into the prompt of one AI search. "finish" turns the
search's result file into jobs/<stem>/shortlist.json (merged with the clips
found before) and appends the post ideas to jobs/<stem>/posts.json, then
prints the summary the application shows.

A reason meant for the user goes to standard error as one line starting
"ERROR: ", with exit status 1.
"""

import fcntl
import json
import math
import os
import re
import sys
from datetime import datetime, timezone
from pathlib import Path

import atomic

WORKSPACE = Path(__file__).resolve().parent.parent

SAFE_ID = re.compile(r"[A-Za-z0-9][A-Za-z0-9-]{0,31}", re.ASCII)
POST_TYPES = ("story", "opinion", "list", "myth_vs_fact", "how_to")
POST_STATUSES = ("proposed", "approved", "rejected")

CLIP_KEYS = {
    "id": "a short id: one capital letter (A, B, C…)",
    "title": "the reel's title, a few words",
    "tier": "\"strong\" or \"good\"",
    "start": "seconds into the call where the moment starts",
    "end": "seconds where it ends",
    "length": "end minus start, in seconds",
    "description": "one sentence on what happens",
    "point": "the one point the viewer takes away",
    "caption": "the post caption for the reel",
    "recommended": "true for the best few moments",
    "flags": "a list of short warnings (\"needs context\", \"crosstalk\"), may be empty",
    "template": "the id of the look that fits best, from the looks below",
    "templateReason": "why that look fits",
    "hookLine": "the strongest line of the moment, word for word",
    "hookType": "\"question\", \"belief\" or \"statement\"",
    "replaces": "the id of an earlier clip this one improves on, else leave it out",
    "spec": "the cut (below)",
}
SPEC_KEYS = {
    "segs": "a list of [start, end] pairs in seconds, in order: the parts of the call that make the reel",
    "title": "the title shown on the reel",
    "emph": "a word or two of the title to emphasise",
    "template": "the same look id as the clip's",
    "hook": "[start, end] in seconds of the hook line inside the cut",
    "hookLine": "the hook line again",
    "hookType": "the hook type again",
    "caption": "the caption again",
    "allowCut": "true when a segment may be trimmed to fit",
    "fix": "optional notes for the editor, else leave it out",
}
POST_KEYS = {
    "type": "one of " + ", ".join(f'"{t}"' for t in POST_TYPES),
    "hook": "the opening line",
    "body": "the main text",
    "cta": "an optional call to action",
    "xVariant": "an optional version of at most 280 characters",
    "sourceClipId": "the id of the clip the post comes from, if any",
    "sourceSentences": "optional list of line numbers of the transcript the post draws on",
    "imageTemplate": "optional: \"quote\", \"stat\" or \"list\" when the post should carry a picture",
}


class UserError(Exception):
    """A reason for the user: printed after "ERROR: ", exit status 1."""


# Files

def read_json(path: Path):
    """The parsed file, or None when it is missing, unreadable or not JSON."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None




def set_aside(path: Path):
    """Moves a damaged file of ours aside instead of overwriting it."""
    stamp = datetime.now(timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    target = path.with_name(f"{path.name}.damaged-{stamp}")
    n = 2
    while target.exists():
        target = path.with_name(f"{path.name}.damaged-{stamp}-{n}")
        n += 1
    os.rename(path, target)
    print(f"{path.name} could not be read and was moved to {target.name}", file=sys.stderr)


class PostsLock:
    """The lock every writer of jobs/<stem>/posts.json holds around its
    read-modify-write (the application takes it too)."""

    def __init__(self, job: Path):
        self.path = job / ".posts.lock"
        self.fd = None

    def __enter__(self):
        self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        fcntl.flock(self.fd, fcntl.LOCK_UN)
        os.close(self.fd)


def job_folder(argument: str) -> Path:
    job = Path(argument)
    if not job.is_dir():
        raise UserError("This call's job folder is missing.")
    return job


# prepare

def clock(seconds: float) -> str:
    seconds = max(0, int(seconds)) if math.isfinite(seconds) else 0
    return f"{seconds // 60}:{seconds % 60:02d}"


def timed_lines(words_all) -> list:
    """One line per transcript segment: "[start–end s] text"."""
    lines = []
    segments = words_all.get("segments") if isinstance(words_all, dict) else None
    for segment in segments if isinstance(segments, list) else []:
        if not isinstance(segment, dict):
            continue
        start, end, text = segment.get("start"), segment.get("end"), segment.get("text")
        if not (is_number(start) and is_number(end) and isinstance(text, str)) or not text.strip():
            continue
        lines.append(f"[{start:.2f}–{end:.2f}] {text.strip()}")
    return lines


def pool_looks(workspace: Path) -> list:
    """(id, name, description, fit) of every look of the active pool."""
    import look  # beside this script

    looks = []
    for template_id in look.active_pool(workspace):
        template = look.load_template(template_id, workspace)
        if template is None:
            continue
        fit = template.get("fit") if isinstance(template.get("fit"), dict) else {}
        fit_words = [w for words in fit.values() if isinstance(words, list) for w in words if isinstance(w, str)]
        looks.append((template_id, template.get("name", template_id), template.get("description", ""),
                      ", ".join(fit_words)))
    return looks


def read_text(path: Path):
    try:
        text = path.read_text(encoding="utf-8").strip()
    except (OSError, ValueError):
        return None
    return text or None


def contract() -> str:
    def keys(table):
        return "\n".join(f'  "{k}": {v}' for k, v in table.items())
    return (
        "Answer with one JSON object: {\"clips\": [...], \"posts\": [...], \"notes\": \"...\"}.\n"
        f"Each clip has these keys:\n{keys(CLIP_KEYS)}\n"
        f"Its \"spec\" has these keys:\n{keys(SPEC_KEYS)}\n"
        f"Each post has these keys:\n{keys(POST_KEYS)}\n"
        "Use seconds from the transcript's time stamps. Leave out moments that need the rest of the call to make sense."
    )


def prepare(job: Path, prompt_path: Path):
    words_all = read_json(job / "words_all.json")
    if not isinstance(words_all, dict):
        raise UserError("This call has no transcript yet.")
    lines = timed_lines(words_all)
    if not lines:
        raise UserError("This call's transcript has no speech in it.")

    parts = ["Find the strongest short vertical-video moments (reels) in this call, and post ideas drawn from it."]
    editing = read_text(WORKSPACE / "editing.md")
    if editing:
        parts.append("## How the user edits\n" + editing)
    brand = read_text(WORKSPACE / "brand.md")
    if brand:
        parts.append("## The user's brand\n" + brand)
    looks = pool_looks(WORKSPACE)
    if looks:
        parts.append("## Looks to choose from\n" + "\n".join(
            f"- {i}: {name}. {description} Fits: {fit}".rstrip() for i, name, description, fit in looks))
    parts.append("## Reply\n" + contract())
    parts.append("## Transcript\n" + "\n".join(lines))
    prompt_path.write_text("\n\n".join(parts) + "\n", encoding="utf-8")


# finish

def is_number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def usable_segs(spec) -> list:
    """The cut's [start, end] pairs, or [] when any is not a pair of numbers
    with start < end."""
    segs = spec.get("segs") if isinstance(spec, dict) else None
    if not isinstance(segs, list) or not segs:
        return []
    for seg in segs:
        if not (isinstance(seg, list) and len(seg) == 2 and all(is_number(v) for v in seg)
                and 0 <= seg[0] < seg[1]):
            return []
    return segs


def text_or_none(value):
    return value if isinstance(value, str) and value.strip() else None


def letters():
    """A, B, … Z, AA, AB, …"""
    n = 0
    while True:
        n += 1
        name, k = "", n
        while k:
            k, r = divmod(k - 1, 26)
            name = chr(65 + r) + name
        yield name


def clean_clip(raw: dict, segs: list) -> dict:
    """The clip with the types the application reads: wrong-typed optional
    keys are dropped, start, end and length filled from the cut."""
    clip = {}
    for key in ("tier", "description", "point", "caption", "template", "templateReason", "hookLine", "hookType"):
        if isinstance(raw.get(key), str):
            clip[key] = raw[key]
    clip["title"] = raw["title"].strip()
    for key in ("start", "end", "length"):
        if is_number(raw.get(key)):
            clip[key] = raw[key]
    clip.setdefault("start", min(s[0] for s in segs))
    clip.setdefault("end", max(s[1] for s in segs))
    clip.setdefault("length", round(clip["end"] - clip["start"], 2))
    if isinstance(raw.get("recommended"), bool):
        clip["recommended"] = raw["recommended"]
    if isinstance(raw.get("flags"), list):
        clip["flags"] = [f for f in raw["flags"] if isinstance(f, str)]
    spec = dict(raw["spec"])
    for key in ("template", "look"):
        if key in spec and not isinstance(spec[key], str):
            del spec[key]
    clip["spec"] = spec
    return clip


def overlap_half(a: dict, b: dict) -> bool:
    """The two clips share at least half of the shorter one."""
    if not all(is_number(c.get(k)) for c in (a, b) for k in ("start", "end")):
        return False
    shared = min(a["end"], b["end"]) - max(a["start"], b["start"])
    shorter = min(a["end"] - a["start"], b["end"] - b["start"])
    return shorter > 0 and shared >= shorter / 2


def rendered_ids(stem: str) -> set:
    """Upper-cased clip ids of the recording's reel files."""
    folder = WORKSPACE / "output" / stem
    try:
        names = [p.name for p in folder.iterdir() if p.suffix.lower() == ".mp4" and not p.name.startswith(".")]
    except OSError:
        return set()
    ids = set()
    for name in names:
        pieces = [p for p in Path(name).stem.split("_") if p]
        ids.add((pieces[0] if pieces else Path(name).stem).upper())
    return ids


def load_earlier(path: Path) -> dict:
    """The shortlist written before, {} when there is none; a damaged one is
    set aside rather than overwritten."""
    if not path.exists():
        return {}
    earlier = read_json(path)
    if isinstance(earlier, dict) and isinstance(earlier.get("clips"), list) \
            and all(isinstance(c, dict) and isinstance(c.get("id"), str) for c in earlier["clips"]):
        return earlier
    set_aside(path)
    return {}


def merge_clips(stem: str, earlier: list, found: list):
    """(kept earlier clips, new clips with their final ids, unusable texts,
    map of the search's ids to final ids)."""
    taken = {c["id"].upper() for c in earlier}
    with_reels = rendered_ids(stem)
    free = letters()
    renamed, fresh, unusable = {}, [], []
    kept = list(earlier)

    for raw in found:
        if not isinstance(raw, dict):
            unusable.append("A clip that was not an object.")
            continue
        label = raw.get("id") if isinstance(raw.get("id"), str) else "?"
        segs = usable_segs(raw.get("spec"))
        if not text_or_none(raw.get("title")):
            unusable.append(f"{label}: no title.")
            continue
        if not segs:
            unusable.append(f"{label} \u201c{raw['title'].strip()}\u201d: no usable cut.")
            continue
        clip = clean_clip(raw, segs)

        wanted = raw.get("id") if isinstance(raw.get("id"), str) else ""
        final = wanted.strip()
        if not SAFE_ID.fullmatch(final) or final.upper() in taken:
            final = next(x for x in free if x not in taken)
        taken.add(final.upper())
        if wanted:
            renamed.setdefault(wanted, final)
        clip = {"id": final, **clip}

        named = raw.get("replaces") if isinstance(raw.get("replaces"), str) else None
        replaced = None
        for old in kept:
            if old["id"].upper() in with_reels:
                continue
            if (named and old["id"].upper() == named.strip().upper()) or overlap_half(old, clip):
                replaced = old
                break
        if replaced is not None:
            kept.remove(replaced)
            clip["replaces"] = replaced["id"]
        fresh.append(clip)
    return kept, fresh, unusable, renamed


def clean_post(raw: dict, renamed: dict):
    """A new post in the file's format (its id given later), or None
    without text."""
    hook, body = raw.get("hook"), raw.get("body")
    if not text_or_none(hook) and not text_or_none(body):
        return None
    post = {
        "id": "",
        "type": raw.get("type") if raw.get("type") in POST_TYPES else "opinion",
        "hook": hook if isinstance(hook, str) else "",
        "body": body if isinstance(body, str) else "",
        "status": "proposed",
    }
    for key in ("cta", "xVariant", "imageTemplate", "imageSize"):
        if isinstance(raw.get(key), str):
            post[key] = raw[key]
    source = raw.get("sourceClipId")
    if isinstance(source, str):
        post["sourceClipId"] = renamed.get(source, source)
    sentences = raw.get("sourceSentences")
    if isinstance(sentences, list) and all(isinstance(s, int) and not isinstance(s, bool) for s in sentences):
        post["sourceSentences"] = sentences
    if is_number(raw.get("faceTime")):
        post["faceTime"] = raw["faceTime"]
    return post


def append_posts(job: Path, stem: str, found: list, renamed: dict) -> int:
    """Appends the new posts with fresh ids, keeping every existing one;
    the number appended."""
    if not found:
        return 0
    path = job / "posts.json"
    with PostsLock(job):
        existing = []
        version = 1
        if path.exists():
            current = read_json(path)
            if isinstance(current, dict) and isinstance(current.get("posts"), list) \
                    and all(isinstance(p, dict) and isinstance(p.get("id"), str) for p in current["posts"]) \
                    and isinstance(current.get("version"), int) and isinstance(current.get("stem"), str):
                existing, version = current["posts"], current["version"]
            else:
                set_aside(path)
        used = {p["id"] for p in existing}
        added = []
        n = 0
        for raw in found:
            post = clean_post(raw, renamed) if isinstance(raw, dict) else None
            if post is None:
                continue
            n += 1
            while f"p{n}" in used:
                n += 1
            post["id"] = f"p{n}"
            used.add(post["id"])
            added.append(post)
        if added:
            document = {"posts": existing + added, "stem": stem, "version": version}
            atomic.write_json(path, document)
    return len(added)


def plural(n: int, noun: str) -> str:
    return f"{n} {noun}" + ("" if n == 1 else "s")


def summary(fresh: list, posts: int) -> str:
    lines = [f"Found {plural(len(fresh), 'reel moment')} and {plural(posts, 'post idea')}."]
    if fresh:
        lines += ["", "## Shortlist", "", "| Id | Moment | Time |", "|---|---|---|"]
        for clip in fresh:
            title = clip["title"].replace("|", "\\|")
            lines.append(f"| {clip['id']} | {title} | {clock(clip['start'])}\u2013{clock(clip['end'])} |")
    return "\n".join(lines)


def finish(job: Path, result_path: Path):
    result = read_json(result_path)
    output = result.get("structured_output") if isinstance(result, dict) else None
    if not isinstance(output, dict) or not isinstance(output.get("clips"), list):
        raise UserError("The reel search sent back a reply that can't be read. Try again.")
    stem = job.name
    shortlist_path = job / "shortlist.json"
    earlier = load_earlier(shortlist_path)

    kept, fresh, unusable, renamed = merge_clips(stem, earlier.get("clips", []), output["clips"])
    posts = output.get("posts") if isinstance(output.get("posts"), list) else []
    old_unusable = [u for u in earlier.get("unusable", []) if isinstance(u, str)] \
        if isinstance(earlier.get("unusable"), list) else []

    shortlist = {
        "recording": stem,
        "createdAt": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "clips": kept + fresh,
    }
    if old_unusable or unusable:
        shortlist["unusable"] = old_unusable + unusable
    notes = output.get("notes")
    if isinstance(notes, str) and notes.strip():
        shortlist["notes"] = notes.strip()
    atomic.write_json(shortlist_path, shortlist)

    added = append_posts(job, stem, posts, renamed)
    print(summary(fresh, added))


def main(argv) -> int:
    if len(argv) != 4 or argv[1] not in ("prepare", "finish"):
        print("usage: moments.py prepare <job> <prompt.txt> | finish <job> <result.json>", file=sys.stderr)
        return 2
    try:
        if argv[1] == "prepare":
            prepare(Path(argv[2]), Path(argv[3]))
        else:
            finish(job_folder(argv[2]), Path(argv[3]))
    except UserError as reason:
        print(f"ERROR: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
