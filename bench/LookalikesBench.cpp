// Reading 1,000,000 names through the table of lookalikes beside copying
// the same names, the least that a reading does. The names are as a feed
// has them: ASCII letters, one in fifty with a digit for a letter, one in
// a hundred with an accent or a Cyrillic letter.

#include "Lookalikes.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> &TheNames()
{
    static const std::vector<std::string> names = [] {
        std::mt19937_64 random(20261226);
        const std::vector<std::string> suffixes = {"com", "net", "org", "de", "co.uk", "io", "com.au", "xyz"};
        const std::vector<std::string> unicode = {"é", "ö", "а", "е", "ь", "о"};
        std::vector<std::string> all;
        for (int i = 0; i < 1000000; ++i) {
            std::string name;
            for (std::size_t n = 5 + random() % 10; n > 0; --n)
                name += char('a' + random() % 26);
            if (random() % 50 == 0)
                name[random() % name.size()] = "013457"[random() % 6];
            if (random() % 100 == 0)
                name.insert(random() % name.size(), unicode[random() % unicode.size()]);
            all.push_back(name + '.' + suffixes[random() % suffixes.size()]);
        }
        return all;
    }();
    return names;
}

void BM_Read(benchmark::State &state)
{
    const typonaut::Lookalikes table(TYPONAUT_SOURCE_LOOKALIKES);
    const std::vector<std::string> &names = TheNames();
    typonaut::Lookalikes::Read read;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string &name : names) {
            table.read(name, read);
            total += read.text.size() + read.from.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State &state)
{
    const std::vector<std::string> &names = TheNames();
    std::string copy;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string &name : names) {
            copy.assign(name);
            total += copy.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TheNames();
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 9))
        return 1;
    reporter.PrintRatio("lookalikes/copy time ratio for reading 1,000,000 names", "BM_Read/", "BM_Copy/");
}
