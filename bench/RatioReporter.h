#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Console output as usual, and each benchmark's time per iteration kept so
// that ratios between them can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions, the median stands for the benchmark.
        for (const Run &run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred)
                seconds_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Runs the benchmarks that the command line selects; false on a bad
    // argument.
    bool RunBenchmarks(int argc, char **argv)
    {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    // Prints "<label> time ratio at <length> characters: R" when both ran.
    void PrintRatio(const char *label, const std::string &name, const std::string &floor, int length) const
    {
        std::string suffix = "/";
        suffix += std::to_string(length);
        const auto a = seconds_.find(name + suffix), b = seconds_.find(floor + suffix);
        if (a != seconds_.end() && b != seconds_.end())
            std::printf("%s time ratio at %d characters: %.2f\n", label, length, a->second / b->second);
    }

private:
    std::map<std::string, double> seconds_;
};
