#pragma once

// Prints as Google Benchmark's console does and keeps what each run
// measured, so that a bench can hold its figures to their goals and exit 1
// when one is missed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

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
            else if (run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.aggregate_name.empty()) {
                for (const auto &[counterName, counter] : run.counters)
                    counters[name + ':' + counterName] = counter.value;
            }
        }
    }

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

    std::map<std::string, double> medians;  // "name[/args]" → median real time, in the bench's unit
    std::map<std::string, double> counters; // "name[/args]:counter" → its value in the last run

private:
    bool missed = false;
    bool failed = false;
};
