#include "EntryWriter.h"
#include "Input.h"
#include "MatchWriter.h"
#include "Modes.h"
#include "NameMatcher.h"
#include "ParallelMatch.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace typonaut::cli {

int MatchNames(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    Failures fail(out);
    // A deque, so that the views of `seen` stay put.
    std::deque<std::string> words;
    std::unordered_set<std::string_view> seen;
    typonaut::NameMatcher::Words protectedWords(
        names, options.alphabet ? typonaut::PackedLetters(*options.alphabet, options.bytes) : typonaut::PackedLetters(),
        options.bytes);
    ForEachWord(options.given, out, fail, [&](std::string_view word) {
        if (seen.contains(word))
            return WordForm::Ok;
        const WordForm form = protectedWords.add(word);
        if (form == WordForm::Ok)
            seen.emplace(words.emplace_back(word));
        return form;
    });
    std::unordered_set<std::string_view>().swap(seen);
    typonaut::NameMatcher matcher(std::move(protectedWords));

    EntryWriter writer(options, out);
    writer.putHeader();
    std::size_t records = 0;
    FromStandardInput(fail, [&](int fd) {
        std::optional<ParallelMatch> parallel;
        if (options.jobs > 1)
            parallel.emplace(options, words, matcher, out, fail);
        if (parallel && parallel->running()) {
            const LinesEnd end = ReadLineBlocks(fd, *parallel, out);
            records = parallel->finish();
            return end;
        }
        MatchWriter match(options, words);
        std::vector<typonaut::NameMatch> matches;
        std::string text;
        return ForEachLine(
            fd,
            [&](std::string_view name, std::size_t number) {
                if (!matcher.match(name, matches)) {
                    fail("line " + std::to_string(number), NotUtf8);
                    return out.ok();
                }
                text.clear();
                records += match.append(text, name, matches);
                out.put(text);
                return out.ok();
            },
            [&] { out.flush(); });
    });
    if (options.count)
        writer.putLine(std::to_string(records));
    return fail.status();
}

} // namespace typonaut::cli
