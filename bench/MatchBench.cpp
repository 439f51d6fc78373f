// Matching names against protected words: the matcher (an index of the
// words' hashes, each hit checked exactly) beside the naive way (every
// entry of every list in one hash set, then one look-up a name), on the
// same words and names, made from a fixed seed. Both count the names that
// are an entry of some list. Then, each in a fresh process, the peak
// memory that each way adds to the names and words it is given.

#include "Matcher.h"
#include "MisspellList.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr int Words = 10000;
constexpr int Names = 1000000;

struct Data {
    std::vector<std::string> words, names;
};

// Words of 5 to 20 characters as domain names have them; about one name
// in ten an entry of some word's list, the rest random.
const Data &TheData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 random(20261222);
        const std::string characters = "abcdefghijklmnopqrstuvwxyz0123456789-.";
        const auto text = [&](std::size_t length) {
            std::string t;
            for (std::size_t i = 0; i < length; ++i)
                t += characters[random() % characters.size()];
            return t;
        };
        for (int i = 0; i < Words; ++i)
            d.words.push_back(text(5 + random() % 16));
        for (int i = 0; i < Names; ++i) {
            if (random() % 10 == 0) {
                const auto list = typonaut::BuildMisspellList(d.words[random() % d.words.size()]);
                d.names.push_back(list[random() % list.size()]);
            } else {
                d.names.push_back(text(5 + random() % 17));
            }
        }
        return d;
    }();
    return data;
}

std::size_t MatchByIndex(const Data &data)
{
    typonaut::Matcher matcher;
    typonaut::Characters characters;
    for (const auto &word : data.words) {
        typonaut::ToCharacters(word, false, characters);
        matcher.add(characters);
    }
    matcher.build();
    std::size_t listed = 0;
    for (const auto &name : data.names) {
        typonaut::ToCharacters(name, false, characters);
        bool found = false;
        matcher.match(characters, [&](std::size_t, const typonaut::Origin &) { found = true; });
        listed += found ? 1 : 0;
    }
    return listed;
}

std::size_t MatchBySet(const Data &data)
{
    std::unordered_set<std::string> entries;
    for (const auto &word : data.words) {
        typonaut::StreamMisspellList(word, [&](std::string_view entry) {
            entries.emplace(entry);
            return true;
        });
    }
    std::size_t listed = 0;
    for (const auto &name : data.names)
        listed += entries.count(name);
    return listed;
}

std::size_t expected = 0;

void Check(benchmark::State &state, std::size_t listed)
{
    if (expected == 0)
        expected = listed;
    else if (listed != expected)
        state.SkipWithError("the two ways found different names");
    state.counters["listed"] = double(listed);
}

void BM_Matcher(benchmark::State &state)
{
    const Data &data = TheData();
    for (auto _ : state)
        Check(state, MatchByIndex(data));
}

void BM_NaiveSet(benchmark::State &state)
{
    const Data &data = TheData();
    for (auto _ : state)
        Check(state, MatchBySet(data));
}

BENCHMARK(BM_Matcher)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NaiveSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

double StatusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024;
    }
    return 0;
}

// The peak that one way adds to the data it is given.
int PrintPeak(const std::string &way)
{
    const Data &data = TheData();
    const double before = StatusMegabytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // starts the peak over
    const std::size_t listed = way == "matcher" ? MatchByIndex(data) : MatchBySet(data);
    std::printf("%.1f %zu\n", StatusMegabytes("VmHWM:") - before, listed);
    return 0;
}

double PeakOf(const char *self, const char *way, std::size_t &listed)
{
    const std::string command = std::string(self) + " --peak=" + way;
    std::FILE *child = popen(command.c_str(), "r");
    double megabytes = 0;
    if (!child || std::fscanf(child, "%lf %zu", &megabytes, &listed) != 2)
        megabytes = 0;
    if (child)
        pclose(child);
    return megabytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0)
        return PrintPeak(argv[1] + 7);

    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 3))
        return 1;
    const double matcher = reporter.seconds("BM_Matcher/");
    const double naive = reporter.seconds("BM_NaiveSet/");
    if (matcher > 0 && naive > 0)
        std::printf("match/naive-set time ratio for 10,000 words and 1,000,000 names: %.2f\n", matcher / naive);

    std::fflush(stdout);
    std::size_t byIndex = 0, bySet = 0;
    const double ours = PeakOf(argv[0], "matcher", byIndex), theirs = PeakOf(argv[0], "naive", bySet);
    if (ours > 0 && theirs > 0 && byIndex == bySet)
        std::printf("match/naive-set peak memory ratio: %.3f (%.1f MB against %.1f MB)\n", ours / theirs, ours, theirs);
    return 0;
}
