/*
 * Turns the matches of one name into text and a count for the caller to add up. The lines format
 * gives the name once, however many matches it has, while the others give a record for each match.
 * Under count the text stays as it was and just the number is returned.
 */
#include "MatchWriter.h"

#include "Encodings.h"
#include "Records.h"

#include <optional>

namespace typonaut::cli {

std::size_t MatchWriter::append(std::string &text, std::string_view name, const typonaut::NameMatches &found,
                                std::span<const typonaut::NameMatches::Match> matches)
{
    // A name with three matches counts for 1 here and for 3 in the record formats.
    if (plan_.format == Format::Lines) {
        if (!matches.empty() && !plan_.count)
            (text += name) += plan_.lineEnd;
        return matches.empty() ? 0 : 1;
    }
    if (plan_.count)
        return matches.size();
    // letter_ and letter2_ are reused from match to match, so each is cleared before it is filled;
    // otherwise a record would show letters of the one before.
    for (const typonaut::NameMatches::Match &match : matches) {
        // The letter as the name holds it.
        letter_.clear();
        // Letter 0 stands for no letter and leaves the text empty. Letter 0xE9 becomes the single
        // byte E9 under bytes, and otherwise the two UTF-8 bytes C3 A9.
        if (match.origin.letter != 0 && plan_.bytes)
            letter_ += char(static_cast<unsigned char>(match.origin.letter));
        else if (match.origin.letter != 0)
            typonaut::AppendUtf8(match.origin.letter, letter_);
        std::optional<Placement> placement;
        if (plan_.contains) {
            placement.emplace();
            // The contained range counts from 0 with its end excluded, the record from 1 with its
            // last position included: begin 3 and end 7 become first 4 and last 7.
            if (const auto &c = match.contained) {
                letter2_.clear();
                if (c->edits == 2 && c->second.letter != 0)
                    typonaut::AppendUtf8(c->second.letter, letter2_);
                *placement = {.how = c->labels ? "labels" : "part",
                              .edits = c->edits,
                              .contained = true,
                              .first = c->begin + 1,
                              .last = c->end,
                              .second = c->edits == 2 ? std::optional(c->second) : std::nullopt,
                              .letter2 = letter2_,
                              .readings = found.readings(*c),
                              .score = c->score};
            } else {
                *placement = {.how = "whole", .edits = match.reason == typonaut::Reason::Edit ? 1u : 0u};
            }
        }
        // Set just for a match that is not an edit.
        std::optional<typonaut::Reason> other;
        if (match.reason != typonaut::Reason::Edit)
            other = match.reason;
        std::optional<std::string_view> suffix;
        if (plan_.compare.domain)
            suffix = found.suffix(match);
        AppendRecord(text, plan_.format,
                     {.word = matching_.word(match.word),
                      .entry = found.entry(match),
                      .other = other,
                      .origin = match.origin,
                      .letter = letter_,
                      .name = name,
                      .suffix = suffix,
                      .placement = placement});
        text += plan_.lineEnd;
    }
    return matches.size();
}

} // namespace typonaut::cli
