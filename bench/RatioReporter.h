#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// Console output of the aggregates, and each benchmark's real time at
// each repetition kept so that ratios between them can be printed at the
// end, with their spread.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The repetitions come first, then their aggregates: only those
        // are shown.
        bool repeated = false;
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            repeated = repeated || run.repetitions > 1;
            times_[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedRealTime());
        }
        if (!repeated)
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
        std::vector<char *> args = {argv[0], times.data(), interleave.data()};
        args.insert(args.end(), argv + 1, argv + argc);
        int count = int(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    // Prints "<line>: R ±S<after> (cv A% and B%, N repetitions)", R the
    // median time of `name` over that of `floor` (each by its name and "/"
    // and its arguments), A and B their coefficients of variation over
    // the N repetitions, S the standard error of R they give (R times the
    // root of the sum of their squares, over the root of N), when both ran.
    // A ratio whose distance from a claimed figure is under 2 S is not
    // told from it.
    void PrintRatio(const std::string &line, const std::string &name, const std::string &floor,
                    const RatioFormat &format = {}) const
    {
        const double a = seconds(name), b = seconds(floor);
        if (a <= 0 || b <= 0)
            return;
        const double ratio = a / b, cvA = variation(name), cvB = variation(floor);
        const std::size_t repetitions = std::min(times_.at(name).size(), times_.at(floor).size());
        const double error = ratio * std::hypot(cvA, cvB) / std::sqrt(double(repetitions));
        std::printf("%s: %.*f ±%.*f%s (cv %.0f%% and %.0f%%, %zu repetitions)\n", line.c_str(), format.digits,
                    ratio, format.digits, error, format.after.c_str(), 100 * cvA, 100 * cvB, repetitions);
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
        const auto found = times_.find(name);
        if (found == times_.end())
            return 0;
        std::vector<double> times = found->second;
        const std::size_t half = times.size() / 2;
        std::nth_element(times.begin(), times.begin() + half, times.end());
        if (times.size() % 2 == 1)
            return times[half];
        return (times[half] + *std::max_element(times.begin(), times.begin() + half)) / 2;
    }

    // The standard deviation of its times over their mean; 0 for one
    // repetition.
    double variation(const std::string &name) const
    {
        const std::vector<double> &times = times_.at(name);
        if (times.size() < 2)
            return 0;
        double sum = 0, squares = 0;
        for (const double time : times)
            sum += time;
        const double mean = sum / double(times.size());
        for (const double time : times)
            squares += (time - mean) * (time - mean);
        return mean > 0 ? std::sqrt(squares / double(times.size() - 1)) / mean : 0;
    }

private:
    std::map<std::string, std::vector<double>> times_;
};
