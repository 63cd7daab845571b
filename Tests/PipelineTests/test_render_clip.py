"""pipeline/render_clip.py repair: refusals, the repairs of a cut, and what
is written."""

import json

import pytest

from pipeline_job import STEM, make_job, make_plain, pipeline_modules, words_at

KEY = "B_short-cut"


@pytest.fixture
def modules(workspace):
    return pipeline_modules(workspace)


@pytest.fixture
def plain(tmp_path):
    return make_plain(tmp_path / "media" / "plain.mp4", 10)


def repair(run_script, key=KEY, job=f"jobs/{STEM}", stem=STEM, verb="repair"):
    env = {"KV_ALLOWED_STEM": stem} if stem is not None else {}
    return run_script("render_clip.py", [verb, job, key], env=env)


# Words every 0.5 s: 1.0–1.4, 1.5–1.9, … 8.5–8.9.
WORDS = [(1.0 + 0.5 * i, 1.4 + 0.5 * i, f"w{i}") for i in range(16)]


@pytest.mark.parametrize("segs, repaired", [
    # Clamped to the source (10 s) and snapped to the words it cuts through.
    ([[-2, 1.2], [7.7, 14]], [[0.0, 1.4], [7.5, 10.0]]),
    # Overlaps merged, slivers dropped.
    ([[1.0, 3.0], [2.5, 4.4], [6.0, 6.2]], [[1.0, 4.4]]),
    # Out of order: played in time order after the merge.
    ([[5.0, 7.4], [1.0, 2.4]], [[1.0, 2.4], [5.0, 7.4]]),
    # Too short: widened word by word after the cut, then before it.
    ([[8.0, 8.4]], [[5.5, 8.9]]),
    ([[3.0, 4.4]], [[3.0, 6.4]]),
    # Pairs that are no pairs dropped.
    ([[1, "x"], [2.0, 5.4], "y"], [[2.0, 5.4]]),
])
def test_repairs(modules, segs, repaired):
    render_clip = modules[3]
    assert render_clip.repaired(segs, 10.0, WORDS) == repaired


def test_repairs_without_words_and_long_cuts(modules):
    cut, render_clip = modules[0], modules[3]
    assert render_clip.repaired([[4.0, 4.6]], 10.0, []) == [[4.0, 7.0]]
    assert render_clip.repaired([[9.0, 9.6]], 10.0, []) == [[7.0, 10.0]]
    assert render_clip.repaired([[0, 100], [110, 200], [210, 250]], 300.0, []) == [[0, 100], [110, 190]]
    for segs, duration in (([[20, 30]], 10.0), ([], 10.0), ("x", 10.0), ([[0, 2]], 2.0)):
        with pytest.raises(cut.Rejected):
            render_clip.repaired(segs, duration, [])


def test_rewrites_only_that_entry_and_build_accepts_it(workspace, run_script, modules, plain):
    cut = modules[0]
    spec = {KEY: {"segs": [[2.0, 2.3]], "title": "Short cut", "hook": [2.0, 2.3]},
            "C_other": {"segs": [[5, 6]], "title": "Other"}}
    job = make_job(workspace, plain, spec, words=words_at(*[(s, e) for s, e, _ in WORDS]))
    result = repair(run_script)
    assert result.status == 0, result
    written = json.loads((job / "spec.json").read_text(encoding="utf-8"))
    assert written["C_other"] == spec["C_other"]
    assert written[KEY]["title"] == "Short cut" and written[KEY]["hook"] == [2.0, 2.3]
    cut.check_segs(written[KEY]["segs"], 10.0)
    assert sorted(p.name for p in job.iterdir()) == ["spec.json", "src.mp4", "words_all.json"]


def test_an_unrepairable_cut_leaves_spec_json_alone(workspace, run_script, plain):
    spec = {KEY: {"segs": [[30, 40]], "title": "Outside"}}
    job = make_job(workspace, plain, spec)
    before = (job / "spec.json").read_bytes()
    result = repair(run_script)
    assert result.status == 1
    assert result.stdout.startswith("COULDN'T FIX: ")
    assert (job / "spec.json").read_bytes() == before


@pytest.mark.parametrize("case", [
    dict(stem=None),
    dict(stem="other"),
    dict(job="jobs/other"),
    dict(job=f"jobs/{STEM}/.."),
    dict(key="-B_x"),
    dict(key="../B_x"),
    dict(key="B_missing"),
    dict(verb="fix"),
], ids=lambda case: ",".join(f"{k}={v}" for k, v in case.items()))
def test_refuses_as_build_does(workspace, run_script, plain, case):
    job = make_job(workspace, plain, {KEY: {"segs": [[2.0, 2.3]]}, "-B_x": {"segs": [[2, 3]]}})
    before = (job / "spec.json").read_bytes()
    result = repair(run_script, **case)
    assert result.status == 2, result
    assert result.stdout.startswith("REFUSED: ")
    assert (job / "spec.json").read_bytes() == before
