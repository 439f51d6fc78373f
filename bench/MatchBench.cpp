// Matching names against protected words, each side built once before its
// timing so that only the time per name is compared:
// - the matcher (an index of the words' hashes, each hit checked exactly)
//   beside one hash set of every entry of every list, on 10,000 words and
//   1,000,000 names;
// - the matcher on 100,000 and on 1,000,000 words beside the same on
//   their first 1,000, for the same names: the time per name should not
//   grow with the words; one at a time and in batches;
//   and, on 1,000,000 words, names matched in batches beside one at a time,
//   by the matcher alone and as --domain matches them (compared forms,
//   suffixes, subdomains, each match's entry text);
// - 1,000 words that are anagrams of each other, matched against names
//   that are anagrams of them too, beside 1,000 words and names that are
//   not.
// Then, each in a fresh process, the peak memory that the matcher and the
// set add to the words and names they are given, and the matcher's peak
// and build time for 1,000,000 words. All data comes from fixed seeds.

#include "Matcher.h"
#include "Matching.h"
#include "MisspellList.h"
#include "PeakMemory.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int Words = 10000;
constexpr int Names = 1000000;

struct Data {
    std::vector<std::string> words, names;
};

std::string RandomText(std::mt19937_64 &random, std::string_view characters, std::size_t length)
{
    std::string t;
    for (std::size_t i = 0; i < length; ++i)
        t += characters[random() % characters.size()];
    return t;
}

// An entry of the list of one of the first `among` words.
std::string Typo(std::mt19937_64 &random, const std::vector<std::string> &words, std::size_t among)
{
    const auto list = typonaut::BuildMisspellList(words[random() % among]);
    return list[random() % list.size()];
}

// Words of 5 to 20 characters as domain names have them; about one name
// in ten an entry of some word's list, the rest random.
const Data &TheData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 random(20261222);
        const std::string characters = "abcdefghijklmnopqrstuvwxyz0123456789-.";
        for (int i = 0; i < Words; ++i)
            d.words.push_back(RandomText(random, characters, 5 + random() % 16));
        for (int i = 0; i < Names; ++i) {
            if (random() % 10 == 0)
                d.names.push_back(Typo(random, d.words, d.words.size()));
            else
                d.names.push_back(RandomText(random, characters, 5 + random() % 17));
        }
        return d;
    }();
    return data;
}

constexpr std::string_view AToZ = "abcdefghijklmnopqrstuvwxyz";

// `count` words of 6 to 14 letters.
std::vector<std::string> RandomWords(std::mt19937_64 &random, std::size_t count)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i)
        words.push_back(RandomText(random, AToZ, 6 + random() % 9));
    return words;
}

// 1,000,000 words; names like them, one in fifty an entry of the list of
// one of the first 1,000 words, which every side holds.
const Data &TheScaleData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 random(20260118);
        d.words = RandomWords(random, 1000000);
        for (int i = 0; i < Names; ++i)
            d.names.push_back(random() % 50 == 0 ? Typo(random, d.words, 1000) : RandomText(random, AToZ, 6 + random() % 9));
        return d;
    }();
    return data;
}

constexpr int AnagramNames = 100000;

// 1,000 words of 10 letters and names of 10 letters, one in fifty an entry
// of a word's list; with `anagrams` every word and every other name is a
// shuffle of the same letters.
Data AnagramData(bool anagrams)
{
    Data d;
    std::mt19937_64 random(20260119);
    const std::string letters = "typonautsx";
    const auto text = [&] {
        std::string t = anagrams ? letters : RandomText(random, AToZ, letters.size());
        if (anagrams)
            std::shuffle(t.begin(), t.end(), random);
        return t;
    };
    std::unordered_set<std::string> distinct;
    while (d.words.size() < 1000) {
        if (std::string word = text(); distinct.insert(word).second)
            d.words.push_back(std::move(word));
    }
    for (int i = 0; i < AnagramNames; ++i)
        d.names.push_back(random() % 50 == 0 ? Typo(random, d.words, d.words.size()) : text());
    return d;
}

const Data &TheAnagramData(bool anagrams)
{
    static const Data with = AnagramData(true), without = AnagramData(false);
    return anagrams ? with : without;
}

std::unique_ptr<typonaut::Matcher> MatcherOf(const std::vector<std::string> &words, std::size_t count)
{
    typonaut::Matcher::Words protectedWords;
    typonaut::Characters characters;
    for (std::size_t i = 0; i < count; ++i) {
        typonaut::ToCharacters(words[i], false, characters);
        protectedWords.add(characters);
    }
    return std::make_unique<typonaut::Matcher>(std::move(protectedWords));
}

// The names that are an entry of some word's list.
std::size_t Listed(typonaut::Matcher &matcher, const std::vector<std::string> &names)
{
    typonaut::Characters characters;
    std::size_t listed = 0;
    for (const auto &name : names) {
        typonaut::ToCharacters(name, false, characters);
        bool found = false;
        matcher.match(characters, [&](std::size_t, const typonaut::Origin &) { found = true; });
        listed += found ? 1 : 0;
    }
    return listed;
}

// The same, the names handed over a block at a time, as a reader of lines
// has them.
std::size_t ListedInBatches(const typonaut::Matcher &matcher, const std::vector<std::string> &names)
{
    constexpr std::size_t Block = 256;
    std::vector<typonaut::Characters> characters(Block);
    std::vector<typonaut::CharactersView> views(Block);
    std::vector<bool> found(Block);
    typonaut::Matcher::Scratch scratch;
    std::size_t listed = 0;
    for (std::size_t begin = 0; begin < names.size(); begin += Block) {
        const std::size_t count = std::min(Block, names.size() - begin);
        for (std::size_t i = 0; i < count; ++i) {
            typonaut::ToCharacters(names[begin + i], false, characters[i]);
            views[i] = characters[i];
            found[i] = false;
        }
        matcher.matchBatch(std::span(views).first(count), scratch,
                           [&](std::size_t i, std::size_t, const typonaut::Origin &) { found[i] = true; });
        listed += std::size_t(std::count(found.begin(), found.begin() + std::ptrdiff_t(count), true));
    }
    return listed;
}

std::unordered_set<std::string> SetOf(const std::vector<std::string> &words)
{
    std::unordered_set<std::string> entries;
    for (const auto &word : words) {
        typonaut::StreamMisspellList(word, [&](std::string_view entry) {
            entries.emplace(entry);
            return true;
        });
    }
    return entries;
}

std::size_t Listed(const std::unordered_set<std::string> &entries, const std::vector<std::string> &names)
{
    std::size_t listed = 0;
    for (const auto &name : names)
        listed += entries.count(name);
    return listed;
}

// Both ways must find the same names.
void Check(benchmark::State &state, std::size_t listed)
{
    static std::size_t expected = 0;
    if (expected == 0)
        expected = listed;
    else if (listed != expected)
        state.SkipWithError("the two ways found different names");
    state.counters["listed"] = double(listed);
}

void BM_Matcher(benchmark::State &state)
{
    const Data &data = TheData();
    static const auto matcher = MatcherOf(data.words, data.words.size());
    for (auto _ : state)
        Check(state, Listed(*matcher, data.names));
}

void BM_NaiveSet(benchmark::State &state)
{
    const Data &data = TheData();
    static const auto entries = SetOf(data.words);
    for (auto _ : state)
        Check(state, Listed(entries, data.names));
}

// The same names against the first range(0) words, one at a time or,
// with range(1) 1, in batches as -j 1 and each matching thread take them.
void BM_Scale(benchmark::State &state)
{
    const Data &data = TheScaleData();
    static std::map<std::size_t, std::unique_ptr<typonaut::Matcher>> matchers;
    auto &matcher = matchers[std::size_t(state.range(0))];
    if (!matcher)
        matcher = MatcherOf(data.words, std::size_t(state.range(0)));
    const bool batched = state.range(1) == 1;
    for (auto _ : state)
        state.counters["listed"] = double(batched ? ListedInBatches(*matcher, data.names) : Listed(*matcher, data.names));
}

// The same names against all 1,000,000 words, one at a time or, with
// range(0) 1, in batches.
void BM_Batches(benchmark::State &state)
{
    const Data &data = TheScaleData();
    static const auto all = MatcherOf(data.words, data.words.size());
    for (auto _ : state) {
        const std::size_t listed = state.range(0) == 1 ? ListedInBatches(*all, data.names) : Listed(*all, data.names);
        state.counters["listed"] = double(listed);
    }
}

// The same words and names as domains under .com, a name in four with a
// subdomain, matched as --domain has it by the pipeline the command line
// and the Python module share: one at a time or, with range(0) 1, in the
// batches of the matching threads.
void BM_DomainBatches(benchmark::State &state)
{
    struct Domains {
        typonaut::Plan plan = std::get<typonaut::Plan>(typonaut::ResolvePlan({.match = true, .compare = {.domain = true}}));
        typonaut::Names names{plan.compare};
        std::vector<std::string> feed;
        std::unique_ptr<typonaut::Matching> matching;
    };
    static const Domains &domains = *[] {
        auto *d = new Domains;
        const Data &data = TheScaleData();
        typonaut::Matching::Words words(d->plan, d->names);
        for (const std::string &word : data.words)
            words.add(word + ".com");
        d->matching = std::make_unique<typonaut::Matching>(std::move(words));
        for (std::size_t i = 0; i < data.names.size(); ++i)
            d->feed.push_back((i % 4 == 0 ? "www." : "") + data.names[i] + ".com");
        return d;
    }();
    const std::vector<std::string_view> feed(domains.feed.begin(), domains.feed.end());
    constexpr std::size_t AtOnce = 64;
    typonaut::Matching::Scratch scratch;
    typonaut::NameMatches found;
    for (auto _ : state) {
        std::size_t matches = 0;
        for (std::size_t begin = 0; begin < feed.size(); begin += AtOnce) {
            const auto batch = std::span(feed).subspan(begin, std::min(AtOnce, feed.size() - begin));
            found.clear();
            if (state.range(0) == 1) {
                domains.matching->matchBatch(batch, scratch, found);
            } else {
                for (std::string_view name : batch)
                    domains.matching->match(name, scratch, found);
            }
            matches += found.matches.size();
        }
        state.counters["matches"] = double(matches);
    }
}

// range(0): 1 for the anagrams.
void BM_Anagrams(benchmark::State &state)
{
    const Data &with = TheAnagramData(true), &without = TheAnagramData(false);
    static const auto anagrams = MatcherOf(with.words, with.words.size()),
                      others = MatcherOf(without.words, without.words.size());
    const bool anagram = state.range(0) == 1;
    for (auto _ : state)
        state.counters["listed"] = double(Listed(anagram ? *anagrams : *others, anagram ? with.names : without.names));
}

BENCHMARK(BM_Matcher)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NaiveSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Its ratios are near 1.5: with 3 repetitions their standard error was
// wider than that gap, with 25 it is under a tenth.
BENCHMARK(BM_Scale)
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(25);
BENCHMARK(BM_Batches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DomainBatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Anagrams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Runs `work` and prints the peak it adds to what the process held before,
// the seconds it took and the number it returned.
template <typename Work>
int Measure(Work &&work)
{
    const double before = ResidentMegabytes();
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t result = work();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.1f %.3f %zu\n", PeakMegabytes() - before, seconds.count(), result);
    return 0;
}

int PrintPeak(const std::string &way)
{
    if (way == "million") {
        std::mt19937_64 random(20260120);
        const auto words = RandomWords(random, 1000000);
        return Measure([&] { return MatcherOf(words, words.size()) ? words.size() : 0; });
    }
    const Data &data = TheData();
    if (way == "matcher")
        return Measure([&] { return Listed(*MatcherOf(data.words, data.words.size()), data.names); });
    return Measure([&] { return Listed(SetOf(data.words), data.names); });
}

struct Peak {
    double megabytes = 0, seconds = 0;
    std::size_t result = 0;
};

Peak PeakOf(const char *self, const char *way)
{
    const std::string command = std::string(self) + " --peak=" + way;
    std::FILE *child = popen(command.c_str(), "r");
    Peak peak;
    if (!child || std::fscanf(child, "%lf %lf %zu", &peak.megabytes, &peak.seconds, &peak.result) != 3)
        peak.megabytes = 0;
    if (child)
        pclose(child);
    return peak;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0)
        return PrintPeak(argv[1] + 7);

    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 3))
        return 1;
    reporter.PrintRatio("match/naive-set time ratio for 10,000 words and 1,000,000 names", "BM_Matcher/",
                        "BM_NaiveSet/");
    reporter.PrintRatio("match/1000-words time ratio at 100,000 words", "BM_Scale/100000/0", "BM_Scale/1000/0");
    reporter.PrintRatio("match/1000-words time ratio at 1,000,000 words", "BM_Scale/1000000/0", "BM_Scale/1000/0");
    reporter.PrintRatio("match/1000-words time ratio at 100,000 words, in batches", "BM_Scale/100000/1",
                        "BM_Scale/1000/1");
    reporter.PrintRatio("match/1000-words time ratio at 1,000,000 words, in batches", "BM_Scale/1000000/1",
                        "BM_Scale/1000/1");
    reporter.PrintRatio("match/one-at-a-time time ratio in batches at 1,000,000 words", "BM_Batches/1",
                        "BM_Batches/0");
    reporter.PrintRatio("match/one-at-a-time time ratio for --domain in batches of 64 at 1,000,000 words",
                        "BM_DomainBatches/1", "BM_DomainBatches/0");
    reporter.PrintRatio("match/anagram-free time ratio with 1,000 anagram words", "BM_Anagrams/1", "BM_Anagrams/0");

    std::fflush(stdout);
    const Peak ours = PeakOf(argv[0], "matcher"), theirs = PeakOf(argv[0], "naive");
    if (ours.megabytes > 0 && theirs.megabytes > 0 && ours.result == theirs.result)
        std::printf("match/naive-set peak memory ratio: %.3f (%.1f MB against %.1f MB)\n",
                    ours.megabytes / theirs.megabytes, ours.megabytes, theirs.megabytes);
    if (const Peak million = PeakOf(argv[0], "million"); million.megabytes > 0)
        std::printf("match peak memory for 1,000,000 words: %.0f MB (built in %.2f s)\n", million.megabytes,
                    million.seconds);
    return 0;
}
