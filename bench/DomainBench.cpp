// typonaut-cli --match-file with --domain --confusables beside plain
// --match, on all cores and with -j 1, on the same 10,000 protected
// domains and 1,000,000 names read
// from the same file in the page cache, both writing to /dev/null. The
// names are as a zone or a day's new domains have them: ASCII but for one
// in a hundred in punycode, one in fifty a typo of a protected domain (an
// edit of ldh characters, another suffix, capitals, a subdomain, a
// lookalike). Then one name of 1 MiB, 524,001 labels, beside the same
// bytes as a label a line: the time for a name grows with its length
// alone. Then each side's peak memory, from one run each.

#include "PrivateFolder.h"
#include "RatioReporter.h"
#include "Spawn.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unicode/uidna.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Words = 10000;
constexpr int Names = 1000000;

struct Files {
    PrivateFolder folder{"typonaut-domain-bench"};
    std::filesystem::path words, names, longName, labelLines;
};

std::string Punycode(const std::string &unicode)
{
    UErrorCode status = U_ZERO_ERROR;
    static UIDNA *idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    char out[256];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, unicode.data(), int32_t(unicode.size()), out, sizeof out, &info, &status);
    return U_SUCCESS(status) ? std::string(out, std::size_t(length)) : unicode;
}

const Files &TheFiles()
{
    static const Files files = [] {
        Files f;
        f.words = f.folder.path() / "words.txt";
        f.names = f.folder.path() / "names.txt";
        f.longName = f.folder.path() / "long-name.txt";
        f.labelLines = f.folder.path() / "label-lines.txt";
        {
            std::ofstream longName(f.longName), labelLines(f.labelLines);
            for (int i = 0; i < 524000; ++i) {
                longName << "a.";
                labelLines << "a\n";
            }
            longName << "paypa1.com\n";
            labelLines << "paypa1.com\n";
        }
        std::mt19937_64 random(20261222);
        const std::string ldh = "abcdefghijklmnopqrstuvwxyz0123456789-";
        const std::vector<std::string> suffixes = {"com", "net", "org", "de", "co.uk", "io", "com.au", "xyz"};
        const auto label = [&](std::size_t length) {
            std::string t;
            for (std::size_t i = 0; i < length; ++i)
                t += ldh[random() % 26];
            return t;
        };
        const auto suffix = [&] { return suffixes[random() % suffixes.size()]; };
        std::vector<std::string> bases;
        std::ofstream words(f.words);
        for (int i = 0; i < Words; ++i) {
            bases.push_back(label(5 + random() % 10));
            words << bases.back() << '.' << suffix() << '\n';
        }
        const std::vector<std::string> cyrillic = {"\xD0\xB0", "\xD0\xB5", "\xD0\xBE", "\xD1\x80", "\xD1\x81"};
        std::ofstream names(f.names);
        for (int i = 0; i < Names; ++i) {
            const auto kind = random() % 100;
            if (kind == 0) {
                std::string unicode = label(3 + random() % 8) + cyrillic[random() % cyrillic.size()] + label(2);
                names << Punycode(unicode + "." + suffix()) << '\n';
                continue;
            }
            if (kind > 2) {
                names << label(5 + random() % 12) << '.' << suffix() << '\n';
                continue;
            }
            std::string base = bases[random() % bases.size()];
            const std::size_t at = random() % base.size();
            switch (random() % 6) {
            case 0:
                base[at] = ldh[random() % ldh.size()];
                break;
            case 1:
                base.insert(at, 1, ".-0"[random() % 3]);
                break;
            case 2:
                base.erase(at, 1);
                break;
            case 3:
                for (char &c : base)
                    c = char(c - 'a' + 'A');
                break;
            case 4:
                base = "www." + base;
                break;
            default:
                base.replace(at, 1, base[at] == 'm' ? "rn" : "0");
            }
            names << base << '.' << suffix() << '\n';
        }
        return f;
    }();
    return files;
}

// On every core this process may use (the default), or with -j 1.
std::vector<std::string> Command(bool domain, bool oneThread = false)
{
    std::vector<std::string> command = {TYPONAUT_CLI, "--match-file", TheFiles().words.string()};
    if (oneThread)
        command.push_back("-j1");
    if (domain) {
        command.push_back("--domain");
        command.push_back("--confusables");
    }
    return command;
}

void BM_Match(benchmark::State &state)
{
    const auto command = Command(state.range(0) == 1, state.range(1) == 1);
    const std::string names = TheFiles().names.string();
    for (auto _ : state) {
        if (Run(command, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

BENCHMARK(BM_Match)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_LongName(benchmark::State &state)
{
    const auto command = Command(true, true);
    const std::string names = (state.range(0) == 1 ? TheFiles().longName : TheFiles().labelLines).string();
    for (auto _ : state) {
        if (Run(command, {names.c_str(), "/dev/null"}) != 0)
            state.SkipWithError("typonaut-cli failed");
    }
}

BENCHMARK(BM_LongName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peak resident size of one run.
double PeakMegabytes(bool domain)
{
    const std::string names = TheFiles().names.string();
    return RunPeakMegabytes(Command(domain), {names.c_str(), "/dev/null"});
}

} // namespace

int main(int argc, char **argv)
{
    TheFiles();
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 7))
        return 1;
    const std::string line = "match/plain time ratio for --domain --confusables, 10,000 words and 1,000,000 names";
    reporter.PrintRatio(line + ", all cores", "BM_Match/1/0", "BM_Match/0/0");
    reporter.PrintRatio(line + ", -j 1", "BM_Match/1/1", "BM_Match/0/1");
    reporter.PrintRatio("one-name/a-label-a-line time ratio for 1 MiB of 524,001 labels, --domain --confusables -j 1",
                        "BM_LongName/1", "BM_LongName/0");
    std::printf("match peak memory for --domain --confusables: %.0f MB; plain: %.0f MB\n", PeakMegabytes(true),
                PeakMegabytes(false));
    return 0;
}
