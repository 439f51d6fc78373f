// typonaut-cli writing a 300-character word's list to /dev/null, beside cat
// copying the same bytes there, for an ASCII word and for one that mixes
// ASCII with "é" and "日". Both sides are whole processes, started alike
// and timed in real time.

#include "BenchWord.h"
#include "RatioReporter.h"
#include "Spawn.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum Word { Ascii, Mixed };

std::string WordFor(const benchmark::State &state)
{
    const int length = int(state.range(0));
    return state.range(1) == Ascii ? WordOf(length) : MixedWordOf(length);
}

std::string ListFileFor(const benchmark::State &state)
{
    return "/tmp/typonaut-cli-bench-" + std::to_string(state.range(1)) + ".txt";
}

void BM_Cli(benchmark::State &state)
{
    const std::string word = WordFor(state);
    for (auto _ : state) {
        if (Run({TYPONAUT_CLI, word}, {nullptr, "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

void BM_Cat(benchmark::State &state)
{
    const std::string list = ListFileFor(state);
    if (Run({TYPONAUT_CLI, WordFor(state)}, {nullptr, list.c_str()}) != 0)
        state.SkipWithError("typonaut-cli failed");
    for (auto _ : state) {
        if (Run({"cat", list}, {nullptr, "/dev/null"}) != 0)
            state.SkipWithError("cat failed");
    }
    std::remove(list.c_str());
}

// The file stays in the page cache from one repetition to the next.
BENCHMARK(BM_Cli)->Args({300, Ascii})->Args({300, Mixed})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Cat)->Args({300, Ascii})->Args({300, Mixed})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 9))
        return 1;
    reporter.PrintRatio("cli/cat", "BM_Cli", "BM_Cat", 300, "", "/0");
    reporter.PrintRatio("cli/cat", "BM_Cli", "BM_Cat", 300, ", non-ASCII word", "/1");
    return 0;
}
