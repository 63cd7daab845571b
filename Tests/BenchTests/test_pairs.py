"""bench/pairs.py's verdicts: a goal is reached or missed by its median
ratio, and a goal it can't judge (its figure missing from a run, or 0 on
the baseline's side) fails the bench rather than going unjudged."""

import importlib.util
import io
import os
import pathlib
import subprocess
import sys

import pytest

PAIRS = pathlib.Path(os.environ.get("KESTOVA_PAIRS", pathlib.Path(__file__).resolve().parents[2] / "bench/pairs.py"))
spec = importlib.util.spec_from_file_location("pairs", PAIRS)
pairs = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pairs)


def judged(figures, goals, labels=("ours", "baseline")):
    """The goals missed and the report, for runs that gave `figures`: one
    list of runs (dicts of figures) per side."""
    measured = pairs.Pairs(*labels)
    measured.figures = figures
    measured.load_after = measured.load_before
    out = io.StringIO()
    return pairs.report(measured, goals, out=out), out.getvalue()


@pytest.mark.parametrize("ours, baseline, missed, said", [
    ([{"peak": 1.1}, {"peak": 1.2}], [{"peak": 1.0}, {"peak": 1.0}], [], "reached"),
    ([{"peak": 1.5}, {"peak": 1.6}], [{"peak": 1.0}, {"peak": 1.0}], [("peak", "baseline")], "NOT REACHED"),
    # A run that printed no figure, on either side.
    ([{"peak": 1.0}, {}], [{"peak": 1.0}, {"peak": 1.0}], [("peak", "baseline")],
     "NOT JUDGED, the figure is missing from 1 of 4 runs"),
    ([{"peak": 1.0}, {"peak": 1.0}], [{}, {}], [("peak", "baseline")],
     "NOT JUDGED, the figure is missing from 2 of 4 runs"),
    # A figure of 0 on the baseline's side in one run or in all.
    ([{"peak": 1.0}, {"peak": 1.0}], [{"peak": 0.0}, {"peak": 1.0}], [("peak", "baseline")],
     "NOT JUDGED, the figure is 0 on the baseline's side"),
    ([{"peak": 0.0}, {"peak": 0.0}], [{"peak": 0.0}, {"peak": 0.0}], [("peak", "baseline")],
     "NOT JUDGED, the figure is 0 on the baseline's side"),
], ids=["reached", "missed", "missing on our side", "missing on the baseline's", "0 once", "0 always"])
def test_a_goal_is_reached_missed_or_fails_unjudged(ours, baseline, missed, said):
    found, text = judged([ours, baseline], {"peak": 1.25})
    assert found == missed, text
    assert said in text


def test_a_goal_for_one_baseline_is_judged_against_that_one_only():
    figures = [[{"cpu": 1.0}], [{"cpu": 0.0}], [{"cpu": 1.0}]]
    found, text = judged(figures, {("cpu", "pipe"): 1.1}, labels=("ours", "one run", "pipe"))
    assert found == [], text  # 0 on "one run", which has no goal: shown, not judged
    found, text = judged(figures, {("cpu", "one run"): 1.1}, labels=("ours", "one run", "pipe"))
    assert found == [("cpu", "one run")], text


def test_the_command_exits_1_when_a_goal_cant_be_judged(tmp_path):
    def run(a, b, goal):
        return subprocess.run([sys.executable, str(PAIRS), "--pairs", "2", "--goal", goal, "--", a, b],
                              capture_output=True, text=True)

    reached = run("echo value peak_memory 1.0", "echo value peak_memory 1.0", "peak_memory<=1.25")
    assert reached.returncode == 0, reached.stdout + reached.stderr
    assert "reached" in reached.stdout
    for a, b in [("echo value peak_memory 1.0", "echo value peak_memory 0"),
                 ("echo value peak_memory 1.0", "true"),
                 ("true", "true")]:
        failed = run(a, b, "peak_memory<=1.25")
        assert failed.returncode == 1, (a, b, failed.stdout)
        assert "NOT JUDGED" in failed.stdout
