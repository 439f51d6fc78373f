/*
 * Matches the names on standard input against the protected words. The words and the allowed lines
 * are gathered first and then moved into a Matching, which stays constant while names are read.
 * Names go either to ParallelMatch or through a batch loop in this thread, and both yield the
 * number of records. An allow file that cannot be opened, an empty set of words or a Matching that
 * cannot be made ends the run before any name is matched.
 */
#include "EntryWriter.h"
#include "Input.h"
#include "MatchWriter.h"
#include "Matching.h"
#include "Modes.h"
#include "ParallelMatch.h"

#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut::cli {

int MatchNames(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const typonaut::Plan &plan = options.plan;
    Failures fail(out);
    typonaut::Matching::Words protectedWords(plan, names);
    ForEachWord(options.given, plan, out, fail, [&](std::string_view word) { return protectedWords.add(word); });
    if (plan.allow) {
        const std::string &path = *plan.allow;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            // Copied at once: building the message may itself change errno.
            const int error = errno;
            fail("cannot read " + Quoted(path), std::strerror(error));
            return fail.status();
        }
        const LinesEnd end = ForEachLine(file, [&](std::string_view line, std::size_t number) {
            // A line that is not accepted is reported and the reading goes on, so one bad line
            // does not drop the allowed names after it.
            if (!protectedWords.allow(line))
                fail(path + ": line " + std::to_string(number), NotUtf8(plan));
            return true;
        });
        ::close(file);
        fail(end, path + ": line", Quoted(path));
    }
    // Names matched against nothing would all pass for safe.
    if (protectedWords.size() == 0 && out.ok()) {
        fail("no protected word", "nothing to match names against");
        return fail.status();
    }
    // An optional, so that the Matching is made inside the try block yet outlives it. The words
    // are moved into it, so protectedWords must not be used from here on.
    std::optional<typonaut::Matching> made;
    try {
        made.emplace(std::move(protectedWords));
    } catch (const typonaut::Matching::Unreadable &error) {
        // Nothing is matched without it.
        fail("cannot use " + error.what_, error.what());
        return fail.status();
    }
    const typonaut::Matching &matching = *made;

    EntryWriter writer(plan, out);
    writer.putHeader();
    std::size_t records = 0;
    FromStandardInput(fail, [&](int fd) {
        std::optional<ParallelMatch> parallel;
        if (plan.jobs > 1)
            parallel.emplace(plan, matching, out, fail);
        // A ParallelMatch that is not running leaves the names to the loop below.
        if (parallel && parallel->running()) {
            const LinesEnd end = ReadLineBlocks(fd, *parallel, out);
            records = parallel->finish();
            return end;
        }
        // A batch of names at a time, as each matching thread takes them,
        // their look-ups overlapping; what a batch gives is written before
        // the input is waited for.
        constexpr std::size_t AtOnce = 64, LongName = 4096;
        MatchWriter match(plan, matching);
        typonaut::Matching::Scratch scratch;
        typonaut::NameMatches found;
        std::string text, held;
        // The end offset of each name and its line number: "ab" and "cde" are held as "abcde" with
        // ends 2 and 5. The line numbers are kept because blank lines are skipped but counted, so
        // they cannot be worked out from the batch.
        std::vector<std::size_t> ends, numbers; // of the names in `held`
        std::vector<std::string_view> names;
        const auto matchHeld = [&] {
            if (numbers.empty())
                return;
            // The views are made only once the batch is complete: appending to `held` may move its
            // bytes and leave earlier views dangling.
            names.clear();
            for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
                names.push_back(std::string_view(held).substr(begin, ends[i] - begin));
            found.clear();
            matching.matchBatch(names, scratch, found);
            std::span<const typonaut::NameMatches::Match> matches = found.matches;
            auto notText = found.notText.begin();
            // Names, notText and matches are walked in step, which relies on both results being in
            // the order of the names. With matches for names 0, 0 and 2, name 0 takes two, name 1
            // none and name 2 the last.
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (notText != found.notText.end() && *notText == i) {
                    fail("line " + std::to_string(numbers[i]), NotUtf8(plan));
                    ++notText;
                    continue;
                }
                std::size_t own = 0;
                while (own < matches.size() && matches[own].name == i)
                    ++own;
                text.clear();
                records += match.append(text, names[i], found, matches.first(own));
                matches = matches.subspan(own);
                out.put(text);
            }
            held.clear();
            ends.clear();
            numbers.clear();
        };
        const LinesEnd end = ForEachLine(
            fd,
            [&](std::string_view name, std::size_t number) {
                // A long name is matched alone, after those before it are
                // written: should it not fit in memory, they are out.
                const bool alone = name.size() > LongName;
                // A name of 4096 bytes still joins a batch; one of 4097 is alone.
                if (alone)
                    matchHeld();
                held += name;
                ends.push_back(held.size());
                numbers.push_back(number);
                if (alone || numbers.size() == AtOnce)
                    matchHeld();
                return out.ok();
            },
            [&] {
                matchHeld();
                out.flush();
            });
        // The last batch, usually short of 64 names, is matched here, also when a read error or
        // too long a line ended the input.
        matchHeld();
        return end;
    });
    // Under count, append writes no text, so the total is put here, once the last batch or the
    // threads have added to it.
    if (plan.count)
        writer.putLine(std::to_string(records));
    return fail.status();
}

} // namespace typonaut::cli
