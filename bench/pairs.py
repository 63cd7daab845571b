#!/usr/bin/python3
"""Interleaved pairs of two commands, the measured side against its
baseline, with the figures the benchmarks quote.

    bench/pairs.py [--pairs N] [--warm-up] [--goal METRIC<=RATIO ...]
                   [--label-a NAME] [--label-b NAME] [--before-a CMD] [--before-b CMD]
                   -- 'COMMAND A' 'COMMAND B'

Each command runs under bash, N times (default 5), A and B alternating
which goes first, after one untimed run of each with --warm-up. Every run
gives its wall time and the CPU time (user + system) of everything it
started; a command may print more figures as lines "value NAME SECONDS"
(for instance the moment of a first frame), and may print "wall SECONDS"
to replace the wall time with the part that counts. --before-a and
--before-b run untimed right before each run of their side (a file to
work on, a short warm-up of the same program). For each figure the
ratios A/B are taken pair by pair; the report gives their median with the
lowest and highest, the medians of both sides, and the load average before
and after. A goal is reached only when the noise decides it: when the 95 %
bounds of the median ratio (`median_bounds`) lie below it. A median below
the goal whose bounds still hold it is a verdict left open, and not
reached: another run at the same load may give the other verdict. With
--goal, the program exits 1 when a goal is not reached, so a benchmark
that stops reaching its goal fails; a goal that can't be judged (its figure
missing from a run, or 0 on the baseline's side) fails as well.

Also imported by the Python benchmarks: `measure`, `Pairs`, `report`,
`median_bounds`.
"""

import argparse
import math
import os
import re
import resource
import statistics
import subprocess
import sys
import time

VALUE = re.compile(r"^(value (?P<name>[\w.-]+)|(?P<wall>wall)) (?P<seconds>[-+0-9.eE]+)\s*$")


def measure(run):
    """Wall and CPU seconds of `run()` (which waits for its children), with
    the figures it returns as a dict. A `run` with a `prepare` attribute has
    it called first, untimed."""
    if hasattr(run, "prepare"):
        run.prepare()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    extra = run() or {}
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    figures = {"wall": wall, "cpu": cpu}
    figures.update(extra)
    return figures


def run_untimed(command):
    if command and subprocess.run(["bash", "-c", command], stdout=subprocess.DEVNULL).returncode != 0:
        raise SystemExit(f"failed: {command}")


def shell(command, before=None):
    """A run of `command` under bash that reads its "value" lines, after
    the untimed `before`."""
    def run():
        done = subprocess.run(["bash", "-c", command], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, errors="replace")
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            raise SystemExit(f"failed ({done.returncode}): {command}")
        figures = {}
        for line in done.stdout.splitlines():
            match = VALUE.match(line.strip())
            if match:
                figures[match["name"] or "wall"] = float(match["seconds"])
        return figures
    run.prepare = lambda: run_untimed(before)
    return run


class Pairs:
    """Figures of the measured side and of each baseline, run by run. Each
    round runs every side once, forwards in even rounds and backwards in odd
    ones, so that no side always runs first or right after another."""

    def __init__(self, *labels):
        self.labels = labels
        self.figures = [[] for _ in labels]
        self.load_before = os.getloadavg()
        self.load_after = None

    def run(self, count, *runs, warm_up=False, progress=True):
        if warm_up:
            for run in runs:
                measure(run)
        for index in range(count):
            order = list(zip(self.figures, runs))
            for figures, run in order if index % 2 == 0 else reversed(order):
                figures.append(measure(run))
            if progress:
                print(f"round {index + 1}: " + "; ".join(
                    f"{name} " + "/".join(f"{side[-1][name]:.3f}" for side in self.figures)
                    for name in self.names()), file=sys.stderr)
        self.load_after = os.getloadavg()
        return self

    def names(self):
        every = [run for side in self.figures for run in side]
        return [name for name in self.figures[0][0] if all(name in run for run in every)]

    def own_names(self):
        """Figures only the measured side gives (a count of dropped frames)."""
        return [name for name in self.figures[0][0] if name not in self.names()]

    def ratios(self, name, baseline=1):
        return [a[name] / b[name] for a, b in zip(self.figures[0], self.figures[baseline]) if b[name] > 0]


def median_bounds(ratios):
    """The 95 % bounds (lowest, highest) of the median of `ratios`: the
    k-th lowest and k-th highest, k the largest with P(Binomial(n, 1/2) < k)
    at most 2.5 % (the sign test's interval, which assumes nothing of the
    noise's shape); the lowest and highest of fewer than 6 ratios."""
    ordered = sorted(ratios)
    n = len(ordered)
    k, tail = 0, 0.0
    while k < n // 2 and tail + math.comb(n, k) / 2**n <= 0.025:
        tail += math.comb(n, k) / 2**n
        k += 1
    k = max(k, 1)
    return ordered[k - 1], ordered[n - k]


def reached(ratios, goal):
    """Whether the rounds show `goal` reached: the upper bound of their
    median below it."""
    return median_bounds(ratios)[1] < goal


def report(pairs, goals=None, title=None, out=sys.stdout):
    """Prints the figures of the measured side against each baseline;
    returns the goals not reached (see the module's note), among them those
    that can't be judged.
    `goals` maps a figure, or (a figure, a baseline's label), to the highest
    median ratio that reaches it."""
    goals = goals or {}
    if title:
        print(title, file=out)
    missed = []
    measured = pairs.labels[0]
    for baseline in range(1, len(pairs.labels)):
        label = pairs.labels[baseline]
        print(f"{len(pairs.figures[0])} interleaved pairs, {measured} / {label}; load average "
              f"{pairs.load_before[0]:.2f} before, {pairs.load_after[0]:.2f} after", file=out)
        runs = pairs.figures[0] + pairs.figures[baseline]
        present = [name for name in pairs.figures[0][0] if all(name in run for run in runs)]
        wanted = {key if isinstance(key, str) else key[0]
                  for key in goals if isinstance(key, str) or key[1] == label}
        for name in sorted(wanted - set(present)):
            lacking = sum(name not in run for run in runs)
            print(f"  {name:<14} goal <= {goals.get((name, label), goals.get(name)):g}: NOT JUDGED, the figure "
                  f"is missing from {lacking} of {len(runs)} runs", file=out)
            missed.append((name, label))
        for name in present:
            a = [run[name] for run in pairs.figures[0]]
            b = [run[name] for run in pairs.figures[baseline]]
            goal = goals.get((name, label), goals.get(name))
            if goal is not None and any(value <= 0 for value in b):
                print(f"  {name:<14} {measured} {a}, {label} {b}  goal <= {goal:g}: NOT JUDGED, the figure is 0 "
                      f"on the baseline's side", file=out)
                missed.append((name, label))
                continue
            ratios = pairs.ratios(name, baseline)
            if not ratios:  # a count that is 0 on the baseline's side
                print(f"  {name:<14} {measured} {a}, {label} {b}", file=out)
                continue
            median = statistics.median(ratios)
            verdict = ""
            if goal is not None:
                low, high = median_bounds(ratios)
                verdict = (f"  goal <= {goal:g}: {'reached' if reached(ratios, goal) else 'NOT REACHED'} "
                           f"(95 % bounds of the median {low:.3f}–{high:.3f})")
                if not reached(ratios, goal):
                    missed.append((name, label))
            print(f"  {name:<14} ratio {median:.3f} (spread {min(ratios):.3f}–{max(ratios):.3f})   "
                  f"{measured} {statistics.median(a):.3f} s, {label} {statistics.median(b):.3f} s{verdict}",
                  file=out)
    for name in pairs.own_names():
        print(f"  {name:<14} {measured} {[run.get(name) for run in pairs.figures[0]]}", file=out)
    return missed


def parse_goal(text):
    name, _, ratio = text.partition("<=")
    if not name or not ratio:
        raise argparse.ArgumentTypeError(f"a goal reads METRIC<=RATIO, not {text!r}")
    return name.strip(), float(ratio)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--warm-up", action="store_true")
    parser.add_argument("--goal", type=parse_goal, action="append", default=[])
    parser.add_argument("--label-a", default="ours")
    parser.add_argument("--label-b", default="baseline")
    parser.add_argument("--before-a")
    parser.add_argument("--before-b")
    parser.add_argument("--title")
    parser.add_argument("a")
    parser.add_argument("b")
    options = parser.parse_args()
    if options.pairs < 1:
        parser.error("at least one pair")
    pairs = Pairs(options.label_a, options.label_b).run(options.pairs, shell(options.a, options.before_a),
                                                        shell(options.b, options.before_b),
                                                        warm_up=options.warm_up)
    return 1 if report(pairs, dict(options.goal), options.title) else 0


if __name__ == "__main__":
    sys.exit(main())
