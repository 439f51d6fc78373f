// typonaut-cli writing a 300-character word's list to /dev/null, beside cat
// copying the same bytes there. Both are whole processes, started alike.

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

const char *kListFile = "/tmp/typonaut-cli-bench.txt";

void BM_Cli(benchmark::State &state)
{
    const std::string word = WordOf(int(state.range(0)));
    for (auto _ : state) {
        if (Run({TYPONAUT_CLI, word}, "/dev/null") != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

void BM_Cat(benchmark::State &state)
{
    if (Run({TYPONAUT_CLI, WordOf(int(state.range(0)))}, kListFile) != 0)
        state.SkipWithError("typonaut-cli failed");
    for (auto _ : state) {
        if (Run({"cat", kListFile}, "/dev/null") != 0)
            state.SkipWithError("cat failed");
    }
    std::remove(kListFile);
}

// Process start-up makes single runs noisy: take the median of several.
BENCHMARK(BM_Cli)->Arg(300)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cat)->Arg(300)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv))
        return 1;
    reporter.PrintRatio("cli/cat", "BM_Cli", "BM_Cat", 300);
    return 0;
}
