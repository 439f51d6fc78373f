#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// How a ratio line writes its ratio. A struct, not a bare int: an int
// after three names would be taken for the length of the other
// PrintRatio.
struct RatioFormat {
    int digits = 2;    // places of the ratio
    std::string after; // what follows it on the line
};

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

    // Prints "<line>: R", R the time of `name` over that of `floor` (each
    // by its name and "/" and its arguments), when both ran.
    void PrintRatio(const std::string &line, const std::string &name, const std::string &floor,
                    const RatioFormat &format = {}) const
    {
        const double a = seconds(name), b = seconds(floor);
        if (a > 0 && b > 0)
            std::printf("%s: %.*f%s\n", line.c_str(), format.digits, a / b, format.after.c_str());
    }

    // Prints "<label> time ratio at <length> characters<note>: R" when both
    // ran.
    // `more` names any further arguments of the two benchmarks.
    void PrintRatio(const char *label, const std::string &name, const std::string &floor, int length,
                    const char *note = "", const std::string &more = "") const
    {
        // Appended, not "/" + ...: that trips GCC 12's -Wrestrict.
        std::string suffix = "/";
        suffix += std::to_string(length);
        suffix += more;
        std::string line = label;
        line += " time ratio at " + std::to_string(length) + " characters" + note;
        PrintRatio(line, name + suffix, floor + suffix);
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
