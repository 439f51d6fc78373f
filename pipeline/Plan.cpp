/*
 * Turns the options as given into a plan, or into a message saying why they cannot go together.
 * All refusals come first and look at the raw request; only then are values moved out of it and
 * defaults and implied settings filled in. The small functions after it trim a line's end,
 * recognise a comment line and count the cores, the last also giving the plan its number of jobs.
 */
#include "Plan.h"

#include "Dictionary.h"
#include "Encodings.h"

#include <sched.h>

#include <algorithm>

namespace typonaut {

std::variant<Plan, std::string> ResolvePlan(Request request)
{
    if (request.bytes && request.alphabet) {
        // Names the first letter that does not fit in a byte: U+00E9 passes, U+20AC is refused.
        const auto wide = std::find_if(request.alphabet->begin(), request.alphabet->end(),
                                       [](char32_t c) { return c > 0xFF; });
        if (wide != request.alphabet->end()) {
            std::string character;
            AppendUtf8(*wide, character);
            return "--bytes puts in a byte a letter: the alphabet's '" + character + "' is above U+00FF";
        }
    }
    if (request.bytes && request.compare.any())
        return std::string("--ignore-case, --idn, --domain and --confusables compare text, not --bytes");
    if (request.compare.confusables && !request.match)
        return std::string("--confusables applies to --match and --match-file");
    if (request.noHeader && request.format != Format::Tsv && request.format != Format::Csv)
        return std::string("--no-header applies to --format=tsv and --format=csv");
    if (request.jobs != 0 && !request.match)
        return std::string("--jobs applies to --match and --match-file");

    // The checks that follow ask only for --contains, as this one has already tied it to --domain
    // and matching.
    if (request.contains && !(request.compare.domain && request.match))
        return std::string("--contains applies to --domain with --match or --match-file");
    if (request.edits && !request.contains)
        return std::string("--edits applies to --contains");
    // Checked while still signed: made unsigned first, -1 would become a huge number. A given 0 is
    // kept apart from none given, which leaves the choice to the brand's length.
    if (request.edits && (*request.edits < 0 || *request.edits > 2))
        return "--edits takes 0, 1 or 2, not " + std::to_string(*request.edits);
    if ((request.allow || request.includeProtected) && !request.contains)
        return std::string("--allow and --include-protected apply to --contains");
    if (request.lookalikes && !request.contains)
        return std::string("--lookalikes applies to --contains");
    if (request.dictionary && !request.contains)
        return std::string("--dictionary applies to --contains");

    Plan plan;
    plan.contains = request.contains;
    if (request.edits)
        plan.edits = unsigned(*request.edits);
    plan.allow = std::move(request.allow);
    plan.includeProtected = request.includeProtected;
    plan.lookalikes = std::move(request.lookalikes);
    if (plan.contains)
        plan.dictionary = request.dictionary.value_or(Dictionary::DefaultPath());
    // Resolved before anything below reads it, so that the alphabet, the comparing and the
    // counting follow the implied options too. An alphabet given by the caller wins over the one
    // for domains.
    plan.compare = request.compare.resolved();
    if (plan.compare.domain && !request.alphabet)
        request.alphabet = DomainAlphabet;
    plan.compares = plan.compare.any();
    if (request.alphabet)
        plan.alphabet = Alphabet(std::move(*request.alphabet), request.bytes);
    // The first that applies wins: --count with --unique is a Count, but plan.unique below stays
    // true, so the length alone no longer gives the number.
    plan.task = request.match   ? Task::Match
                : request.count  ? Task::Count
                : request.unique ? Task::Unique
                                 : Task::List;
    plan.bytes = request.bytes;
    plan.format = request.format;
    plan.unique = request.unique && !request.match;
    plan.count = request.count;
    // A domain's entries are filtered, so they must be counted.
    plan.countsFromLength = !plan.unique && !plan.compare.domain;
    plan.lineEnd = request.crlf ? std::string_view("\r\n") : std::string_view("\n", 1);
    plan.header = (plan.format == Format::Tsv || plan.format == Format::Csv) && !plan.count && !request.noHeader;
    plan.jobs = request.jobs != 0 ? request.jobs : UsableCores();
    plan.skipsComments = plan.compare.domain;
    // Comparing options were refused together with --bytes above, so advice to use it would lead
    // to an error.
    plan.bytesPossible = !plan.compares;
    return plan;
}

std::string_view WithoutLineEnd(std::string_view line)
{
    // The break goes first, so that the CR before it is then at the end: "word\r\n" and "word\r"
    // both give "word". One of each is removed at most, so "word\r\r\n" keeps a CR.
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

bool IsComment(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    // A line that is empty or all blanks has no first character to look at, and is not a comment.
    return first != std::string_view::npos && line[first] == '#';
}

unsigned UsableCores()
{
    cpu_set_t cores;
    // If the set of cores cannot be had, one is assumed; the result is at least 1 either way, so a
    // plan has at least one job.
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return unsigned(std::max(1, CPU_COUNT(&cores)));
}

} // namespace typonaut
