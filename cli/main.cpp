// typonaut-cli: misspell lists on standard output, for words given as
// arguments or, without any, for each line of standard input.

#include "MisspellList.h"
#include "Encodings.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char *kUsage =
    "Usage: typonaut-cli [OPTION]... [WORD]...\n"
    "Writes every string that one edit of each WORD gives, one a line: each\n"
    "deletion, each substitution and insertion of a..z, each exchange of two\n"
    "characters; then the same for the word without its spaces. Without a\n"
    "WORD, reads one word a line from standard input (UTF-8).\n"
    "\n"
    "  --crlf      end lines with CR LF, as the window's saved file does\n"
    "  --unique    drop repeated entries, keeping each first one\n"
    "  --count     print only the number of entries of each word\n"
    "  --bytes     take each byte as one position, not each UTF-8 character\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          take everything after it as words\n";

struct Options {
    bool crlf = false;
    bool unique = false;
    bool count = false;
    bool bytes = false;
};

// Buffered standard output that notices a reader that went away.
class Output
{
public:
    // Not zero-filled: a short word's run would spend most of its time in
    // the page faults of a cleared megabyte.
    Output() : buffer_(new char[Size]) {}
    ~Output() { flush(); }

    void put(std::string_view text)
    {
        if (char *at = reserve(text.size()))
            commit(std::copy(text.begin(), text.end(), at));
        else
            writeAll(text);
    }
    // Room for `size` bytes at the end of the buffer, to be filled and then
    // committed; nothing when the buffer cannot hold that many.
    char *reserve(std::size_t size)
    {
        if (size > Size - used_)
            flush();
        return size <= Size ? buffer_.get() + used_ : nullptr;
    }
    void commit(char *end) { used_ = std::size_t(end - buffer_.get()); }
    void flush()
    {
        writeAll(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
    bool ok() const { return !closed_ && error_ == 0; }
    int error() const { return error_; }

private:
    void writeAll(std::string_view text)
    {
        while (!text.empty() && ok()) {
            const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
            if (n >= 0)
                text.remove_prefix(std::size_t(n));
            else if (errno == EPIPE)
                closed_ = true;
            else if (errno != EINTR)
                error_ = errno;
        }
    }

    static constexpr std::size_t Size = 1 << 20;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool closed_ = false;
    int error_ = 0;
};

class Lister
{
public:
    Lister(const Options &options, Output &out) : options_(options), out_(out) {}

    // Writes the list (or its size) of one word given as bytes; false when
    // it is not valid UTF-8 and no output was made.
    bool list(std::string_view word)
    {
        if (options_.count && !options_.unique && options_.bytes) {
            out_.put(std::to_string(typonaut::MisspellListSize(word)) + "\n");
            return true;
        }
        const auto positioned = options_.bytes ? typonaut::PositionedWord<char>(word) : typonaut::Utf8Word(word);
        if (!positioned)
            return false;
        emit(*positioned);
        return true;
    }

private:
    void emit(const typonaut::PositionedWord<char> &word)
    {
        if (options_.count && !options_.unique) {
            out_.put(std::to_string(typonaut::MisspellListSize(word)) + "\n");
            return;
        }
        const std::string_view end = options_.crlf ? "\r\n" : "\n";
        std::unordered_set<std::string> seen;
        std::size_t size = 0;
        typonaut::StreamMisspellEntries(word, [&](const typonaut::Entry<char> &entry) {
            if (options_.unique && !seen.insert(entry.str()).second)
                return true;
            ++size;
            if (!options_.count)
                putLine(entry, end);
            return out_.ok();
        });
        if (options_.count)
            out_.put(std::to_string(size) + "\n");
    }

    void putLine(const typonaut::Entry<char> &entry, std::string_view end)
    {
        if (char *at = out_.reserve(entry.size() + end.size())) {
            at = entry.copyTo(at);
            out_.commit(std::copy(end.begin(), end.end(), at));
        } else {
            out_.put(entry.str());
            out_.put(end);
        }
    }

    const Options &options_;
    Output &out_;
};

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader that stops early (`| head`) ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);

    Options options;
    std::vector<std::string_view> words;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg.substr(0, 2) != "--") {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--crlf") {
            options.crlf = true;
        } else if (arg == "--unique") {
            options.unique = true;
        } else if (arg == "--count") {
            options.count = true;
        } else if (arg == "--bytes") {
            options.bytes = true;
        } else if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "typonaut-cli " TYPONAUT_VERSION "\n";
            return 0;
        } else {
            std::cerr << "typonaut-cli: unknown option " << arg << "\n";
            return Usage();
        }
    }

    Output out;
    Lister lister(options, out);
    int status = 0;
    const auto fail = [&](const std::string &where, const char *what) {
        out.flush(); // keeps the error after the output that came before it
        std::cerr << "typonaut-cli: " << where << ": " << what << "\n";
        status = 1;
    };

    if (!words.empty() || optionsEnd) {
        for (std::size_t i = 0; i < words.size() && out.ok(); ++i) {
            const std::string where = "argument " + std::to_string(i + 1);
            if (words[i].empty())
                fail(where, "empty word: you must enter word");
            else if (!lister.list(words[i]))
                fail(where, "not valid UTF-8 (use --bytes to take bytes as they are)");
        }
    } else {
        std::string line;
        for (std::size_t number = 1; out.ok() && std::getline(std::cin, line); ++number) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            if (!lister.list(line))
                fail("line " + std::to_string(number), "not valid UTF-8 (use --bytes to take bytes as they are)");
        }
    }

    out.flush();
    if (out.error() != 0) {
        std::cerr << "typonaut-cli: cannot write output: " << std::strerror(out.error()) << "\n";
        return 1;
    }
    return status;
}
