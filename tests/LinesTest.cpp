// The two readers of lines: the one that hands on each line and the one
// that hands on blocks of whole lines to the matching threads must find
// the same lines, with the same numbers, and stop alike, however the
// input arrives.

#include "Lines.h"
#include "Output.h"
#include "ParallelMatch.h"
#include "SeededRandom.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace {

using typonaut::cli::LinesEnd;
using typonaut::cli::MaxLine;

using Numbered = std::vector<std::pair<std::size_t, std::string>>;

// The blocks split as the matching threads split them.
class SplitBlocks final : public typonaut::cli::LineBlocks
{
public:
    void add(std::string lines) override
    {
        ASSERT_TRUE(!lines.empty() && lines.back() == '\n');
        std::string_view rest = lines;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            ++count_;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!line.empty())
                lines_.emplace_back(count_, line);
        }
    }
    bool writeReady() override { return false; }
    void finishBlocks() override {}
    std::size_t linesWritten() const override { return count_; }
    const Numbered &lines() const { return lines_; }

private:
    std::size_t count_ = 0;
    Numbered lines_;
};

// `input` written into a pipe in pieces of the sizes `pieces` gives in
// turn, with a pause now and then, as a feed pauses.
template <typename Read>
LinesEnd ReadThroughPipe(const std::string &input, const std::vector<std::size_t> &pieces, Read read)
{
    // A reader that stops early closes its end before the writer is done.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&] {
        std::size_t at = 0;
        for (std::size_t i = 0; at < input.size(); ++i) {
            const std::size_t n = std::min(pieces[i % pieces.size()], input.size() - at);
            for (std::size_t done = 0; done < n;) {
                const ssize_t wrote = ::write(ends[1], input.data() + at + done, n - done);
                if (wrote <= 0)
                    break;
                done += std::size_t(wrote);
            }
            at += n;
            if (i % 7 == 3)
                std::this_thread::yield();
        }
        ::close(ends[1]);
    });
    const LinesEnd end = read(ends[0]);
    ::close(ends[0]);
    writer.join();
    return end;
}

TEST(Lines, BlockReaderFindsTheLinesOfTheLineReader)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    const std::vector<std::string> pool = {"a", "b", "\r", "\n", "\n", "\r\n", "\xC3\xA9", " "};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string input = RandomText<std::string>(random, pool, 0, 400);
        // Now and then a line at the limit, one byte over it, or over it
        // with a CR before its line break, which is not part of it.
        switch (random() % 8) {
        case 0:
            input += std::string(MaxLine, 'x') + "\n";
            break;
        case 1:
            input += std::string(MaxLine + 1, 'x') + "\n";
            break;
        case 2:
            input += std::string(MaxLine, 'x') + "\r\n";
            break;
        case 3:
            input += std::string(MaxLine + 1, 'x');
            break;
        }
        input += RandomText<std::string>(random, pool, 0, 100);
        // Now and then a byte order mark at the start, or a part of one.
        const std::string_view mark = typonaut::cli::ByteOrderMark;
        const std::size_t marked = random() % 3 == 0 ? mark.size() : random() % 5 == 0 ? random() % mark.size() : 0;
        input.insert(0, mark.substr(0, marked));
        std::vector<std::size_t> pieces;
        for (int i = 0; i < 5; ++i)
            pieces.push_back(1 + random() % (random() % 2 ? 9 : 100000));

        Numbered expected;
        const LinesEnd lineEnd = ReadThroughPipe(input, pieces, [&](int fd) {
            return typonaut::cli::ForEachLine(fd, [&](std::string_view line, std::size_t number) {
                expected.emplace_back(number, line);
                return true;
            });
        });
        SplitBlocks blocks;
        typonaut::cli::StdoutBuffer out;
        const LinesEnd blockEnd =
            ReadThroughPipe(input, pieces, [&](int fd) { return typonaut::cli::ReadLineBlocks(fd, blocks, out); });

        // A whole mark is no part of the first line; a part of one is.
        if (marked == mark.size()) {
            Numbered unmarked;
            ReadThroughPipe(input.substr(marked), pieces, [&](int fd) {
                return typonaut::cli::ForEachLine(fd, [&](std::string_view line, std::size_t number) {
                    unmarked.emplace_back(number, line);
                    return true;
                });
            });
            EXPECT_EQ(unmarked, expected);
        } else if (marked > 0 && !expected.empty() && expected[0].first == 1) {
            EXPECT_TRUE(expected[0].second.starts_with(mark.substr(0, marked)));
        }
        EXPECT_EQ(blockEnd.error, lineEnd.error);
        EXPECT_EQ(blockEnd.tooLong, lineEnd.tooLong);
        ASSERT_EQ(blocks.lines().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(blocks.lines()[i].first, expected[i].first) << i;
            EXPECT_EQ(blocks.lines()[i].second, expected[i].second) << i;
        }
    }
}

} // namespace

namespace {

// The threads start as batches wait for them, not one a core before the
// first name, and never more than the jobs.
TEST(Lines, MatchingThreadsStartAsBatchesCome)
{
    const auto plan =
        std::get<typonaut::Plan>(typonaut::ResolvePlan({.match = true, .count = true, .jobs = 8}));
    const typonaut::Names names(plan.compare);
    typonaut::Matching::Words words(plan, names);
    words.add("paypal");
    const typonaut::Matching matching(std::move(words));
    typonaut::cli::StdoutBuffer out;
    typonaut::cli::Failures fail(out);
    typonaut::cli::ParallelMatch parallel(plan, matching, out, fail);
    EXPECT_EQ(parallel.started(), 1u);

    std::string batch;
    for (int i = 0; i < 2000; ++i)
        batch += "paypa\nexample\n";
    for (int i = 0; i < 50; ++i)
        parallel.add(batch);
    EXPECT_EQ(parallel.finish(), 50u * 2000u);
    EXPECT_LE(parallel.started(), 8u);
}

} // namespace
