// Builder throughput in output bytes per second, beside a plain memcpy of
// the same number of bytes.

#include "BenchWord.h"
#include "MisspellList.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kLengths[] = {10, 100, 300};

std::size_t ListBytes(const std::string &word)
{
    std::size_t bytes = 0;
    typonaut::StreamMisspellList(word, [&](std::string_view entry) {
        bytes += entry.size();
        return true;
    });
    return bytes;
}

void BM_Stream(benchmark::State &state)
{
    const std::string word = WordOf(int(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        typonaut::StreamMisspellList(word, [&](std::string_view entry) {
            benchmark::DoNotOptimize(entry.data());
            bytes += entry.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ListBytes(word)));
}

// Entries are mostly changed in place, so the bare stream writes far fewer
// bytes than it hands on; a consumer that copies each entry out, as the
// command-line tool does, pays for every byte.
void BM_StreamCopy(benchmark::State &state)
{
    const std::string word = WordOf(int(state.range(0)));
    std::vector<char> sink(1 << 20);
    for (auto _ : state) {
        std::size_t used = 0;
        typonaut::StreamMisspellList(word, [&](std::string_view entry) {
            if (sink.size() - used < entry.size())
                used = 0;
            std::memcpy(sink.data() + used, entry.data(), entry.size());
            used += entry.size();
            return true;
        });
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ListBytes(word)));
}

void BM_List(benchmark::State &state)
{
    const std::string word = WordOf(int(state.range(0)));
    for (auto _ : state) {
        auto list = typonaut::BuildMisspellList(word);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ListBytes(word)));
}

void BM_Memcpy(benchmark::State &state)
{
    const std::size_t bytes = ListBytes(WordOf(int(state.range(0))));
    std::vector<char> from(bytes, 'x'), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_Stream)->Arg(10)->Arg(100)->Arg(300);
BENCHMARK(BM_StreamCopy)->Arg(10)->Arg(100)->Arg(300);
BENCHMARK(BM_List)->Arg(10)->Arg(100)->Arg(300);
BENCHMARK(BM_Memcpy)->Arg(10)->Arg(100)->Arg(300);

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv))
        return 1;

    for (int length : kLengths) {
        reporter.PrintRatio("builder/memcpy", "BM_Stream", "BM_Memcpy", length);
        reporter.PrintRatio("builder+copy/memcpy", "BM_StreamCopy", "BM_Memcpy", length);
        reporter.PrintRatio("list/memcpy", "BM_List", "BM_Memcpy", length);
    }
    return 0;
}
