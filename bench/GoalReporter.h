#pragma once

// Prints as Google Benchmark's console does and keeps what each run
// measured, so that a bench can hold its figures to their goals and exit 1
// when one is missed, or when a goal's figure is missing because its case
// did not run (left out by --benchmark_filter, say).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : '/' + run.run_name.args);
            if (run.error_occurred)
                failed = true;
            else if (!run.aggregate_name.empty())
                aggregates[name + '|' + run.aggregate_name] = run.GetAdjustedRealTime();
            else {
                for (const auto &[counterName, counter] : run.counters)
                    counters[name + ':' + counterName] = counter.value;
            }
        }
    }

    // The median of a case's runs ("name[/args]") and a counter of its last
    // run ("name[/args]:counter"); nothing, and a goal missed, when the case
    // did not run.
    std::optional<double> median(const std::string &name) { return found(aggregates, name + "|median"); }

    // The lowest and highest of a case's runs, for a case registered with
    // `->Apply(GoalReporter::withBounds)`: with 7 runs or more they hold its median's 95 % bounds
    // (the chance that the median lies outside them is 2 / 2^n), which is
    // how the benches judge a goal: reached only below the upper bound.
    std::optional<double> lowest(const std::string &name) { return found(aggregates, name + "|lowest"); }
    std::optional<double> highest(const std::string &name) { return found(aggregates, name + "|highest"); }
    static void withBounds(benchmark::internal::Benchmark *bench)
    {
        bench->ComputeStatistics(
            "lowest", [](const std::vector<double> &runs) { return *std::min_element(runs.begin(), runs.end()); });
        bench->ComputeStatistics(
            "highest", [](const std::vector<double> &runs) { return *std::max_element(runs.begin(), runs.end()); });
    }
    std::optional<double> counter(const std::string &name) { return found(counters, name); }

    // Prints the figure against its goal (at most `goal`); remembers a miss.
    void hold(const std::string &what, double figure, double goal, const char *unit)
    {
        const bool reached = figure <= goal;
        missed = missed || !reached;
        std::printf("%s: %.3g %s, goal <= %.3g %s: %s\n", what.c_str(), figure, unit, goal, unit,
                    reached ? "reached" : "NOT REACHED");
    }

    // The load around the run, then 1 when a goal was missed or a run failed.
    int verdict() const
    {
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
        if (failed)
            std::printf("a run failed\n");
        return missed || failed ? 1 : 0;
    }

private:
    std::optional<double> found(const std::map<std::string, double> &figures, const std::string &name)
    {
        if (const auto figure = figures.find(name); figure != figures.end())
            return figure->second;
        std::printf("%s: no figure, the case did not run: NOT REACHED\n", name.c_str());
        missed = true;
        return std::nullopt;
    }

    std::map<std::string, double> aggregates; // "name[/args]|median" and the like → real time, in the bench's unit
    std::map<std::string, double> counters;   // "name[/args]:counter" → its value in the last run
    bool missed = false;
    bool failed = false;
};
