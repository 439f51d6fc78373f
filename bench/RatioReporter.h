#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Console output as usual, and each benchmark's median real time kept so
// that ratios between them can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred)
                seconds_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Runs the benchmarks that the command line selects, `repetitions`
    // times each, in random interleaved order so that a drift in the
    // machine's speed falls on both sides of a ratio alike; false on a bad
    // argument. Arguments given override these defaults.
    bool RunBenchmarks(int argc, char **argv, int repetitions)
    {
        std::string times = "--benchmark_repetitions=" + std::to_string(repetitions);
        std::string interleave = "--benchmark_enable_random_interleaving=true";
        std::string aggregates = "--benchmark_report_aggregates_only=true";
        std::vector<char *> args = {argv[0], times.data(), interleave.data(), aggregates.data()};
        args.insert(args.end(), argv + 1, argv + argc);
        int count = int(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    // Prints "<label> time ratio at <length> characters<note>: R" when both
    // ran.
    // `more` names any further arguments of the two benchmarks.
    void PrintRatio(const char *label, const std::string &name, const std::string &floor, int length,
                    const char *note = "", const std::string &more = "") const
    {
        std::string suffix = "/";
        suffix += std::to_string(length);
        suffix += more;
        const double a = seconds(name + suffix), b = seconds(floor + suffix);
        if (a > 0 && b > 0)
            std::printf("%s time ratio at %d characters%s: %.2f\n", label, length, note, a / b);
    }

    // The median real time of a benchmark, by its name and "/" and its
    // arguments; 0 when it did not run.
    double seconds(const std::string &name) const
    {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> seconds_;
};
