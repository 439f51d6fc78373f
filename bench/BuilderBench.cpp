// The builder writing every entry's bytes and line break into a reused
// buffer, beside a floor of the same shape: the same number of entries of
// the same sizes, each copied from one hot source into the same buffer.

#include "BenchWord.h"
#include "MisspellList.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int Lengths[] = {10, 100, 300, 1000};

// A 1 MiB buffer that starts over when full, as an output buffer would.
class Sink
{
public:
    Sink() : buffer_(1 << 20) {}

    // Room for `size` bytes at the end.
    char *reserve(std::size_t size)
    {
        if (buffer_.size() - used_ < size)
            used_ = 0;
        return buffer_.data() + used_;
    }
    void commit(char *end) { used_ = std::size_t(end - buffer_.data()); }
    void put(const char *bytes, std::size_t size)
    {
        char *at = reserve(size);
        std::memcpy(at, bytes, size);
        commit(at + size);
    }
    void clobber()
    {
        benchmark::DoNotOptimize(buffer_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

std::int64_t ListBytes(std::size_t n)
{
    // Entries of n - 1, n, n + 1 and n characters, each with its line break.
    return std::int64_t(n * n + 26 * n * (n + 1) + 26 * (n + 1) * (n + 2) + n * (n - 1) / 2 * (n + 1));
}

// One word and one sink for each length, which both sides use: where the
// source and the buffer lie decides much of a copy's speed.
struct Setting {
    explicit Setting(int length) : word(WordOf(length)) {}
    const typonaut::PositionedWord<char> word;
    Sink sink;
};

Setting &SettingFor(const benchmark::State &state)
{
    static std::map<int, Setting> settings;
    const int length = int(state.range(0));
    return settings.try_emplace(length, length).first->second;
}

void BM_Builder(benchmark::State &state)
{
    Setting &setting = SettingFor(state);
    const typonaut::PositionedWord<char> &word = setting.word;
    Sink &sink = setting.sink;
    for (auto _ : state) {
        typonaut::StreamMisspellEntries(word, [&](const typonaut::Entry<char> &entry) {
            char *end = entry.copyTo(sink.reserve(entry.maxSize() + 1));
            *end++ = '\n';
            sink.commit(end);
            return true;
        });
        sink.clobber();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * ListBytes(word.size()));
}

void BM_CopyFloor(benchmark::State &state)
{
    const std::size_t n = std::size_t(state.range(0));
    Setting &setting = SettingFor(state);
    // The word's text ends in its terminating NUL, so n + 1 bytes can be read.
    const char *source = setting.word.text().data();
    Sink &sink = setting.sink;
    const auto copies = [&](std::size_t count, std::size_t length) {
        for (std::size_t i = 0; i < count; ++i) {
            char *at = sink.reserve(length + 1);
            std::memcpy(at, source, length);
            at[length] = '\n';
            sink.commit(at + length + 1);
        }
    };
    for (auto _ : state) {
        copies(n, n - 1);
        copies(26 * n, n);
        copies(26 * (n + 1), n + 1);
        copies(n * (n - 1) / 2, n);
        sink.clobber();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * ListBytes(n));
}

BENCHMARK(BM_Builder)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_CopyFloor)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->UseRealTime()->MinTime(0.2);

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 9))
        return 1;
    for (int length : Lengths)
        reporter.PrintRatio("builder/copy-floor", "BM_Builder", "BM_CopyFloor", length);
    return 0;
}
