// Names matched in their compared forms: the matcher against making the
// list of each protected word's form and looking the name's form (each
// tail of a domain's base) up in it, on random words and names over a few
// characters, capitals, digits, dots, hyphens and lookalikes among them.
// Replay a failure with TYPONAUT_SEED=<seed printed>.

#include "Alphabet.h"
#include "Encodings.h"
#include "Matching.h"
#include "MisspellList.h"
#include "NameMatcher.h"
#include "Names.h"
#include "Plan.h"
#include "PublicSuffixes.h"
#include "SeededRandom.h"

#include <gtest/gtest.h>
#include <libpsl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// One match that the model predicts. The word is an index into the vector given to Model, and part
// and suffix are copies, because the text they are cut from ends with that function. The origin
// stays at its default for a Confusable match, which comes from no edit.
struct Expected {
    std::size_t word;
    typonaut::Reason reason;
    typonaut::Origin origin;
    std::string part, suffix;
};

// The first entry of the list of `base` that is `part`.
std::optional<typonaut::Origin> FirstInList(const std::string &base, const std::string &part,
                                            const typonaut::Letters<char> &letters)
{
    // Stays empty when the stream runs to its end without a hit. Order matters, as an entry can
    // occur twice with different origins: with a to z, "ab" is in its own list at index 2, from
    // the first position, and at index 29, from the second. Returning false at the first hit keeps
    // the earlier one.
    std::optional<typonaut::Origin> first;
    typonaut::StreamMisspellEntries(
        *typonaut::Utf8Word(base),
        [&](const typonaut::Entry<char> &entry) {
            if (entry.str() != part)
                return true;
            first = entry.origin();
            return false;
        },
        letters);
    return first;
}

// What the rules say `name` matches of the words, from their lists.
std::vector<Expected> Model(const typonaut::Names &names, const std::vector<typonaut::DomainParts> &words,
                            const std::string &name, const typonaut::Letters<char> &letters)
{
    // The form is a view into text it does not own, so the tails and the suffix below are copied
    // out of it.
    std::string compared;
    std::string_view form;
    EXPECT_TRUE(names.compared(name, compared, form));
    const bool domain = names.options().domain;
    std::vector<std::string> tails;
    std::string suffix;
    if (!domain) {
        tails.emplace_back(form);
    } else {
        const typonaut::DomainParts parts = names.split(form);
        suffix = parts.suffix;
        for (std::string base(parts.base);;) {
            if (!base.empty() && typonaut::IsHostPart(base))
                tails.push_back(base);
            const auto dot = base.find('.');
            if (dot == std::string::npos)
                break;
            base.erase(0, dot + 1);
        }
    }
    std::vector<Expected> expected;
    // A word yields at most one match, and words are taken by index, so the result is sorted by
    // word. The first tail found in the word's list wins, which makes the longest one count.
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string base(words[w].base);
        std::optional<Expected> found;
        for (const std::string &tail : tails) {
            if (const auto origin = FirstInList(base, tail, letters)) {
                // The suffix matters just when the tail is the word's base unchanged. For the word
                // paypal.com, the name paypal.net finds "paypal" in its own list, through a letter
                // replaced by itself, and the reason is Suffix. The name paypa.net is an Edit,
                // although its suffix differs too.
                const bool otherSuffix = domain && tail == base && suffix != words[w].suffix;
                found = Expected{w, otherSuffix ? typonaut::Reason::Suffix : typonaut::Reason::Edit, *origin, tail,
                                 suffix};
                break;
            }
        }
        // Lookalikes are a second choice: no key is compared once an edit has been found for any
        // tail. The loop condition also ends the search at the first tail whose key equals the
        // word's.
        for (std::size_t t = 0; !found && names.options().confusables && t < tails.size(); ++t) {
            std::string key, wordKey;
            names.confusableKey(tails[t], key);
            names.confusableKey(base, wordKey);
            if (key == wordKey)
                found = Expected{w, typonaut::Reason::Confusable, {}, tails[t], suffix};
        }
        if (found)
            expected.push_back(*found);
    }
    return expected;
}

// ASCII takes a path of its own, without ICU: it must give what ICU does,
// valid or not.
TEST(Names, AsciiIsComparedAsIcuComparesIt)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    UErrorCode status = U_ZERO_ERROR;
    UIDNA *idna = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ
                                      | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_NONTRANSITIONAL_TO_ASCII,
                                  &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const typonaut::Names names({.idn = true});
    // The pool has neither n nor N, so no label can begin with "xn--" and Punycode stays out of
    // this test. Dots, hyphens, the underscore and the space produce empty labels, hyphens at
    // label ends and characters that the STD3 rules forbid.
    const std::string pool = "aZ09-._ .-x";
    for (int i = 0; i < 20000; ++i) {
        const auto text = RandomText<std::string>(random, pool, 0, 11);
        char unicode[64];
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        // ICU functions return without working when the status passed in already holds a failure,
        // so it is reset for each name.
        status = U_ZERO_ERROR;
        const int32_t length =
            uidna_nameToUnicodeUTF8(idna, text.data(), int32_t(text.size()), unicode, sizeof unicode, &info, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << text;
        // A name that breaks the IDNA rules is reported in info.errors while the status stays a
        // success. Such a name is expected back as written, capitals included: "aZ" becomes "az",
        // but "aZ_" stays "aZ_".
        const std::string expected = info.errors == 0 ? std::string(unicode, std::size_t(length)) : text;
        std::string out;
        std::string_view form;
        ASSERT_TRUE(names.compared(text, out, form));
        ASSERT_EQ(form, expected) << "'" << text << "'";
    }
    uidna_close(idna);
}

// The matcher makes the key of a domain's tail of its labels' keys: the
// key of text around a dot is the keys of either side around the dot's,
// with marks that combine, characters that fold to several, ignorables.
TEST(Names, KeysOfLabelsJoinAtTheirDots)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    const std::vector<std::string> pool = {"a", "m", "rn", "0", "-", "\xCC\x81", "\xCC\xA3", "\xD0\xB0",
                                           "\xC3\x9F", "\xC4\xB0", "\xEF\xAC\x80", "\xE2\x80\x8B",
                                           "\xC2\xAD", "\xE1\xBA\x9E", "\xEF\xBD\x90", "\xE2\x84\x93"};
    const typonaut::Names names({.domain = true, .confusables = true});
    std::string dot, left, right, whole;
    // The dot's key is computed and not taken to be a dot, so the test holds whatever key the dot
    // has.
    names.confusableKey(".", dot);
    for (int i = 0; i < 5000; ++i) {
        // Both sides come from the same pool, so a combining mark can open the right side and
        // stand directly after the dot. Were it joined to the dot or moved across it, the key of
        // the whole would differ from the three keys put together.
        const auto a = RandomText<std::string>(random, pool, 1, 4), b = RandomText<std::string>(random, pool, 1, 4);
        names.confusableKey(a, left);
        names.confusableKey(b, right);
        names.confusableKey(a + "." + b, whole);
        ASSERT_EQ(whole, left + dot + right) << "'" << a << "' and '" << b << "'";
    }
}

// A name split with a thread's cache is split as it is alone, whatever
// names came before it: a U+0000, which libpsl reads as the end, among
// them, under wildcard and exception rules.
TEST(Names, CachedSplitIsTheSplitOfTheNameAlone)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after \0, which a plain literal would lose on its way into a
    // std::string. Names in a feed share endings such as "ck", so what one name leaves in the
    // cache can bear on the next; their order is part of the test.
    const std::vector<std::vector<std::string>> feeds = {
        {"a\0.ck"s, "paypa1.shop.ck", "paypa1.ck", "www.ck", "x.www.ck"},
        {"x.a\0b.ck"s, "x.ab.ck", "ab.ck"},
        {"b.\0.kawasaki.jp"s, "b.c.kawasaki.jp", "c.kawasaki.jp", "x.city.kawasaki.jp"},
        {"a.\0"s, "a.b", "\0.com"s, "x.com", "\0"s, "com"},
        {"a.zz", "a_b.xn--gmqw5a.xn--j6w193g", "a.b.xn--gmqw5a.xn--j6w193g"},
    };
    const typonaut::Names names({.domain = true});
    for (const auto &feed : feeds) {
        typonaut::SuffixCache cache;
        for (const std::string &name : feed) {
            SCOPED_TRACE("name '" + name + "' after '" + feed.front() + "'");
            const typonaut::DomainParts alone = names.split(name), cached = names.split(name, &cache);
            EXPECT_EQ(cached.base, alone.base);
            EXPECT_EQ(cached.suffix, alone.suffix);
        }
    }
    // The loop compares two ways of splitting with each other, so these lines pin the answer
    // itself. Under the rule *.ck a label directly below ck belongs to the suffix:
    // "paypa1.shop.ck" has the suffix "shop.ck", and "paypa1.ck" is a suffix as a whole, which
    // leaves the base empty.
    EXPECT_EQ(names.split("paypa1.shop.ck").suffix, "shop.ck");
    EXPECT_EQ(names.split("paypa1.ck").base, "");
}

// The list compiled into the program answers as libpsl does on its
// text: for each rule (as written, as ACE, under a label or two, its
// parent) and for random names of the rules' labels and others ("m"
// and "mm", empty ones, U+0000 ends, too many labels).
TEST(Names, CompiledSuffixesAnswerAsLibpslOnTheText)
{
    // The unique_ptr frees the list on every way out, including an ASSERT that leaves the test
    // early.
    const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t *)> list(psl_load_file(TYPONAUT_PUBLIC_SUFFIX_LIST), psl_free);
    ASSERT_TRUE(list) << TYPONAUT_PUBLIC_SUFFIX_LIST;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UIDNA, void (*)(UIDNA *)> idna(uidna_openUTS46(UIDNA_DEFAULT, &status), uidna_close);
    ASSERT_TRUE(U_SUCCESS(status));
    const auto ace = [&](const std::string &text) {
        std::string out(text.size() * 4 + 64, '\0');
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = uidna_nameToASCII_UTF8(idna.get(), text.data(), int32_t(text.size()), out.data(),
                                                      int32_t(out.size()), &info, &error);
        // A failed conversion, a buffer that is too small included, gives an empty string, which
        // the loop over the forms skips.
        out.resize(U_SUCCESS(error) ? std::size_t(length) : 0);
        return out;
    };
    std::size_t rules = 0, checked = 0;
    // An ASSERT in a lambda leaves just the lambda. The calls are therefore wrapped in
    // ASSERT_NO_FATAL_FAILURE, which ends the test at the first name that differs.
    const auto check = [&](const std::string &name) {
        const char *theirs = psl_unregistrable_domain(list.get(), name.c_str());
        const char *ours = typonaut::UnregistrableDomain(name.c_str());
        // Both functions return a pointer into the name they were given, or null, so offsets are
        // compared, with -1 for null. For "x.github.io" the suffix "github.io" starts at offset 2.
        ASSERT_EQ(ours ? ours - name.c_str() : -1, theirs ? theirs - name.c_str() : -1) << "'" << name << "'";
        ++checked;
    };
    std::vector<std::string> labels = {"m", "mm", "x", "", "xn--", "xn--p1ai", "www", "city", "ck", "b\0"};
    std::ifstream text(TYPONAUT_PUBLIC_SUFFIX_LIST);
    for (std::string line; std::getline(text, line);) {
        // A rule ends at the first blank, and the carriage return counts as one, since getline
        // leaves it on lines that end in CRLF. Without a blank, find_first_of gives npos and the
        // whole line is taken.
        std::string rule = line.substr(0, line.find_first_of(" \t\r"));
        if (rule.empty() || rule.starts_with("//"))
            continue;
        ++rules;
        // The marks of exception and wildcard rules are taken off to get plain names around the
        // rule. "*.ck" becomes "ck", and the names "x.ck" and "y.x.ck" then try the wildcard at
        // and below its own level.
        if (rule.starts_with('!'))
            rule.erase(0, 1);
        if (rule.starts_with("*."))
            rule.erase(0, 2);
        const std::string asAce = ace(rule);
        for (const std::string &form : {rule, asAce}) {
            if (form.empty())
                continue;
            for (const std::string &name : {form, "x." + form, "y.x." + form, "m." + form}) {
                ASSERT_NO_FATAL_FAILURE(check(name));
            }
            if (const std::size_t dot = form.find('.'); dot != std::string::npos) {
                ASSERT_NO_FATAL_FAILURE(check(form.substr(dot + 1)));
            }
        }
        // Splits the rule into labels for the random names further down. With "co.uk", begin goes
        // 0, 3, 6: it takes "co", then "uk", where min turns npos into the end of the rule, and 6
        // is past the size of 5.
        for (std::size_t begin = 0; begin <= rule.size();) {
            const std::size_t dot = std::min(rule.find('.', begin), rule.size());
            labels.push_back(rule.substr(begin, dot - begin));
            begin = dot + 1;
        }
    }
    // Guards against a list that opened but was hardly read, in which case the loop above would
    // have compared next to nothing.
    EXPECT_GT(rules, 1000u);
    using namespace std::string_literals;
    const std::vector<std::string> cases = {
        "a\0.ck"s, "paypa1.shop.ck", "paypa1.ck", "www.ck", "x.www.ck", "x.a\0b.ck"s, "b.\0.kawasaki.jp"s,
        "x.city.kawasaki.jp", "a.\0"s, "\0.com"s, "a.zz", "a_b.xn--gmqw5a.xn--j6w193g", "x.m", "x.mm", "m", "mm",
        ".com", "paypal..com", "a.b.", ".", "", "s3.amazonaws.com", "x.github.io", "login.paypal.co.uk"};
    for (const std::string &name : cases)
        ASSERT_NO_FATAL_FAILURE(check(name));
    // Grows a name from 2 to 301 labels, one at a time, so a limit on the number of labels
    // anywhere in that range is crossed by both sides.
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many += "a.";
        ASSERT_NO_FATAL_FAILURE(check(many + "com"));
    }
    SeededRandom seeded;
    for (int i = 0; i < 200000; ++i) {
        std::string name;
        // A name has 1 to 5 labels, with a dot after each but the last. The empty string is among
        // the labels, so leading, doubled and trailing dots occur.
        for (std::size_t n = 1 + seeded.engine() % 5; n > 0; --n)
            name += labels[seeded.engine() % labels.size()] + (n > 1 ? "." : "");
        ASSERT_NO_FATAL_FAILURE(check(name));
    }
    EXPECT_GT(checked, rules * 4);
}

// The cache holds at most its limit of ends, however many names differ
// in them, and answers as before once it has let them go.
TEST(Names, SuffixCacheStaysWithinItsLimit)
{
    const std::vector<std::string> ends = {"com", "net", "org", "co.uk", "ac.uk", "github.io", "ck", "www.ck",
                                           "jp", "kawasaki.jp", "city.kawasaki.jp", "de", "fr", "blogspot.com",
                                           "com.au", "s3.amazonaws.com", "io", "zz", "xn--p1ai", "museum"};
    const typonaut::Names names({.domain = true});
    typonaut::SuffixCache cache;
    EXPECT_GT(cache.limit, 1000u);
    // The limit is lowered after its default has been checked, so that the 20 ends below overflow
    // it soon.
    cache.limit = 8;
    // Later rounds ask again for ends that may have been dropped since, so an answer after
    // eviction is compared as well as a first one.
    for (int round = 0; round < 3; ++round) {
        for (const std::string &end : ends) {
            for (const std::string &name : {end, "x." + end, "y.x." + end}) {
                SCOPED_TRACE(name);
                const typonaut::DomainParts alone = names.split(name), cached = names.split(name, &cache);
                EXPECT_EQ(cached.base, alone.base);
                EXPECT_EQ(cached.suffix, alone.suffix);
                ASSERT_LE(cache.labels.size(), cache.limit);
            }
        }
    }
}

TEST(Names, MatcherFindsWhatTheListsOfTheComparedFormsHold)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    // Few characters, so that hits are frequent: capitals, a digit that
    // looks like a letter, a Cyrillic a, a sharp s that folds to "ss".
    const std::vector<std::string> pool = {"a", "b", "m", "A", "B", "0", "o", "-", ".", "\xD0\xB0", "\xC3\x9F"};
    const std::vector<std::string> suffixes = {"com", "co.uk", "net", "github.io", "zz"};
    const auto text = [&](std::size_t longest) { return RandomText<std::string>(random, pool, 1, longest); };
    const struct {
        const char *name;
        typonaut::CompareOptions options;
    } cases[] = {
        {"--ignore-case", {.ignoreCase = true}},
        {"--idn", {.idn = true}},
        {"--confusables --ignore-case", {.ignoreCase = true, .confusables = true}},
        {"--domain", {.domain = true}},
        {"--domain --confusables", {.domain = true, .confusables = true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const typonaut::Names names(c.options);
        const bool domain = c.options.domain;
        // The model's letters and the matcher's packed letters below must be the same alphabet;
        // otherwise the lists would hold entries that the matcher cannot find, or the reverse.
        const auto letters = domain ? typonaut::Utf8Letters(typonaut::DomainAlphabet) : typonaut::Letters<char>::AToZ();
        for (int round = 0; round < 10; ++round) {
            typonaut::NameMatcher::Words protectedWords(
                names, domain ? typonaut::PackedLetters(typonaut::DomainAlphabet, false) : typonaut::PackedLetters(), false);
            std::vector<std::string> given, compared;
            std::vector<typonaut::DomainParts> words;
            // The parts in `words` are views into these strings. If a vector grew, its strings
            // would move, and the characters of a short string can lie inside the string object
            // itself, so the views would dangle. The reserved 12 must cover the number of words
            // drawn below.
            given.reserve(12);
            compared.reserve(12);
            for (int w = 0; w < 12; ++w) {
                const std::string word = domain ? text(5) + "." + suffixes[random() % suffixes.size()] : text(5);
                std::string out;
                typonaut::DomainParts parts;
                // A word that one side refuses must be refused by the other too. It then takes no
                // index on either side, which keeps the positions in `words` equal to the
                // matcher's word numbers.
                if (names.wordForm(word, out, parts) != typonaut::Names::WordForm::Ok) {
                    EXPECT_NE(protectedWords.add(word), typonaut::Names::WordForm::Ok) << word;
                    continue;
                }
                ASSERT_EQ(protectedWords.add(word), typonaut::Names::WordForm::Ok) << word;
                // The parts view `out` or the word: keep both.
                given.push_back(word);
                compared.push_back(out);
                // Splits the word again from the stored strings, so that the parts view those and
                // not the locals, which end with this pass of the loop.
                names.wordForm(given.back(), compared.back(), parts);
                words.push_back(parts);
            }
            typonaut::NameMatcher matcher(std::move(protectedWords));
            std::vector<std::string> feed;
            for (int i = 0; i < 60; ++i) {
                std::string name = text(6);
                if (domain)
                    name = (random() % 4 == 0 ? text(3) + "." : "") + name + "."
                           + suffixes[random() % suffixes.size()];
                feed.push_back(name);
            }
            for (const auto &parts : words) {
                // Names drawn from the words' own lists make sure that real edits are tried, which
                // random text alone would seldom give for longer words. For domains the suffix is
                // drawn separately, so the same base comes with the word's suffix and with others.
                const auto list = typonaut::BuildMisspellList(*typonaut::Utf8Word(parts.base), letters);
                for (int i = 0; i < 6; ++i) {
                    std::string name = list[random() % list.size()];
                    if (domain)
                        name = (random() % 4 == 0 ? "www." : "") + name + "." + suffixes[random() % suffixes.size()];
                    feed.push_back(name);
                }
                // Under many labels, some with a combining mark after the
                // dot, which a key must not move across it.
                if (domain) {
                    // Puts 20 to 39 drawn labels before the entry, about a third of them opened by
                    // the mark. The tail that should match is then the short end of a very long
                    // base.
                    std::string name;
                    for (std::size_t labels = 20 + random() % 20; labels > 0; --labels)
                        name += (random() % 3 ? text(2) : "\xCC\x81" + text(1)) + ".";
                    feed.push_back(name + list[random() % list.size()] + "." + suffixes[random() % suffixes.size()]);
                }
            }
            // The whole feed at once too, with a name that is not text.
            std::shuffle(feed.begin(), feed.end(), random);
            // Chosen after the shuffle, so the index stays true. It runs from 0 up to the feed's
            // size, which lets the bad name come first or last; the byte FF cannot occur in UTF-8.
            const std::size_t notText = random() % (feed.size() + 1);
            feed.insert(feed.begin() + std::ptrdiff_t(notText), "a\xFF");
            // These are views into the strings of `feed`, so the feed must not change from here
            // on.
            const std::vector<std::string_view> batch(feed.begin(), feed.end());
            typonaut::NameMatcher::Scratch scratch;
            std::vector<typonaut::NameMatch> inBatch;
            std::vector<std::size_t> notTextInBatch;
            matcher.matchBatch(batch, scratch, inBatch, notTextInBatch);
            EXPECT_EQ(notTextInBatch, std::vector<std::size_t>{notText});
            // Walks the batch result in step with the matches found name by name, which requires
            // the batch to be ordered by name and then by word. It moves once per match, so a
            // missing or extra one shows up as a difference, at the latest in the check for the
            // end after the loop.
            auto fromBatch = inBatch.begin();
            std::vector<typonaut::NameMatch> found;
            for (std::size_t n = 0; n < feed.size(); ++n) {
                const std::string &name = feed[n];
                SCOPED_TRACE("name '" + name + "'");
                if (n == notText) {
                    EXPECT_FALSE(matcher.match(name, found));
                    continue;
                }
                ASSERT_TRUE(matcher.match(name, found));
                const auto expected = Model(names, words, name, letters);
                // Has to be an ASSERT: the loop below uses one index for both vectors and would
                // run past the shorter one.
                ASSERT_EQ(found.size(), expected.size());
                for (std::size_t i = 0; i < found.size(); ++i, ++fromBatch) {
                    SCOPED_TRACE("word '" + given[expected[i].word] + "'");
                    EXPECT_EQ(found[i].word, expected[i].word);
                    EXPECT_EQ(int(found[i].reason), int(expected[i].reason));
                    // The model has no origin to offer for a lookalike. The batch and the single
                    // match must still agree on theirs, which is checked further down without this
                    // condition.
                    if (expected[i].reason != typonaut::Reason::Confusable) {
                        EXPECT_TRUE(found[i].origin == expected[i].origin);
                    }
                    EXPECT_EQ(found[i].part, expected[i].part);
                    EXPECT_EQ(found[i].suffix, expected[i].suffix);
                    ASSERT_NE(fromBatch, inBatch.end());
                    EXPECT_EQ(fromBatch->name, n);
                    EXPECT_EQ(fromBatch->word, found[i].word);
                    EXPECT_EQ(int(fromBatch->reason), int(found[i].reason));
                    EXPECT_TRUE(fromBatch->origin == found[i].origin);
                    EXPECT_EQ(fromBatch->part, found[i].part);
                    EXPECT_EQ(fromBatch->suffix, found[i].suffix);
                }
            }
            EXPECT_EQ(fromBatch, inBatch.end());
        }
    }
}

} // namespace

TEST(Names, TheHostOfANameAsUsersWriteIt)
{
    const struct Row {
        const char *text, *host;
    } rows[] = {
        {"paypal.com", "paypal.com"},
        {"  paypal.com \t\r", "paypal.com"},
        {"https://amazon.com/", "amazon.com"},
        {"HTTP://user:pw@Ebay.com:8080/x?y#z", "Ebay.com"},
        {"ebay.com/login", "ebay.com"},
        {"ebya.com:443", "ebya.com"},
        {"ebya.com:https", "ebya.com:https"},
        {"[::1]:443", "[::1]:443"},
        {"1http://x.com", "1http:"},
        {"   ", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(typonaut::HostOf(row.text), row.host);
    }
}

// A word given again counts once, however many words came between, and
// as it was taken the first time; the words as given stay in order.
TEST(Matching, AWordGivenAgainCountsOnce)
{
    const auto plan =
        std::get<typonaut::Plan>(typonaut::ResolvePlan({.match = true, .compare = {.domain = true}}));
    const typonaut::Names names(plan.compare);
    typonaut::Matching::Words words(plan, names);
    constexpr std::size_t Count = 3000;
    const auto word = [](std::size_t i) { return (i % 2 ? "www.w" : "w") + std::to_string(i) + ".com"; };
    for (std::size_t i = 0; i < Count; ++i)
        ASSERT_EQ(words.add(word(i)), i % 2 ? typonaut::Names::WordForm::WithoutWww : typonaut::Names::WordForm::Ok);
    // Goes from 2999 down to 0, testing before it decrements so that the unsigned index does not
    // wrap. The last words are thus repeated soon and the first ones after thousands of others. A
    // repeat reports Ok even where the first time reported WithoutWww.
    for (std::size_t i = Count; i-- > 0;)
        ASSERT_EQ(words.add(word(i)), typonaut::Names::WordForm::Ok) << word(i);
    ASSERT_EQ(words.size(), Count);
    const typonaut::Matching matching(std::move(words));
    for (std::size_t i = 0; i < Count; ++i)
        ASSERT_EQ(matching.word(i), word(i));
    typonaut::Matching::Scratch scratch;
    typonaut::NameMatches found;
    ASSERT_TRUE(matching.match("w2999.com", scratch, found));
    std::vector<std::size_t> matched;
    for (const auto &match : found.matches)
        matched.push_back(match.word);
    // Each word once, in order, among those one edit away.
    EXPECT_TRUE(std::is_sorted(matched.begin(), matched.end()));
    // adjacent_find sees equal neighbours only, so it proves that no word is repeated because the
    // order was checked just before.
    EXPECT_EQ(std::adjacent_find(matched.begin(), matched.end()), matched.end());
    EXPECT_EQ(std::count(matched.begin(), matched.end(), std::size_t(2999)), 1);
}
