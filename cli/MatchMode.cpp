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
    ForEachWord(options.given, out, fail, [&](std::string_view word) { return protectedWords.add(word); });
    if (plan.allow) {
        const std::string &path = *plan.allow;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            const int error = errno;
            fail("cannot read " + Quoted(path), std::strerror(error));
            return fail.status();
        }
        const LinesEnd end = ForEachLine(file, [&](std::string_view line, std::size_t number) {
            if (!protectedWords.allow(line))
                fail(path + ": line " + std::to_string(number), NotUtf8);
            return true;
        });
        ::close(file);
        fail(end, path + ": line", Quoted(path));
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
                    fail("line " + std::to_string(number), NotUtf8);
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
