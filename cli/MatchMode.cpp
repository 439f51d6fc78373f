#include "EntryWriter.h"
#include "Input.h"
#include "MatchWriter.h"
#include "Matching.h"
#include "Modes.h"
#include "ParallelMatch.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace typonaut::cli {

int MatchNames(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const typonaut::Plan &plan = options.plan;
    Failures fail(out);
    typonaut::Matching::Words protectedWords(plan, names);
    ForEachWord(options.given, plan, out, fail, [&](std::string_view word) { return protectedWords.add(word); });
    // Names matched against nothing would all pass for safe.
    if (protectedWords.size() == 0 && out.ok()) {
        fail("no protected word", "nothing to match names against");
        return fail.status();
    }
    const typonaut::Matching matching(std::move(protectedWords));

    EntryWriter writer(plan, out);
    writer.putHeader();
    std::size_t records = 0;
    FromStandardInput(fail, [&](int fd) {
        std::optional<ParallelMatch> parallel;
        if (plan.jobs > 1)
            parallel.emplace(plan, matching, out, fail);
        if (parallel && parallel->running()) {
            const LinesEnd end = ReadLineBlocks(fd, *parallel, out);
            records = parallel->finish();
            return end;
        }
        MatchWriter match(plan, matching);
        typonaut::Matching::Scratch scratch;
        typonaut::NameMatches found;
        std::string text;
        return ForEachLine(
            fd,
            [&](std::string_view name, std::size_t number) {
                found.clear();
                if (!matching.match(name, scratch, found)) {
                    fail("line " + std::to_string(number), NotUtf8(plan));
                    return out.ok();
                }
                text.clear();
                records += match.append(text, name, found, found.matches);
                out.put(text);
                return out.ok();
            },
            [&] { out.flush(); });
    });
    if (plan.count)
        writer.putLine(std::to_string(records));
    return fail.status();
}

} // namespace typonaut::cli
