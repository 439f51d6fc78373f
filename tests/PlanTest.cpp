// The plan that options make: each implication of one option for another,
// and each pair that cannot go together.

#include "Plan.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using typonaut::Format;
using typonaut::Plan;
using typonaut::Request;
using typonaut::Task;

// Each row pairs a Request, in which the fields left out keep their defaults, with what
// ResolvePlan must make of it. The rows are walked one after another, and a field that does not
// fit is reported without stopping the rest, so one run shows everything a changed rule has moved.
TEST(Plan, ResolvesWhatEachOptionImplies)
{
    const struct Row {
        const char *name;
        Request request;
        Task task;
        // The rows fill these five by position, so a flag added or moved here shifts the meaning
        // of every row. Counting from the length goes with plain lists and holds under -i and
        // --idn, but not once --unique or --domain may drop entries. A header goes with a TSV or
        // CSV list and is gone again with --count or --no-header.
        bool ignoreCase, idn, compares, countsFromLength, header;
        // 26 is a..z. The 38 under --domain is 26 letters, 10 digits, the hyphen and the dot. An
        // alphabet that is given wins over both: "ab" makes 2, with --domain or without.
        std::size_t letters;
        std::string_view lineEnd;
    } rows[] = {
        {"nothing", {}, Task::List, false, false, false, true, false, 26, "\n"},
        {"--unique", {.unique = true}, Task::Unique, false, false, false, false, false, 26, "\n"},
        {"--count", {.count = true}, Task::Count, false, false, false, true, false, 26, "\n"},
        {"--count --unique", {.unique = true, .count = true}, Task::Count, false, false, false, false, false, 26, "\n"},
        {"--match --count", {.match = true, .count = true}, Task::Match, false, false, false, true, false, 26, "\n"},
        {"--crlf", {.crlf = true}, Task::List, false, false, false, true, false, 26, "\r\n"},
        {"--format=tsv", {.format = Format::Tsv}, Task::List, false, false, false, true, true, 26, "\n"},
        {"--format=tsv --count", {.count = true, .format = Format::Tsv}, Task::Count, false, false, false, true, false,
         26, "\n"},
        {"--format=jsonl", {.format = Format::Jsonl}, Task::List, false, false, false, true, false, 26, "\n"},
        {"--format=csv", {.format = Format::Csv}, Task::List, false, false, false, true, true, 26, "\n"},
        {"--format=csv --no-header", {.format = Format::Csv, .noHeader = true}, Task::List, false, false, false, true,
         false, 26, "\n"},
        {"--format=tsv --no-header", {.format = Format::Tsv, .noHeader = true}, Task::List, false, false, false, true,
         false, 26, "\n"},
        {"--alphabet=ab", {.alphabet = U"ab"}, Task::List, false, false, false, true, false, 2, "\n"},
        {"-i", {.compare = {.ignoreCase = true}}, Task::List, true, false, true, true, false, 26, "\n"},
        {"--idn", {.compare = {.idn = true}}, Task::List, false, true, true, true, false, 26, "\n"},
        // Domains: folded, as IDNA, with a host name's letters and the dot,
        // and a list that is filtered, so counted entry by entry.
        {"--domain", {.compare = {.domain = true}}, Task::List, true, true, true, false, false, 38, "\n"},
        {"--domain --alphabet=ab", {.alphabet = U"ab", .compare = {.domain = true}}, Task::List, true, true, true,
         false, false, 2, "\n"},
        {"--domain --match --confusables", {.match = true, .compare = {.domain = true, .confusables = true}},
         Task::Match, true, true, true, false, false, 38, "\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto resolved = typonaut::ResolvePlan(row.request);
        // ASSERT rather than EXPECT, since the std::get<Plan> below would throw on a refusal. The
        // message is streamed only when the check fails, which is just when the variant holds the
        // string; were it evaluated on success, that std::get would throw instead.
        ASSERT_TRUE(std::holds_alternative<Plan>(resolved)) << std::get<std::string>(resolved);
        const Plan &plan = std::get<Plan>(resolved);
        EXPECT_EQ(plan.task, row.task);
        EXPECT_EQ(plan.compare.ignoreCase, row.ignoreCase);
        EXPECT_EQ(plan.compare.idn, row.idn);
        // The expected value comes from the request itself: resolving must pass --domain through
        // as given, while ignoreCase and idn above may be switched on by it.
        EXPECT_EQ(plan.compare.domain, row.request.compare.domain);
        EXPECT_EQ(plan.compares, row.compares);
        EXPECT_EQ(plan.countsFromLength, row.countsFromLength);
        EXPECT_EQ(plan.header, row.header);
        EXPECT_EQ(plan.alphabet.size(), row.letters);
        // The alphabet and its spelled letters each have a size, and both must agree with the row,
        // so that an index into one is an index into the other.
        EXPECT_EQ(plan.alphabet.letters().size(), row.letters);
        EXPECT_EQ(plan.lineEnd, row.lineEnd);
        // Kept as asked even where the task is another: "--count --unique" resolves to Task::Count
        // with unique still set, which is how the count knows to leave out duplicates.
        EXPECT_EQ(plan.unique, row.request.unique);
        // Only a brand list under --domain has comment lines, and --bytes,
        // which no comparing goes with, is offered only without one.
        EXPECT_EQ(plan.skipsComments, row.request.compare.domain);
        EXPECT_EQ(plan.bytesPossible, !row.compares);
    }
}

// The same two letters, a and U+00E9, are resolved in both encodings. The forms compared are
// letters(), the bytes put into an entry, and packed(), which finds a character by its bytes read
// as one number: C3 A9 is looked up as 0xC3A9, the single byte E9 as 0xE9.
TEST(Plan, TheAlphabetIsOneObjectInEveryForm)
{
    // --bytes puts in the byte of each character's value, UTF-8 its
    // sequence; the matcher packs either.
    const auto plan = [](bool bytes) {
        // Both letters are at most U+00FF, so --bytes accepts them; a refusal would make std::get
        // throw and fail the test.
        return std::get<Plan>(typonaut::ResolvePlan({.bytes = bytes, .alphabet = U"a\u00E9"}));
    };
    const Plan utf8 = plan(false), bytes = plan(true);
    // Index 1 is the second letter, U+00E9; index 0 is the a.
    EXPECT_EQ(utf8.alphabet.letters().units(1), "\xC3\xA9");
    EXPECT_EQ(bytes.alphabet.letters().units(1), "\xE9");
    EXPECT_EQ(utf8.alphabet.packed().find(0xC3A9), U'\u00E9');
    EXPECT_EQ(bytes.alphabet.packed().find(0xE9), U'\u00E9');
    // 0 is the answer for a key the alphabet lacks. With --bytes the two-byte sequence must not be
    // found, or the matcher would take UTF-8 for a letter that stands for one byte.
    EXPECT_EQ(bytes.alphabet.packed().find(0xC3A9), 0u);
    // The default is the builder's own a..z, which it spells from constants.
    const Plan plain = std::get<Plan>(typonaut::ResolvePlan({}));
    EXPECT_TRUE(plain.alphabet.letters().isAToZ());
    EXPECT_EQ(plain.alphabet.packed().find('z'), U'z');
    EXPECT_EQ(plain.alphabet.packed().find('0'), 0u);
    const Plan domain = std::get<Plan>(typonaut::ResolvePlan({.compare = {.domain = true}}));
    EXPECT_FALSE(domain.alphabet.letters().isAToZ());
    // One character of each kind that --domain allows: a letter, a digit, the hyphen and the dot.
    // For ASCII the packed key and the code point are the same number, so c serves as both
    // question and answer.
    for (const char c : {'a', '0', '-', '.'})
        EXPECT_EQ(domain.alphabet.packed().find(std::uint32_t(c)), char32_t(c)) << c;
}

TEST(Plan, RefusesOptionsThatCannotGoTogether)
{
    // Apart from the conflict under test, a row meets the conditions its option has, so that the
    // message can only come from that conflict: "--edits=3" also sets match, domain and contains,
    // which leaves the range as the one thing wrong.
    const struct Row {
        const char *name;
        Request request;
        // The whole message is compared, so a change of wording has to be made here too. In the
        // first row U+0100 is one above the largest byte value, and the message spells it as its
        // UTF-8 bytes C4 80.
        const char *why;
    } rows[] = {
        {"--bytes --alphabet with a character above a byte", {.bytes = true, .alphabet = U"a\u0100"},
         "--bytes puts in a byte a letter: the alphabet's '\xC4\x80' is above U+00FF"},
        {"--bytes -i", {.bytes = true, .compare = {.ignoreCase = true}},
         "--ignore-case, --idn, --domain and --confusables compare text, not --bytes"},
        {"--bytes --domain", {.match = true, .bytes = true, .compare = {.domain = true}},
         "--ignore-case, --idn, --domain and --confusables compare text, not --bytes"},
        {"--confusables without --match", {.compare = {.confusables = true}},
         "--confusables applies to --match and --match-file"},
        {"--contains without --domain", {.match = true, .contains = true},
         "--contains applies to --domain with --match or --match-file"},
        {"--contains without --match", {.compare = {.domain = true}, .contains = true},
         "--contains applies to --domain with --match or --match-file"},
        {"--edits without --contains", {.match = true, .compare = {.domain = true}, .edits = 1},
         "--edits applies to --contains"},
        {"--edits=3", {.match = true, .compare = {.domain = true}, .contains = true, .edits = 3},
         "--edits takes 0, 1 or 2, not 3"},
        {"--allow without --contains", {.match = true, .compare = {.domain = true}, .allow = "allow.txt"},
         "--allow and --include-protected apply to --contains"},
        {"--include-protected without --contains", {.match = true, .compare = {.domain = true}, .includeProtected = true},
         "--allow and --include-protected apply to --contains"},
        {"--jobs without --match", {.jobs = 4}, "--jobs applies to --match and --match-file"},
        {"--no-header without a header", {.format = Format::Jsonl, .noHeader = true},
         "--no-header applies to --format=tsv and --format=csv"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto resolved = typonaut::ResolvePlan(row.request);
        ASSERT_TRUE(std::holds_alternative<std::string>(resolved));
        EXPECT_EQ(std::get<std::string>(resolved), row.why);
    }
}

TEST(Plan, ContainsCarriesItsEditsAllowlistAndProtectedNames)
{
    // The least that --contains is accepted with: it needs both --match and --domain, as the
    // refusals above show.
    const Request contains{.match = true, .compare = {.domain = true}, .contains = true};
    const Plan plain = std::get<Plan>(typonaut::ResolvePlan(contains));
    EXPECT_TRUE(plain.contains);
    EXPECT_FALSE(plain.edits.has_value());
    EXPECT_FALSE(plain.allow.has_value());
    EXPECT_FALSE(plain.includeProtected);
    Request all = contains;
    // Zero is a value of its own here: edits not given stays empty in the plan, while edits given
    // as 0 must arrive as 0. An empty optional compares unequal to 0u, so the check below tells
    // the two apart.
    all.edits = 0;
    all.allow = "allow.txt";
    all.includeProtected = true;
    const Plan given = std::get<Plan>(typonaut::ResolvePlan(all));
    EXPECT_EQ(given.edits, 0u);
    EXPECT_EQ(given.allow, "allow.txt");
    EXPECT_TRUE(given.includeProtected);
    EXPECT_FALSE(std::get<Plan>(typonaut::ResolvePlan({.match = true, .compare = {.domain = true}})).contains);
}

TEST(Plan, ACommentIsALineWhoseFirstNonBlankIsAHash)
{
    // Blanks before the hash may be spaces or tabs. An empty or blank line is no comment, and
    // neither is a hash after other text, so "paypal.com # ours" counts as an entry line.
    for (const char *line : {"#", "# brands", "  \t#x"})
        EXPECT_TRUE(typonaut::IsComment(line)) << line;
    for (const char *line : {"", "  ", "paypal.com # ours", "x#"})
        EXPECT_FALSE(typonaut::IsComment(line)) << line;
}

TEST(Plan, JobsAreTheCoresThisProcessMayUseUnlessGiven)
{
    // match is set because --jobs is refused without it.
    EXPECT_EQ(std::get<Plan>(typonaut::ResolvePlan({.match = true, .jobs = 3})).jobs, 3u);
    EXPECT_EQ(std::get<Plan>(typonaut::ResolvePlan({})).jobs, typonaut::UsableCores());
    EXPECT_GE(typonaut::UsableCores(), 1u);
}

} // namespace
