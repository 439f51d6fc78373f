#include "MatchWriter.h"

#include "Encodings.h"
#include "Records.h"

#include <optional>

namespace typonaut::cli {

std::size_t MatchWriter::append(std::string &text, std::string_view name, const std::vector<typonaut::NameMatch> &matches)
{
    const std::string_view lineEnd = options_.crlf ? "\r\n" : "\n";
    if (options_.format == Format::Lines) {
        if (!matches.empty() && !options_.count)
            (text += name) += lineEnd;
        return matches.empty() ? 0 : 1;
    }
    if (options_.count)
        return matches.size();
    for (const typonaut::NameMatch &match : matches) {
        entry_ = match.part;
        if (options_.compare.domain)
            (entry_ += '.') += match.suffix;
        // The letter as the name holds it.
        letter_.clear();
        if (match.origin.letter != 0 && options_.bytes)
            letter_ += char(static_cast<unsigned char>(match.origin.letter));
        else if (match.origin.letter != 0)
            typonaut::AppendUtf8(match.origin.letter, letter_);
        std::optional<typonaut::Reason> other;
        if (match.reason != typonaut::Reason::Edit)
            other = match.reason;
        std::optional<std::string_view> suffix;
        if (options_.compare.domain)
            suffix = match.suffix;
        AppendRecord(text, options_.format,
                     {.word = words_[match.word],
                      .entry = entry_,
                      .other = other,
                      .origin = match.origin,
                      .letter = letter_,
                      .name = name,
                      .suffix = suffix});
        text += lineEnd;
    }
    return matches.size();
}

} // namespace typonaut::cli
