// The scan of --contains for the pieces of its brands: our own
// (BrandFinder::scan) beside a literal database of Vectorscan holding the
// same pieces, over the bases of the names that ContainsBench reads. Both
// count their hits into a sink, each piece read; Vectorscan scans either
// each name on its own or blocks of names joined by line breaks (which no
// piece holds), the joining timed with it, as a pipeline would have to
// join the names' compared forms. Then the same with one literal for each
// distinct text of a piece, whose hit counts each piece of that text, as
// our scan has the pieces of a key at hand. All must count the
// same hits, checked once before anything is timed.

#include "BrandFinder.h"
#include "ContainsData.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <hs.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace typonaut;

constexpr int Words = 10000;
constexpr int Names = 1000000;
// Names a block of Vectorscan's, joined: some tens of KB, within the cache.
constexpr std::size_t Block = 4096;

struct Fixture {
    std::vector<Characters> brands;
    std::optional<BrandFinder> finder;
    std::vector<std::string> names; // bases, UTF-8
    std::vector<Characters> texts;  // the same as characters, which the finder takes
    // Each piece a literal of its own, or each distinct text one.
    hs_database_t *database = nullptr, *distinct = nullptr;
    hs_scratch_t *scratch = nullptr;
    // The pieces of each distinct text, from textBegin[text] on.
    std::vector<std::uint32_t> textBegin, textPieces;
    double compileSeconds = 0;
};

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "scan_bench: %s\n", what.c_str());
    std::exit(1);
}

hs_database_t *Compile(const std::vector<std::string> &literals)
{
    std::vector<const char *> expressions;
    std::vector<std::size_t> lengths;
    std::vector<unsigned> flags(literals.size(), 0), ids;
    for (std::size_t i = 0; i < literals.size(); ++i) {
        expressions.push_back(literals[i].data());
        lengths.push_back(literals[i].size());
        ids.push_back(unsigned(i));
    }
    hs_database_t *database = nullptr;
    hs_compile_error_t *error = nullptr;
    if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(), unsigned(literals.size()),
                             HS_MODE_BLOCK, nullptr, &database, &error) != HS_SUCCESS) {
        const std::string message = error ? error->message : "no message";
        hs_free_compile_error(error);
        Fail("hs_compile_lit_multi failed: " + message);
    }
    return database;
}

Fixture &TheFixture()
{
    static Fixture fixture = [] {
        Fixture s;
        const ContainsData data = MakeContainsData(Words, Names);
        for (const ContainsDomain &word : data.words)
            ToCharacters(word.base, false, s.brands.emplace_back());
        for (const ContainsDomain &name : data.names) {
            s.names.push_back(name.base);
            ToCharacters(name.base, false, s.texts.emplace_back());
        }
        s.finder.emplace(s.brands, BrandRules{}, Alphabet{});

        const std::vector<BrandFinder::Piece> &pieces = s.finder->pieces();
        std::vector<std::string> literals;
        for (const BrandFinder::Piece &piece : pieces) {
            std::string &literal = literals.emplace_back();
            for (std::size_t i = piece.offset; i < std::size_t(piece.offset) + piece.size; ++i)
                AppendUtf8(char32_t(s.brands[piece.brand][i]), literal);
        }
        const auto start = std::chrono::steady_clock::now();
        s.database = Compile(literals);
        s.compileSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::map<std::string, std::vector<std::uint32_t>> texts;
        for (std::size_t i = 0; i < literals.size(); ++i)
            texts[literals[i]].push_back(std::uint32_t(i));
        std::vector<std::string> distinct;
        for (const auto &[text, of] : texts) {
            distinct.push_back(text);
            s.textBegin.push_back(std::uint32_t(s.textPieces.size()));
            s.textPieces.insert(s.textPieces.end(), of.begin(), of.end());
        }
        s.textBegin.push_back(std::uint32_t(s.textPieces.size()));
        s.distinct = Compile(distinct);
        // One scratch serves both: allocating for the second grows it.
        if (hs_alloc_scratch(s.database, &s.scratch) != HS_SUCCESS ||
            hs_alloc_scratch(s.distinct, &s.scratch) != HS_SUCCESS)
            Fail("hs_alloc_scratch failed");
        return s;
    }();
    return fixture;
}

// Each hit counted and its piece read, as the finder reads it: a count
// alone would let the compiler add up a state's pieces without them.
struct Sink {
    explicit Sink(const Fixture &f) : fixture(&f), pieces(f.finder->pieces().data()) {}
    const Fixture *fixture;
    const BrandFinder::Piece *pieces;
    std::uint64_t hits = 0, brands = 0;
    void add(const BrandFinder::Piece &piece)
    {
        ++hits;
        brands += piece.brand;
    }
    bool operator==(const Sink &other) const { return hits == other.hits && brands == other.brands; }
    std::string text() const
    {
        return std::to_string(hits) + " hits (brands adding up to " + std::to_string(brands) + ")";
    }
};

int CountHit(unsigned piece, unsigned long long, unsigned long long, unsigned, void *context)
{
    Sink &sink = *static_cast<Sink *>(context);
    sink.add(sink.pieces[piece]);
    return 0;
}

int CountPiecesOfText(unsigned text, unsigned long long, unsigned long long, unsigned, void *context)
{
    Sink &sink = *static_cast<Sink *>(context);
    const Fixture &s = *sink.fixture;
    for (std::uint32_t i = s.textBegin[text]; i < s.textBegin[text + 1]; ++i)
        sink.add(sink.pieces[s.textPieces[i]]);
    return 0;
}

Sink OurHits(const Fixture &s)
{
    Sink sink(s);
    for (const Characters &text : s.texts)
        s.finder->scan(text, [&](const BrandFinder::Piece &piece, std::size_t) { sink.add(piece); });
    return sink;
}

Sink HitsByName(const Fixture &s, bool distinct)
{
    Sink sink(s);
    const hs_database_t *database = distinct ? s.distinct : s.database;
    const match_event_handler hit = distinct ? CountPiecesOfText : CountHit;
    for (const std::string &name : s.names) {
        if (hs_scan(database, name.data(), unsigned(name.size()), 0, s.scratch, hit, &sink) != HS_SUCCESS)
            Fail("hs_scan failed");
    }
    return sink;
}

Sink HitsByBlock(const Fixture &s, bool distinct, std::string &joined)
{
    Sink sink(s);
    const hs_database_t *database = distinct ? s.distinct : s.database;
    const match_event_handler hit = distinct ? CountPiecesOfText : CountHit;
    for (std::size_t first = 0; first < s.names.size(); first += Block) {
        joined.clear();
        const std::size_t last = std::min(first + Block, s.names.size());
        for (std::size_t i = first; i < last; ++i)
            (joined += s.names[i]) += '\n';
        if (hs_scan(database, joined.data(), unsigned(joined.size()), 0, s.scratch, hit, &sink) != HS_SUCCESS)
            Fail("hs_scan failed");
    }
    return sink;
}

// 0: our scan; Vectorscan, a literal a piece: 1 a scan a name, 2 a
// scan a block; a literal a distinct text: 3 a name, 4 a block.
void BM_Scan(benchmark::State &state)
{
    const Fixture &s = TheFixture();
    std::string joined;
    for (auto _ : state) {
        Sink hits(s);
        switch (state.range(0)) {
        case 0:
            hits = OurHits(s);
            break;
        case 1:
        case 3:
            hits = HitsByName(s, state.range(0) == 3);
            break;
        default:
            hits = HitsByBlock(s, state.range(0) == 4, joined);
        }
        benchmark::DoNotOptimize(hits.brands);
    }
}

BENCHMARK(BM_Scan)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    const Fixture &s = TheFixture();
    std::string joined;
    const Sink ours = OurHits(s);
    for (const bool distinct : {false, true}) {
        const Sink byName = HitsByName(s, distinct), byBlock = HitsByBlock(s, distinct, joined);
        if (!(byName == ours) || !(byBlock == ours)) {
            Fail("the scans disagree: ours " + ours.text() + ", Vectorscan " + byName.text() +
                 " by name and " + byBlock.text() + " by block, " +
                 (distinct ? "a literal a distinct text" : "a literal a piece"));
        }
    }
    std::size_t databaseSize = 0, scratchSize = 0;
    hs_database_size(s.database, &databaseSize);
    hs_scratch_size(s.scratch, &scratchSize);
    std::printf("Vectorscan %s: %zu pieces of %zu brands compiled in %.2f s, database %.1f MB, scratch %.1f KB; "
                "%zu distinct texts; %llu hits in %zu names\n",
                hs_version(), s.finder->pieces().size(), s.brands.size(), s.compileSeconds, databaseSize / 1e6,
                scratchSize / 1e3, s.textBegin.size() - 1, static_cast<unsigned long long>(ours.hits), s.names.size());

    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 9))
        return 1;
    const std::string line =
        "contains/scan time ratio, Vectorscan over our scan, for the pieces of 10,000 brands in 1,000,000 names";
    reporter.PrintRatio(line, "BM_Scan/1", "BM_Scan/0", {2, " (one hs_scan a name)"});
    reporter.PrintRatio(line, "BM_Scan/2", "BM_Scan/0",
                        {2, " (one hs_scan a block of " + std::to_string(Block) + " names joined by line breaks)"});
    reporter.PrintRatio(line, "BM_Scan/3", "BM_Scan/0", {2, " (a literal a distinct text, one hs_scan a name)"});
    reporter.PrintRatio(line, "BM_Scan/4", "BM_Scan/0", {2, " (a literal a distinct text, one hs_scan a block)"});
    hs_free_scratch(s.scratch);
    hs_free_database(s.database);
    hs_free_database(s.distinct);
    return 0;
}
