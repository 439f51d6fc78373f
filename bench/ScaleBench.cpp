// typonaut-cli --match-file at zone-file scale: 10,000,000 names from a
// file in the page cache against 10,000 protected words, on one thread
// (-j 1) beside every core this process may use, both writing to
// /dev/null, interleaved; then one run of 200,000,000 names written into
// a pipe as they are read, as a zone would come, on every core: a block
// of 4,000,000 names made once and written 50 times, so that making them
// does not hold the run back. Words of 6 to 14 letters; one name in fifty
// a typo of a word (an edit of a..z), the rest random. And the first
// 1,000,000 names of the file beside what a shell user would do without
// --match: every word's list, sorted, against the sorted names (comm),
// into the same /dev/null.

#include "PrivateFolder.h"
#include "RatioReporter.h"
#include "Spawn.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Words = 10000;
constexpr long FileNames = 10'000'000;
constexpr long PipeNames = 200'000'000;
constexpr long BlockNames = 4'000'000;

struct Files {
    PrivateFolder folder{"typonaut-scale-bench"};
    std::filesystem::path words, names, firstNames;
    std::vector<std::string> protectedWords;
};

// Names one at a time: random ones of 6 to 16 letters and, one in fifty,
// a word with one letter changed, put in or left out.
class NameMaker
{
public:
    NameMaker(const std::vector<std::string> &words, std::uint64_t seed) : words_(words), state_(seed | 1) {}

    void append(std::string &out)
    {
        if (next() % 50 == 0) {
            std::string name = words_[next() % words_.size()];
            const std::size_t at = next() % name.size();
            switch (next() % 3) {
            case 0:
                name[at] = letter();
                break;
            case 1:
                name.insert(at, 1, letter());
                break;
            default:
                name.erase(at, 1);
            }
            (out += name) += '\n';
            return;
        }
        for (std::size_t n = 6 + next() % 11; n > 0; --n)
            out += letter();
        out += '\n';
    }

private:
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    char letter() { return char('a' + next() % 26); }

    const std::vector<std::string> &words_;
    std::uint64_t state_;
};

const Files &TheFiles()
{
    static const Files files = [] {
        Files f;
        f.words = f.folder.path() / "words.txt";
        f.names = f.folder.path() / "names.txt";
        f.firstNames = f.folder.path() / "first-names.txt";
        std::mt19937_64 random(20261222);
        std::ofstream words(f.words);
        for (int i = 0; i < Words; ++i) {
            std::string word;
            for (std::size_t n = 6 + random() % 9; n > 0; --n)
                word += char('a' + random() % 26);
            f.protectedWords.push_back(word);
            words << word << '\n';
        }
        std::ofstream names(f.names), firstNames(f.firstNames);
        NameMaker maker(f.protectedWords, 7);
        std::string block;
        for (long i = 0; i < FileNames; ++i) {
            maker.append(block);
            if (i < 1'000'000)
                firstNames << std::string_view(block).substr(block.rfind('\n', block.size() - 2) + 1);
            if (block.size() > (1 << 20)) {
                names << block;
                block.clear();
            }
        }
        names << block;
        return f;
    }();
    return files;
}

int Cores()
{
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

void BM_Match(benchmark::State &state)
{
    std::vector<std::string> command = {TYPONAUT_CLI, "--match-file", TheFiles().words.string()};
    if (state.range(0) == 1)
        command.push_back("-j1");
    const std::string names = TheFiles().names.string();
    for (auto _ : state) {
        if (Run(command, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

BENCHMARK(BM_Match)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FirstNames(benchmark::State &state)
{
    const std::string names = TheFiles().firstNames.string();
    for (auto _ : state) {
        if (Run({TYPONAUT_CLI, "--match-file", TheFiles().words.string()}, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

void BM_SortComm(benchmark::State &state)
{
    const std::string folder = TheFiles().folder.path().string();
    const std::string pipeline = "\"$0\" --unique < '" + folder + "/words.txt' | LC_ALL=C sort -u > '" + folder
                                 + "/entries.txt' && LC_ALL=C sort -u '" + folder + "/first-names.txt' | LC_ALL=C comm -12 '"
                                 + folder + "/entries.txt' -";
    for (auto _ : state) {
        if (Run({"/bin/sh", "-c", pipeline, TYPONAUT_CLI}, {nullptr, "/dev/null"}) != 0)
            state.SkipWithError("the pipeline failed");
    }
}

BENCHMARK(BM_FirstNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SortComm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Seconds for names made into a pipe as fast as `program` reads them; 0
// when the run failed.
double PipeSeconds(const std::vector<std::string> &program)
{
    // Made before the clock starts: it is not the program's time.
    NameMaker maker(TheFiles().protectedWords, 11);
    std::string block;
    for (long i = 0; i < BlockNames; ++i)
        maker.append(block);
    const FedRun run = RunFed(program, {.out = "/dev/null"}, [&](int fd) {
        for (long written = 0; written < PipeNames; written += BlockNames) {
            if (!WriteAll(fd, block.data(), block.size()))
                return false;
        }
        return true;
    });
    return run.fed && run.status == 0 ? run.seconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    TheFiles();
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 3))
        return 1;
    reporter.PrintRatio("match/one-thread time ratio with all cores for 10,000,000 names", "BM_Match/0", "BM_Match/1",
                        {.digits = 3, .after = " (" + std::to_string(Cores()) + " cores)"});
    reporter.PrintRatio("match/sort-comm time ratio for 10,000 words and 1,000,000 names", "BM_FirstNames/",
                        "BM_SortComm/", {.digits = 3, .after = ""});
    // The generator and the pipe alone, which the line's time includes.
    const double cat = PipeSeconds({"cat"});
    if (const double seconds = PipeSeconds({TYPONAUT_CLI, "--match-file", TheFiles().words.string()}); seconds > 0)
        std::printf("match time for 200,000,000 names against 10,000 words: %.1f s (%d cores); into cat: %.1f s\n",
                    seconds, Cores(), cat);
    return 0;
}
