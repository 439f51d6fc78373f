// typonaut-cli --domain --contains beside the same run without
// --contains (the floor), on all cores, 10,000 protected domains and
// 1,000,000 names read from the same file in the page cache, both writing
// to /dev/null (ContainsData.h). Then each side's peak memory, and a
// zone file's worth: the names 200 times over, 200,000,000, through a
// pipe. Last, a name of 1 MiB with --contains on one thread beside the
// same bytes as names of 19 characters.

#include "ContainsData.h"
#include "PrivateFolder.h"
#include "RatioReporter.h"
#include "Spawn.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Words = 10000;
constexpr int Names = 1000000;
constexpr int ZoneNames = 200000000;

struct Files {
    PrivateFolder folder{"typonaut-contains-bench"};
    std::filesystem::path words, names;
    // The same bytes: one name of labels, and a name a label.
    std::filesystem::path longName, shortNames;
};

const Files &TheFiles()
{
    static const Files files = [] {
        Files f;
        f.words = f.folder.path() / "words.txt";
        f.names = f.folder.path() / "names.txt";
        f.longName = f.folder.path() / "long-name.txt";
        f.shortNames = f.folder.path() / "short-names.txt";
        // Made in a child: a program started from here counts this
        // process's peak in its own, and the names take tens of megabytes
        // while they are made.
        const pid_t maker = ::fork();
        if (maker == 0) {
            const ContainsData data = MakeContainsData(Words, Names);
            std::ofstream words(f.words);
            for (const ContainsDomain &word : data.words)
                words << word.text() << '\n';
            std::ofstream names(f.names);
            for (const ContainsDomain &name : data.names)
                names << name.text() << '\n';
            // Names' letters by 15 as labels in front of "com": joined
            // by dots, one name under the line limit of 1 MiB.
            std::string letters, joined;
            for (const ContainsDomain &name : data.names) {
                for (const char c : name.base) {
                    if (c >= 'a' && c <= 'z')
                        letters += c;
                }
                if (letters.size() > std::size_t(1) << 20)
                    break;
            }
            for (std::size_t at = 0; joined.size() + 20 < std::size_t(1) << 20; at += 15)
                joined += letters.substr(at, 15) + ".com.";
            joined.back() = '\n';
            std::ofstream(f.longName) << joined;
            for (std::size_t i = 19; i < joined.size(); i += 20)
                joined[i] = '\n';
            std::ofstream(f.shortNames) << joined;
            names.close();
            words.close();
            ::_exit(names && words ? 0 : 1);
        }
        if (Wait(maker) != 0) {
            std::fprintf(stderr, "could not write the names\n");
            std::exit(1);
        }
        return f;
    }();
    return files;
}

std::vector<std::string> Command(bool contains)
{
    std::vector<std::string> command = {TYPONAUT_CLI, "--domain", "--match-file", TheFiles().words.string()};
    if (contains)
        command.push_back("--contains");
    return command;
}

void BM_Contains(benchmark::State &state)
{
    const auto command = Command(state.range(0) == 1);
    const std::string names = TheFiles().names.string();
    for (auto _ : state) {
        if (Run(command, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

BENCHMARK(BM_Contains)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LongName(benchmark::State &state)
{
    auto command = Command(true);
    command.push_back("-j1");
    const std::string names = (state.range(0) == 1 ? TheFiles().longName : TheFiles().shortNames).string();
    for (auto _ : state) {
        if (Run(command, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

BENCHMARK(BM_LongName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

double PeakMegabytes(bool contains)
{
    const std::string names = TheFiles().names.string();
    return RunPeakMegabytes(Command(contains), {names.c_str(), "/dev/null"});
}

// The seconds and peak megabytes of --contains over the names `times`
// times over, written into a pipe as fast as it takes them.
std::pair<double, double> ZoneRun(int times)
{
    // A block at a time, not the file whole, for the same reason.
    std::vector<char> block(1 << 20);
    const FedRun run = RunFed(Command(true), {.out = "/dev/null"}, [&](int fd) {
        for (int i = 0; i < times; ++i) {
            std::ifstream file(TheFiles().names, std::ios::binary);
            while (file.read(block.data(), std::streamsize(block.size())), file.gcount() > 0) {
                if (!WriteAll(fd, block.data(), std::size_t(file.gcount())))
                    return false;
            }
        }
        return true;
    });
    if (!run.fed || run.status != 0)
        return {0, 0};
    return {run.seconds, double(run.usage.ru_maxrss) / 1024};
}

} // namespace

int main(int argc, char **argv)
{
    TheFiles();
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 3))
        return 1;
    reporter.PrintRatio("match/whole time ratio for --contains, 10,000 brands and 1,000,000 names", "BM_Contains/1",
                        "BM_Contains/0");
    reporter.PrintRatio("contains/long-name time ratio, one name of 1 MiB over the same bytes as names of 19 "
                        "characters, 10,000 brands, one thread",
                        "BM_LongName/1", "BM_LongName/0");
    std::printf("match peak memory for --contains: %.0f MB; without: %.0f MB\n", PeakMegabytes(true),
                PeakMegabytes(false));
    std::fflush(stdout);
    const auto [seconds, megabytes] = ZoneRun(ZoneNames / Names);
    std::printf("match time for 200,000,000 names against 10,000 brands with --contains: %.0f s on all cores, "
                "peak memory %.0f MB\n",
                seconds, megabytes);
    return seconds > 0 ? 0 : 1;
}
