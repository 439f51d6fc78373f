// Brands found inside names, held against a model written from the rules
// alone: every piece of the text, every entry of the brand's list and of
// its entries' lists, made in list order, none of the finder's filters.

#include "BrandFinder.h"
#include "Matching.h"
#include "Plan.h"
#include "SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using typonaut::BrandOccurrence;
using typonaut::Origin;
using typonaut::Round;
using typonaut::Series;

// A word's list, in its order, each entry with its origin.
std::vector<std::pair<std::string, Origin>> ListOf(const std::string &word, const std::string &letters)
{
    std::vector<std::pair<std::string, Origin>> list;
    const std::size_t n = word.size();
    for (std::size_t p = 0; p < n; ++p)
        list.push_back({word.substr(0, p) + word.substr(p + 1), {Round::Word, Series::Deletion, p + 1}});
    for (std::size_t p = 0; p < n; ++p)
        for (char c : letters)
            list.push_back({word.substr(0, p) + c + word.substr(p + 1), {Round::Word, Series::Substitution, p + 1, 0, char32_t(c)}});
    for (std::size_t p = 0; p <= n; ++p)
        for (char c : letters)
            list.push_back({word.substr(0, p) + c + word.substr(p), {Round::Word, Series::Insertion, p + 1, 0, char32_t(c)}});
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = p + 1; q < n; ++q) {
            std::string e = word;
            std::swap(e[p], e[q]);
            list.push_back({e, {Round::Word, Series::Exchange, p + 1, q + 1}});
        }
    return list;
}

// What the test's finders know of words and suffixes.
const std::vector<std::string> TestWords = {"abc", "cab", "bcab", "ab"};
bool TestSuffix(const std::string &label)
{
    return label == "ab";
}

// Whether `letters` are TestWords of at least 3 letters, one after the other.
bool AreWords(const std::string &letters)
{
    if (letters.empty())
        return true;
    for (const std::string &word : TestWords) {
        if (word.size() >= 3 && letters.starts_with(word) && AreWords(letters.substr(word.size())))
            return true;
    }
    return false;
}

struct Model {
    std::string brand;
    typonaut::Allowance allowance;
    std::map<std::string, Origin> one;
    std::map<std::string, std::pair<Origin, Origin>> two;

    Model(std::string b, typonaut::Allowance a, const std::string &letters) : brand(std::move(b)), allowance(a)
    {
        for (const auto &[entry, origin] : ListOf(brand, letters)) {
            one.emplace(entry, origin);
            if (allowance.between < 2)
                continue;
            for (const auto &[second, origin2] : ListOf(entry, letters))
                two.emplace(second, std::pair(origin, origin2));
        }
    }

    static bool Boundary(char c) { return c == '.' || c == '-' || (c >= '0' && c <= '9'); }

    static bool IsWord(const std::string &letters)
    {
        return letters.size() >= 3 && std::find(TestWords.begin(), TestWords.end(), letters) != TestWords.end();
    }

    // Whether an occurrence of text[i, j) with `o`'s edits counts.
    bool counts(const std::string &text, std::size_t i, std::size_t j, const BrandOccurrence &o) const
    {
        const unsigned edits = o.edits;
        const bool before = i == 0 || Boundary(text[i - 1]), after = j == text.size() || Boundary(text[j]);
        if (edits > allowance.between)
            return false;
        if (edits > 0 && j - i < 3)
            return false;
        // A run of letters that is a word, and a typo that is one, read as
        // words: the letters without boundaries at either end.
        std::size_t first = i, last = j;
        while (first < last && Boundary(text[first]))
            ++first;
        while (last > first && Boundary(text[last - 1]))
            --last;
        if (first < last && std::none_of(text.begin() + first, text.begin() + last, Boundary)) {
            std::size_t from = first, to = last;
            while (from > 0 && !Boundary(text[from - 1]))
                --from;
            while (to < text.size() && !Boundary(text[to]))
                ++to;
            if (IsWord(text.substr(from, to - from)) && !(edits == 0 && from == i && to == j))
                return false;
            if (edits > 0 && IsWord(text.substr(first, last - first)))
                return false;
        }
        // A short brand's first or last letter replaced next to letters.
        if (brand.size() < 7) {
            std::size_t size = brand.size();
            for (unsigned e = 0; e < edits; ++e) {
                const Origin &origin = e == 0 ? o.first : o.second;
                if (origin.series == Series::Substitution && ((!before && origin.p == 1) || (!after && origin.p == size)))
                    return false;
                if (origin.series == Series::Insertion)
                    ++size;
                if (origin.series == Series::Deletion)
                    --size;
            }
        }
        if (edits > allowance.inside) {
            if (!(before && after))
                return false;
            if (brand.size() < 7 && text.find('.', i) != std::string::npos) {
                if (j == text.size() || text[j] != '.')
                    return false;
                const std::size_t dot = text.find('.', j + 1);
                if (!TestSuffix(text.substr(j + 1, dot == std::string::npos ? std::string::npos : dot - j - 1)))
                    return false;
            }
        }
        if (brand.size() >= 7)
            return true;
        std::size_t from = i, to = j;
        while (from > 0 && !Boundary(text[from - 1]))
            --from;
        while (to < text.size() && !Boundary(text[to]))
            ++to;
        return AreWords(text.substr(from, i - from)) && AreWords(text.substr(j, to - j));
    }

    std::optional<BrandOccurrence> best(const std::string &text) const
    {
        std::optional<BrandOccurrence> best;
        const auto key = [](const BrandOccurrence &o) {
            return std::tuple(o.edits, o.readings, !o.labels, o.begin, o.end - o.begin);
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            // No list holds an entry longer than the brand and two.
            for (std::size_t j = i + 1; j <= text.size() && j - i <= brand.size() + 2; ++j) {
                const std::string s = text.substr(i, j - i);
                BrandOccurrence o;
                o.begin = i;
                o.end = j;
                if (s == brand) {
                    o.edits = 0;
                } else if (one.contains(s)) {
                    o.edits = 1;
                    o.first = one.at(s);
                } else if (two.contains(s)) {
                    o.edits = 2;
                    std::tie(o.first, o.second) = two.at(s);
                } else {
                    continue;
                }
                if (!counts(text, i, j, o))
                    continue;
                o.labels = (i == 0 || text[i - 1] == '.') && j < text.size() && text[j] == '.' && s.front() != '.' &&
                           s.back() != '.';
                if (!best || key(o) < key(*best))
                    best = o;
            }
        }
        return best;
    }
};

// Rules for the test's brands: its words and suffixes, edits as given.
typonaut::BrandRules TestRules(std::optional<unsigned> edits)
{
    static const typonaut::Dictionary dictionary(TestWords);
    typonaut::BrandRules rules;
    rules.edits = edits;
    rules.dictionary = &dictionary;
    rules.suffix = [](std::string_view label) { return TestSuffix(std::string(label)); };
    return rules;
}

typonaut::Characters CharactersOf(const std::string &text)
{
    return typonaut::Characters(text.begin(), text.end());
}

// What the finder found in `text`, by brand, is what each model finds.
void ExpectTheModels(const std::vector<Model> &models, const std::string &text,
                     const std::vector<BrandOccurrence> &found)
{
    auto f = found.begin();
    for (std::size_t b = 0; b < models.size(); ++b) {
        SCOPED_TRACE("brand '" + models[b].brand + "' in '" + text + "'");
        const auto expected = models[b].best(text);
        const bool has = f != found.end() && f->brand == b;
        ASSERT_EQ(has, expected.has_value());
        if (!has)
            continue;
        EXPECT_EQ(std::tuple(f->begin, f->end, f->edits, f->labels),
                  std::tuple(expected->begin, expected->end, expected->edits, expected->labels));
        if (f->edits >= 1) {
            EXPECT_EQ(f->first, expected->first);
        }
        if (f->edits == 2) {
            EXPECT_EQ(f->second, expected->second);
        }
        ++f;
    }
    EXPECT_EQ(f, found.end());
}

// Three random brands of `pool`, each with its model.
std::pair<std::vector<Model>, std::vector<typonaut::Characters>>
RandomBrands(SeededRandom &random, const std::string &pool, std::size_t shortest, std::size_t longest,
             std::optional<unsigned> edits, const std::string &letters)
{
    std::vector<Model> models;
    std::vector<typonaut::Characters> brands;
    for (int b = 0; b < 3; ++b) {
        const std::string brand = RandomText<std::string>(random.engine, pool, shortest, longest);
        models.emplace_back(brand, edits ? typonaut::Allowance{*edits, *edits} : typonaut::DefaultAllowance(brand.size()),
                            letters);
        brands.push_back(CharactersOf(brand));
    }
    return {std::move(models), std::move(brands)};
}

TEST(BrandFinder, FindsWhatTheRulesFindOnRandomNamesAndBrands)
{
    SeededRandom random;
    const std::string letters = "ab.-1";
    const typonaut::Alphabet alphabet(U"ab.-1", false);
    const std::string brandPool = "abc", textPool = "abc.-1";
    for (int trial = 0; trial < 60; ++trial) {
        std::optional<unsigned> edits;
        if (trial % 3 == 1)
            edits = unsigned(random.engine() % 3);
        const auto [models, brands] = RandomBrands(random, brandPool, 1, 11, edits, letters);
        const typonaut::BrandFinder finder(brands, TestRules(edits), alphabet);
        typonaut::BrandFinder::Scratch scratch;
        std::vector<BrandOccurrence> found;
        for (int t = 0; t < 40; ++t) {
            const std::string text = RandomText<std::string>(random.engine, textPool, 0, 16);
            finder.find(CharactersOf(text), scratch, found);
            ExpectTheModels(models, text, found);
        }
    }
}

// `brand` with one or two random edits of `letters`, exchanges of any two
// places as often as the others.
std::string Edited(SeededRandom &random, std::string brand, const std::string &letters)
{
    for (unsigned e = 0, count = 1 + unsigned(random.engine() % 2); e < count; ++e) {
        const std::size_t p = random.engine() % brand.size();
        const char c = letters[random.engine() % letters.size()];
        switch (random.engine() % 6) {
        case 0:
            brand.erase(p, 1);
            break;
        case 1:
            brand[p] = c;
            break;
        case 2:
            brand.insert(brand.begin() + std::ptrdiff_t(p), c);
            break;
        default:
            std::swap(brand[p], brand[random.engine() % brand.size()]);
        }
    }
    return brand;
}

// Texts made from a brand by one or two edits: an exchange may break two
// of the pieces the scan looks for, and two exchanges every one of them.
TEST(BrandFinder, FindsBrandsWhoseEditsBrokeEveryPiece)
{
    SeededRandom random;
    const std::string letters = "ab-";
    const typonaut::Alphabet alphabet(U"ab-", false);
    const std::string brandPool = "abcdefgh", aroundPool = "ab.-";
    for (int trial = 0; trial < 30; ++trial) {
        std::optional<unsigned> edits;
        if (trial % 3 != 0)
            edits = 1 + unsigned(trial % 3 == 2);
        const auto [models, brands] = RandomBrands(random, brandPool, 4, 14, edits, letters);
        const typonaut::BrandFinder finder(brands, TestRules(edits), alphabet);
        typonaut::BrandFinder::Scratch scratch;
        std::vector<BrandOccurrence> found;
        for (int t = 0; t < 40; ++t) {
            const std::string text = RandomText<std::string>(random.engine, aroundPool, 0, 3) +
                                     Edited(random, models[random.engine() % models.size()].brand, letters) +
                                     RandomText<std::string>(random.engine, aroundPool, 0, 3);
            finder.find(CharactersOf(text), scratch, found);
            ExpectTheModels(models, text, found);
        }
    }
}

// Far into a long text, where each letter has been counted more than 256
// times: a place is judged as at the start.
TEST(BrandFinder, FindsBrandsFarIntoALongText)
{
    SeededRandom random;
    const std::string letters = "ab-";
    const typonaut::Alphabet alphabet(U"ab-", false);
    for (int trial = 0; trial < 12; ++trial) {
        std::optional<unsigned> edits;
        if (trial % 3 != 0)
            edits = 1 + unsigned(trial % 3 == 2);
        const auto [models, brands] = RandomBrands(random, std::string("abcdefgh"), 4, 14, edits, letters);
        const typonaut::BrandFinder finder(brands, TestRules(edits), alphabet);
        typonaut::BrandFinder::Scratch scratch;
        std::vector<BrandOccurrence> found;
        for (int t = 0; t < 4; ++t) {
            const std::string &brand = models[random.engine() % models.size()].brand;
            const std::string text = RandomText<std::string>(random.engine, std::string("abcdefgh-"), 600, 6000) +
                                     (t % 2 == 0 ? brand : Edited(random, brand, letters)) +
                                     RandomText<std::string>(random.engine, std::string("ab.-"), 0, 300);
            finder.find(CharactersOf(text), scratch, found);
            ExpectTheModels(models, text, found);
        }
    }
}

// The letters of a stretch are counted modulo 256: a brand whose places
// span that many, here 255 of one letter and a stretch with one more, is
// found all the same.
TEST(BrandFinder, FindsBrandsTooLongForTheirLettersToBeCounted)
{
    const std::string letters = "ab";
    const typonaut::Alphabet alphabet(U"ab", false);
    std::vector<Model> models;
    std::vector<typonaut::Characters> brands;
    // Up to 253 letters, a place and an edit on either side span fewer
    // than 256.
    for (const std::size_t n : {253u, 254u, 260u}) {
        const std::string brand = std::string(1, 'b').append(n - 5, 'a').append("bcde");
        models.emplace_back(brand, typonaut::Allowance{1, 1}, letters);
        brands.push_back(CharactersOf(brand));
    }
    const typonaut::BrandFinder finder(brands, TestRules(1), alphabet);
    typonaut::BrandFinder::Scratch scratch;
    std::vector<BrandOccurrence> found;
    for (const Model &model : models) {
        const std::string &brand = model.brand;
        const std::size_t tail = brand.size() - 4;
        for (const std::string &edited : {brand.substr(0, tail) + "bbde", brand.substr(0, tail) + "bcd",
                                          brand.substr(0, tail) + "bcdea", brand.substr(0, tail) + "cbde"}) {
            for (const std::size_t around : {0u, 1u, 3u}) {
                const std::string text = std::string(around, 'a') + edited + std::string(around, 'a');
                finder.find(CharactersOf(text), scratch, found);
                ExpectTheModels(models, text, found);
            }
        }
    }
}

// A reading counts where it stands in the text it was read from; the
// text as it is wins where it needs no more edits.
TEST(BrandFinder, AReadTextCountsItsReadingsWhereTheyCameFrom)
{
    const typonaut::Alphabet alphabet(typonaut::DomainAlphabet, false);
    const typonaut::BrandFinder finder({CharactersOf("paypal"), CharactersOf("ebay")}, TestRules(1u), alphabet);
    typonaut::BrandFinder::Scratch scratch;
    std::vector<BrandOccurrence> found, plain;
    // "my-paypa1.ebay", read with 1 as l and "rn" nowhere.
    const typonaut::Characters text = CharactersOf("my-paypa1.ebay");
    typonaut::ReadText read{CharactersOf("my-paypal.ebay"), {}, {{8, 1, "1", "l"}}};
    for (std::size_t i = 0; i <= text.size(); ++i)
        read.from.push_back(i);
    finder.find(text, read, scratch, found);
    finder.find(text, scratch, plain);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::tuple(found[0].brand, found[0].begin, found[0].end, found[0].edits, found[0].readings),
              std::tuple(0u, 3u, 9u, 0u, 1u));
    EXPECT_FALSE(found[0].labels); // part of the label my-paypa1
    EXPECT_EQ(std::tuple(plain[0].edits, plain[0].readings), std::tuple(1u, 0u));
    EXPECT_EQ(std::tuple(found[1].brand, found[1].begin, found[1].edits, found[1].readings),
              std::tuple(1u, 10u, 0u, 0u));
    // A reading of two characters as one maps back over both.
    const typonaut::Characters two = CharactersOf("rnail.com");
    typonaut::ReadText asM{CharactersOf("mail.com"), {0, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 2, "rn", "m"}}};
    const typonaut::BrandFinder mail({CharactersOf("mail")}, TestRules(0u), alphabet);
    mail.find(two, asM, scratch, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::tuple(found[0].begin, found[0].end, found[0].readings), std::tuple(0u, 5u, 1u));
}

// `text` read through a table of single code points, as Lookalikes reads it.
typonaut::ReadText ReadThrough(const std::u32string &text, const std::map<char32_t, std::u32string> &table)
{
    typonaut::ReadText read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto at = table.find(text[i]);
        if (at == table.end()) {
            read.text.push_back(text[i]);
            read.from.push_back(i);
            continue;
        }
        for (char32_t c : at->second) {
            read.text.push_back(c);
            read.from.push_back(i);
        }
        read.readings.push_back({i, 1, {}, {}});
    }
    read.from.push_back(text.size());
    return read;
}

// Every occurrence in the reading is ranked as a whole, its own readings
// counted, its boundaries judged on the text it was read from; a glyph
// read as two letters is not cut.
TEST(BrandFinder, TheBestOccurrenceInAReadingCountsItsOwnReadings)
{
    const std::map<char32_t, std::u32string> table{
        {U'1', U"l"}, {U'5', U"s"}, {U'6', U"b"}, {U'7', U"t"}, {U'8', U"b"},
        {U'9', U"g"}, {U'р', U"p"}, {U'ь', U"b"}, {U'w', U"vv"}};
    struct Row {
        std::string brand;
        std::optional<unsigned> edits;
        std::u32string text;
        // begin, end, edits, readings, labels
        std::optional<std::tuple<std::size_t, std::size_t, unsigned, std::size_t, bool>> best;
    };
    const Row rows[] = {
        // "aypal" (1 reading) before "saypal" (2).
        {"paypal", std::nullopt, U"715ayрal", std::tuple(3u, 8u, 1u, 1u, false)},
        {"facebook", std::nullopt, U"faceьoo8k.de.host.example", std::tuple(0u, 7u, 1u, 1u, false)},
        // "r5" reads as two letters, too few for an edit of a brand.
        {"irs", 2u, U"9r5-app", std::tuple(0u, 3u, 1u, 2u, false)},
        // "1" before "ir5" is a boundary, though it reads as a letter; the
        // letters joined to a short brand are judged as they stand.
        {"irs", 0u, U"761ir5-q", std::tuple(3u, 6u, 0u, 1u, false)},
        {"irs", 0u, U"761ir5q", std::nullopt},
        {"irs", 0u, U"cabir5abc", std::tuple(3u, 6u, 0u, 1u, false)},
        {"vault", 0u, U"wault", std::nullopt},
        {"vvault", 0u, U"wault", std::tuple(0u, 5u, 0u, 1u, false)},
    };
    const typonaut::Alphabet alphabet(typonaut::DomainAlphabet, false);
    typonaut::BrandFinder::Scratch scratch;
    std::vector<BrandOccurrence> found;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.brand + " in row " + std::to_string(&row - rows));
        const typonaut::BrandFinder finder({CharactersOf(row.brand)}, TestRules(row.edits), alphabet);
        const typonaut::Characters text(row.text.begin(), row.text.end());
        finder.find(text, ReadThrough(row.text, table), scratch, found);
        ASSERT_EQ(found.size(), row.best ? 1u : 0u);
        if (row.best) {
            const BrandOccurrence &o = found[0];
            EXPECT_EQ(std::tuple(o.begin, o.end, o.edits, o.readings, o.labels), *row.best);
        }
    }
}

// The matching of a run reads each base through the reader it is given,
// and a record says which readings it used.
TEST(BrandFinder, MatchingUsesTheReaderItIsGiven)
{
    const auto plan = std::get<typonaut::Plan>(
        typonaut::ResolvePlan({.match = true, .compare = {.domain = true}, .contains = true}));
    const typonaut::Names names(plan.compare);
    typonaut::Matching::Words words(plan, names);
    ASSERT_EQ(words.add("paypal.com"), typonaut::Names::WordForm::Ok);
    typonaut::Matching matching(std::move(words));
    matching.setReader([](std::string_view base, typonaut::ReadText &read) {
        read = {};
        for (std::size_t i = 0; i < base.size(); ++i) {
            read.text.push_back(base[i] == '1' ? 'l' : std::uint32_t(base[i]));
            read.from.push_back(i);
            if (base[i] == '1')
                read.readings.push_back({i, 1, "1", "l"});
        }
        read.from.push_back(base.size());
    });
    typonaut::Matching::Scratch scratch;
    typonaut::NameMatches found;
    ASSERT_TRUE(matching.match("login-paypa1.example", scratch, found));
    ASSERT_EQ(found.matches.size(), 1u);
    const auto &m = found.matches[0];
    ASSERT_TRUE(m.contained);
    EXPECT_EQ(found.entry(m), "paypa1");
    EXPECT_EQ(found.readings(*m.contained), "1>l");
    EXPECT_EQ(std::tuple(m.contained->begin, m.contained->end, m.contained->edits, m.contained->score),
              std::tuple(6u, 12u, 0u, 100u - 10u - 15u - 10u));
}

} // namespace
