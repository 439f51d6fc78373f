/*
 * Builds the text of error messages and sends them to standard error, keeping the exit status in
 * step. Quoted makes a word fit to print, and Problem joins it to a reason. A Failures object
 * gathers the run's status as messages go out, and Finish takes that status last, once the output
 * is flushed.
 */
#include "Failures.h"

#include <cstdio>
#include <cstring>

namespace typonaut::cli {

std::string Quoted(std::string_view whole)
{
    // A word of 1 MiB is named by its line, not shown whole; a byte that
    // continues a UTF-8 character stays with it, if that is at most 3 back.
    std::string_view text = whole.substr(0, MaxQuoted);
    if (text.size() < whole.size()) {
        // Here whole[cut] is the first byte left out, which exists because text is shorter than
        // whole. If a three-byte character starts at 254, bytes 256 and 255 continue it, so cut
        // goes back to 254.
        const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80; };
        std::size_t cut = text.size();
        while (cut > 0 && text.size() - cut < 3 && continues(cut))
            --cut;
        // No lead byte within reach means stray bytes, not a cut character, so the full length
        // stays.
        if (continues(cut) || static_cast<unsigned char>(whole[cut]) < 0xC0)
            cut = text.size();
        text = text.substr(0, cut);
    }
    std::string quoted = "'";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three octal digits, so a digit that follows in the text cannot join the escape: 0x1B
            // gives \033, 0x7F gives \177.
            const char octal[] = {'\\', char('0' + (byte >> 6)), char('0' + (byte >> 3 & 7)), char('0' + (byte & 7))};
            quoted.append(octal, sizeof octal);
        } else {
            quoted += c;
        }
    }
    return quoted + (text.size() < whole.size() ? "'..." : "'");
}

std::string Problem(WordForm form, std::string_view word, const typonaut::Plan &plan)
{
    // Bytes that are not UTF-8 are not quoted back.
    if (form == WordForm::NotUtf8)
        return NotUtf8(plan);
    return Quoted(word) + " " + typonaut::WhyNoList(form);
}

int UsageError(const std::string &message)
{
    if (!message.empty())
        std::fprintf(stderr, "typonaut-cli: %s\n", message.c_str());
    std::fputs("Try 'typonaut-cli --help' for more information.\n", stderr);
    return 2;
}

void Failures::operator()(const std::string &where, const std::string &what)
{
    out_.flush();
    std::fprintf(stderr, "typonaut-cli: %s: %s\n", where.c_str(), what.c_str());
    status_ = 1;
}

void Failures::note(const std::string &where, const std::string &what)
{
    out_.flush();
    std::fprintf(stderr, "typonaut-cli: %s: %s\n", where.c_str(), what.c_str());
}

void Failures::operator()(const LinesEnd &end, const std::string &lines, const std::string &input)
{
    // A read error is left unsaid once the output has failed, since Finish reports that.
    if (end.tooLong != 0)
        (*this)(lines + " " + std::to_string(end.tooLong), "longer than " + std::to_string(MaxLine) + " bytes");
    else if (end.error != 0 && out_.ok())
        (*this)("cannot read " + input, std::strerror(end.error));
}

int Finish(StdoutBuffer &out, int status)
{
    // Flushing comes first, because a write error may show up only with the last buffered bytes.
    out.flush();
    if (out.error() != 0) {
        std::fprintf(stderr, "typonaut-cli: cannot write output: %s\n", std::strerror(out.error()));
        return 1;
    }
    return status;
}

} // namespace typonaut::cli
