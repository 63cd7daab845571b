"""pipeline/look.py: templates, the reel style and the look and cold open of a clip."""

import importlib.util
import json
from pathlib import Path

import pytest

CASES = json.loads((Path(__file__).resolve().parent.parent / "Data" / "look-cases.json").read_text(encoding="utf-8"))


@pytest.fixture
def look(workspace):
    """look.py as the workspace holds it."""
    spec = importlib.util.spec_from_file_location("look", workspace / "pipeline" / "look.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def holds(expected, actual, at=""):
    """Every key of `expected` in `actual` with the same value, at every depth."""
    if isinstance(expected, dict):
        assert isinstance(actual, dict), at
        for key, value in expected.items():
            assert key in actual, f"missing {at}.{key}"
            holds(value, actual[key], f"{at}.{key}")
    elif isinstance(expected, bool) or isinstance(actual, bool):
        assert actual is expected, f"{at}: expected {expected!r}, got {actual!r}"
    else:
        assert actual == expected, f"{at}: expected {expected!r}, got {actual!r}"


def write(path: Path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(value if isinstance(value, str) else json.dumps(value), encoding="utf-8")


@pytest.mark.parametrize("case", CASES["templates"], ids=lambda c: c["name"])
def test_template_cases(look, case):
    decoded = look.decode_template(case["input"])
    if case.get("fails"):
        assert decoded is None
    else:
        holds(case["expect"], decoded)


@pytest.mark.parametrize("case", CASES["styles"], ids=lambda c: c["name"])
def test_style_cases(look, case):
    decoded = look.decode_style(case["input"])
    if case.get("fails"):
        assert decoded is None
        return
    holds(case["expect"], decoded)
    for key in case.get("absent", []):
        assert key not in decoded


def test_colors(look):
    for case in CASES["colors"]:
        expected = tuple(case["rgb"]) if case["rgb"] is not None else None
        assert look.color_from_hex(case["text"]) == expected, case["text"]


def test_builtins_decode_to_themselves(look, workspace):
    folder = workspace / "pipeline" / "templates"
    assert sorted(p.stem for p in folder.glob("*.json")) == sorted(look.BUILTIN_ORDER)
    for template_id in look.BUILTIN_ORDER:
        written = json.loads((folder / f"{template_id}.json").read_text(encoding="utf-8"))
        assert look.decode_template(written) == written, template_id
        assert look.load_template(template_id, workspace) == written


def test_load_template_takes_ids_from_file_names(look, workspace):
    write(workspace / "templates" / "custom-12.json", {"id": "boxed", "name": "Mine", "builtin": True,
                                                       "hook": {"radius": 500}})
    mine = look.load_template("custom-12", workspace)
    assert (mine["id"], mine["name"], mine["builtin"], mine["hook"]["radius"]) == ("custom-12", "Mine", False, 60)
    write(workspace / "templates" / "custom-13.json", "[1]")
    assert look.load_template("custom-13", workspace) is None
    assert look.load_template("custom-14", workspace) is None


@pytest.mark.parametrize("unsafe", ["../x", "custom-1/../../x", "custom-", "CUSTOM-1", "custom-1\n", "custom-١",
                                    "x", "", None, 3, "../pipeline/templates/boxed"])
def test_unsafe_template_ids_are_refused(look, workspace, unsafe):
    for path in (workspace / "x.json", workspace / "templates" / "x.json", workspace / "templates" / "CUSTOM-1.json",
                 workspace / "pipeline" / "templates" / "x.json"):
        write(path, {"name": "planted"})
    assert look.template_path(unsafe, workspace) is None
    assert look.load_template(unsafe, workspace) is None


def test_editing_style(look, workspace):
    write(workspace / "editing.json", {"captions": {"size": 70.9}, "look": "teal", "pool": ["mono"]})
    style = look.editing_style(workspace)
    assert (style["captions"]["size"], style["look"], style["pool"]) == (70, "teal", ["mono"])
    write(workspace / "editing.json", "{damaged")
    assert look.editing_style(workspace) == look.decode_style({})


@pytest.mark.parametrize("editing, pool", [
    (None, ["boxed", "editorial", "cinematic"]),
    ({"pool": ["ink", "teal", "nope", "../x"]}, ["boxed", "lowerthird"]),
    ({"pool": ["ink", "classic"]}, ["boxed", "boxed"]),
    ({"pool": [], "look": "dim"}, ["boxed", "editorial", "cinematic"]),
    ({"look": "dim"}, ["cinematic", "boxed", "editorial"]),
    ({"look": "teal"}, ["lowerthird", "boxed", "editorial", "cinematic"]),
    ({"pool": "boxed", "look": "beige"}, ["editorial", "boxed", "cinematic"]),
    ({"look": "boxed"}, ["boxed", "editorial", "cinematic"]),
    ("[not, an object", ["boxed", "editorial", "cinematic"]),
])
def test_active_pool(look, workspace, editing, pool):
    path = workspace / "editing.json"
    if editing is None:
        path.unlink(missing_ok=True)
    else:
        write(path, editing)
    assert look.active_pool(workspace) == pool


@pytest.fixture
def job(workspace):
    """A recording with four shortlisted clips and the default pool."""
    folder = workspace / "jobs" / "call"
    write(folder / "shortlist.json", {"clips": [{"id": i, "title": i} for i in ("X", "Y", "Z", "a")]})
    write(workspace / "editing.json", {"pool": ["boxed", "editorial", "cinematic"]})
    return folder


def test_look_choice_order(look, workspace, job):
    def chosen(clip, entry=None):
        return look.clip_template("call", clip, entry, workspace)["id"]

    # The pool by the clip's place in the shortlist (ids upper-cased).
    assert [chosen(c) for c in ("X", "Y", "z", "A")] == ["boxed", "editorial", "cinematic", "boxed"]
    # The render entry's template, older ids mapped, wins over the pool.
    assert chosen("Y", {"template": "teal"}) == "lowerthird"
    assert chosen("Y", {"template": "quote"}) == "quote"
    # The user's choice wins over both; the last of two spellings counts.
    write(job / "templates.json", {"y": "mono", "a": "karaoke", "A": "pop"})
    assert chosen("Y", {"template": "quote"}) == "mono"
    assert chosen("a") == "pop"
    # Ids without a template fall through, one source after the other.
    write(job / "templates.json", {"Y": "nope", "Z": "../../x", "X": 7})
    assert chosen("Y", {"template": "unknown"}) == "editorial"
    assert chosen("Z", {"template": "quote"}) == "quote"
    assert chosen("X") == "boxed"
    # Not in the shortlist, nothing chosen: the fallback.
    assert chosen("Q") == "boxed"
    # A damaged templates.json is no choice.
    write(job / "templates.json", "{")
    assert chosen("Z") == "cinematic"


def test_pool_follows_editing_and_custom_looks(look, workspace, job):
    write(workspace / "templates" / "custom-1.json", {"name": "Mine"})
    write(workspace / "editing.json", {"pool": ["custom-1", "ink"]})
    assert [look.clip_template("call", c, None, workspace)["id"] for c in ("X", "Y", "Z")] == \
        ["custom-1", "boxed", "custom-1"]


def test_fallback_without_any_template_file(look, workspace, job):
    for path in (workspace / "pipeline" / "templates").glob("*.json"):
        path.unlink()
    template = look.clip_template("call", "X", {"template": "quote"}, workspace)
    assert template == look.decode_template({})


def test_unsafe_stem_reads_no_job_files(look, workspace):
    write(workspace / "templates.json", {"A": "mono"})
    write(workspace / "coldopen.json", {"A": False})
    for stem in ("..", "../jobs", "", "."):
        assert look.clip_template(stem, "A", None, workspace)["id"] == "boxed"
        assert look.cold_open(stem, "A", {"hook": [1, 2]}, workspace) is True


@pytest.mark.parametrize("hook, switches, editing, opens", [
    ([1.0, 2.5], None, {}, True),
    ([1, 2], None, {"coldOpen": False}, False),
    ([1, 2], None, {"coldOpen": 0}, True),
    ([1, 2], None, {"coldOpen": "false"}, True),
    ([1, 2], {"a": False}, {}, False),
    ([1, 2], {"A": True}, {"coldOpen": False}, True),
    ([1, 2], {"B": False}, {}, True),
    ([1, 2], {"A": 0, "B": False}, {}, True),
    ([1, 2], {"a": True, "A": False}, {"coldOpen": True}, False),
    ([1, 2], "[true]", {"coldOpen": False}, False),
    # No hook range: never, whatever the switch and the default say.
    (None, {"A": True}, {"coldOpen": True}, False),
    ([2, 1], {"A": True}, {}, False),
    ([1, 1], {"A": True}, {}, False),
    ([1], {"A": True}, {}, False),
    (["1", "2"], {"A": True}, {}, False),
    ([True, 2], {"A": True}, {}, False),
])
def test_cold_open_decision(look, workspace, job, hook, switches, editing, opens):
    if switches is not None:
        write(job / "coldopen.json", switches)
    write(workspace / "editing.json", editing)
    entry = {} if hook is None else {"hook": hook}
    assert look.cold_open("call", "A", entry, workspace) is opens
