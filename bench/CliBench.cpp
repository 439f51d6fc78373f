// typonaut-cli writing lists into a pipe that this process drains, beside
// the same bytes written into the same kind of pipe from memory (the
// floor: a file mapped and written in 32 KiB writes) and by cat, which
// copies them from the page cache first (the peer): a 300-character word's
// list (ASCII and ASCII mixed with "é" and "日", each as lines, TSV and
// JSONL), the lists of 100,000 short words read from standard input, and
// their --unique --count. A pipe, not /dev/null: there the program's
// writes cost nothing and cat's copy does. All sides are whole processes,
// started alike and timed in real time. Then --unique --count of a long
// word beside walking its list as the program once did.
// And start-up, as a shell loop that calls it per domain has it:
// --domain --match on no names beside listing "cat"; and the whole
// command indexing 1,000,000 words of a file (-j 1, no names), beside
// sort -u taking the repeated ones out of the same file.

#include "BenchWord.h"
#include "FirstOccurrences.h"
#include "MisspellList.h"
#include "PrivateFolder.h"
#include "RatioReporter.h"
#include "Spawn.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Case { Ascii, Mixed, Tsv, Jsonl, MixedTsv, MixedJsonl, ShortWords, ShortUniqueCount, Cases };

constexpr int Length = 300;
constexpr int Words = 100000;
constexpr int LongLength = 16000;
constexpr int IndexWords = 1000000;

// The files of this run, in a folder of its own.
struct Files {
    PrivateFolder folder{"typonaut-cli-bench"};
    std::filesystem::path words, million;
    std::filesystem::path output[Cases]; // what typonaut-cli wrote, for the floor and cat
};

std::vector<std::string> Command(int c)
{
    switch (c) {
    case Ascii:
        return {TYPONAUT_CLI, WordOf(Length)};
    case Mixed:
        return {TYPONAUT_CLI, MixedWordOf(Length)};
    case Tsv:
        return {TYPONAUT_CLI, "--format=tsv", WordOf(Length)};
    case Jsonl:
        return {TYPONAUT_CLI, "--format=jsonl", WordOf(Length)};
    case MixedTsv:
        return {TYPONAUT_CLI, "--format=tsv", MixedWordOf(Length)};
    case MixedJsonl:
        return {TYPONAUT_CLI, "--format=jsonl", MixedWordOf(Length)};
    case ShortWords:
        return {TYPONAUT_CLI};
    }
    return {TYPONAUT_CLI, "--unique", "--count"};
}

const char *InputFor(const Files &files, int c)
{
    return c == ShortWords || c == ShortUniqueCount ? files.words.c_str() : nullptr;
}

// Runs `command` with its output into a pipe, read here to the end as a
// reader in a pipeline would; its exit status.
int RunIntoPipe(const std::vector<std::string> &command, const char *in)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Start(command, {.in = in, .outFd = ends[1]});
    ::close(ends[1]);
    static const auto buffer = std::make_unique<char[]>(1 << 20);
    while (::read(ends[0], buffer.get(), 1 << 20) > 0) {
    }
    ::close(ends[0]);
    return Wait(pid);
}

const Files &TheFiles()
{
    static const Files files = [] {
        Files f;
        f.words = f.folder.path() / "words.txt";
        {
            std::mt19937_64 random(20261223);
            std::ofstream words(f.words);
            for (int i = 0; i < Words; ++i) {
                std::string word(5 + random() % 8, ' ');
                for (char &c : word)
                    c = char('a' + random() % 26);
                words << word << '\n';
            }
        }
        f.million = f.folder.path() / "million.txt";
        {
            std::mt19937_64 random(20260120);
            std::ofstream words(f.million);
            for (int i = 0; i < IndexWords; ++i) {
                std::string word(6 + random() % 9, ' ');
                for (char &c : word)
                    c = char('a' + random() % 26);
                words << word << '\n';
            }
        }
        for (int c = 0; c < Cases; ++c) {
            f.output[c] = f.folder.path() / ("output-" + std::to_string(c) + ".txt");
            if (Run(Command(c), {.in = InputFor(f, c), .out = f.output[c].c_str()}) != 0)
                std::abort();
        }
        return f;
    }();
    return files;
}

void BM_Cli(benchmark::State &state)
{
    const int c = int(state.range(0));
    const auto command = Command(c);
    const char *in = InputFor(TheFiles(), c);
    for (auto _ : state) {
        if (RunIntoPipe(command, in) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

void BM_Cat(benchmark::State &state)
{
    const std::vector<std::string> command = {"cat", TheFiles().output[state.range(0)].string()};
    for (auto _ : state) {
        if (RunIntoPipe(command, nullptr) != 0)
            state.SkipWithError("cat failed");
    }
}

void BM_MemoryWrite(benchmark::State &state)
{
    const std::vector<std::string> command = {MEMORY_WRITER, TheFiles().output[state.range(0)].string()};
    for (auto _ : state) {
        if (RunIntoPipe(command, nullptr) != 0)
            state.SkipWithError("memory_writer failed");
    }
}

// What --unique --count cost before it counted from the word: each entry
// of the list made and asked whether it is the first with its text.
void BM_WalkCount(benchmark::State &state)
{
    const typonaut::PositionedWord<char> word(WordOf(int(state.range(0))));
    for (auto _ : state) {
        const typonaut::FirstOccurrences<char> firsts(word);
        std::size_t count = 0;
        typonaut::StreamMisspellEntries(word, [&](const typonaut::Entry<char> &entry) {
            count += firsts.isFirst(entry.origin()) ? 1 : 0;
            return true;
        });
        benchmark::DoNotOptimize(count);
    }
}

void BM_CliUniqueCount(benchmark::State &state)
{
    const std::vector<std::string> command = {TYPONAUT_CLI, "--unique", "--count", WordOf(int(state.range(0)))};
    for (auto _ : state) {
        if (RunIntoPipe(command, nullptr) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

// range(0) 0: --domain --match paypal.com with no names; 1: the list of
// "cat", as short a run as the command line has.
void BM_Startup(benchmark::State &state)
{
    const std::vector<std::string> command = state.range(0) == 0
        ? std::vector<std::string>{TYPONAUT_CLI, "--domain", "--match", "paypal.com"}
        : std::vector<std::string>{TYPONAUT_CLI, "cat"};
    for (auto _ : state) {
        if (RunIntoPipe(command, "/dev/null") != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

// range(0) 0: the command line; 1: sort -u. Each one's peak resident
// memory, the largest of its runs, in kB.
long IndexPeak[2];

void BM_Index(benchmark::State &state)
{
    const std::string million = TheFiles().million.string();
    const std::vector<std::string> command = state.range(0) == 0
        ? std::vector<std::string>{TYPONAUT_CLI, "-j", "1", "--match-file", million}
        : std::vector<std::string>{"sort", "-u", million};
    for (auto _ : state) {
        rusage usage{};
        if (Wait(Start(command, {.in = "/dev/null", .out = "/dev/null"}), &usage) != 0)
            state.SkipWithError("the command failed");
        IndexPeak[state.range(0)] = std::max(IndexPeak[state.range(0)], usage.ru_maxrss);
    }
}

// The files stay in the page cache from one repetition to the next.
BENCHMARK(BM_Cli)->DenseRange(0, Cases - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Cat)->DenseRange(0, Cases - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MemoryWrite)->DenseRange(0, Cases - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Index)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliUniqueCount)->Arg(LongLength)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WalkCount)->Arg(LongLength)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    TheFiles();
    RatioReporter reporter;
    // More than the others: a process in a pipe varies by 15% (cv) and far
    // more while other builds load the machine.
    if (!reporter.RunBenchmarks(argc, argv, 15))
        return 1;
    const std::pair<const char *, int> lines[] = {
        {"at 300 characters", Ascii},
        {"at 300 characters, non-ASCII word", Mixed},
        {"at 300 characters, tsv", Tsv},
        {"at 300 characters, jsonl", Jsonl},
        {"at 300 characters, non-ASCII word, tsv", MixedTsv},
        {"at 300 characters, non-ASCII word, jsonl", MixedJsonl},
        {"for 100,000 words of 5-12 letters", ShortWords},
        {"for 100,000 words of 5-12 letters, --unique --count", ShortUniqueCount},
    };
    for (const auto &[what, c] : lines) {
        std::string args = "/";
        args += std::to_string(c);
        reporter.PrintRatio(std::string("cli/cat time ratio ") + what, "BM_Cli" + args, "BM_Cat" + args);
        reporter.PrintRatio(std::string("cli/memory-write time ratio ") + what, "BM_Cli" + args,
                            "BM_MemoryWrite" + args);
    }
    reporter.PrintRatio("cli/true time ratio for --domain --match start-up", "BM_Startup/0", "BM_Startup/1");
    // In milliseconds, the benchmarks' unit.
    if (const double index = reporter.seconds("BM_Index/0"), sort = reporter.seconds("BM_Index/1"); index > 0 && sort > 0)
        std::printf("match time to index 1,000,000 words: %.2f s (peak %.0f MB; sort -u of the file: %.2f s, %.0f MB)\n",
                    index / 1000, double(IndexPeak[0]) / 1024, sort / 1000, double(IndexPeak[1]) / 1024);
    reporter.PrintRatio("cli/walk", "BM_CliUniqueCount", "BM_WalkCount", LongLength, ", --unique --count");
    return 0;
}
