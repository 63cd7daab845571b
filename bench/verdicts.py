"""Rounds of interleaved pairs (bench/pairs.py) until every goal's verdict
is decided, so that a bench run again at the same load gives the same
verdicts.

A goal is decided when the 95 % bounds of its median ratio
(pairs.median_bounds) lie both below its limit or both above it. A bench
runs at least `least` rounds; it goes on while a goal is undecided, up to
`most`, and then says which goals were still undecided: their median lies
within the noise of the limit, and another run may give the other
verdict. An undecided goal is not reached (pairs.report judges so).

    import verdicts
    verdicts.run(pairs.Pairs(...), runs, goals, least=9, most=21)
"""

import sys

import pairs
from pairs import median_bounds


def _ratios(result, goal):
    """The pairwise ratios of a goal: a figure, or (a figure, a baseline's
    label) as pairs.report takes them; the first baseline for a figure."""
    name, label = goal if isinstance(goal, tuple) else (goal, result.labels[1])
    return result.ratios(name, result.labels.index(label)) if name in result.names() else []


def undecided(result, goals):
    """The goals whose verdict the rounds so far leave open."""
    left = []
    for goal, limit in goals.items():
        ratios = _ratios(result, goal)
        if not ratios:
            left.append(goal)
            continue
        low, high = median_bounds(ratios)
        if low <= limit <= high:
            left.append(goal)
    return left


def run(result, runs, goals, least, most, warm_up=False, out=sys.stderr):
    """Runs `least` rounds of `runs` into `result` (a pairs.Pairs), then
    two more at a time (one forwards, one backwards) while a goal is
    undecided and fewer than `most` were run. Returns `result`."""
    result.run(least, *runs, warm_up=warm_up)
    while len(result.figures[0]) < most and undecided(result, goals):
        print(f"{len(result.figures[0])} rounds: still undecided: "
              + ", ".join(_name(goal) for goal in undecided(result, goals)), file=out)
        result.run(min(2, most - len(result.figures[0])), *runs)
    return result


def report(result, goals, out=sys.stdout):
    """After pairs.report: each goal's bounds and whether its verdict was
    decided, with the rounds it took."""
    left = undecided(result, goals)
    for goal, limit in goals.items():
        ratios = _ratios(result, goal)
        if not ratios:
            print(f"  {_name(goal)}: no figure to judge", file=out)
            continue
        low, high = median_bounds(ratios)
        state = ("UNDECIDED: the goal lies within them, not reached" if goal in left
                 else "decided: below the goal" if high < limit else "decided: above the goal")
        print(f"  {_name(goal)}: 95 % bounds of the median {low:.3f}–{high:.3f} after {len(ratios)} rounds, "
              f"goal <= {limit:g}: {state}", file=out)


def _name(goal):
    return f"{goal[0]} / {goal[1]}" if isinstance(goal, tuple) else goal
