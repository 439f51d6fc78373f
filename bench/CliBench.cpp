// typonaut-cli writing a 300-character word's list to /dev/null, beside cat
// copying the same bytes there, for an ASCII word and for one that mixes
// ASCII with "é" and "日". Both sides are whole processes, started alike
// and timed in real time.

#include "BenchWord.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

// Runs the command with standard output going to `out`; returns its status.
int Run(std::vector<std::string> command, const char *out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (auto &part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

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
        if (Run({TYPONAUT_CLI, word}, "/dev/null") != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

void BM_Cat(benchmark::State &state)
{
    const std::string list = ListFileFor(state);
    if (Run({TYPONAUT_CLI, WordFor(state)}, list.c_str()) != 0)
        state.SkipWithError("typonaut-cli failed");
    for (auto _ : state) {
        if (Run({"cat", list}, "/dev/null") != 0)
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
