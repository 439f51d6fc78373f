#include "Encodings.h"
#include "Modes.h"
#include "ListWriter.h"

#include <algorithm>
#include <string>

namespace typonaut::cli {

namespace {

// The positions and spaces of a line that comes in pieces, in constant
// memory: the start of a UTF-8 character cut by the end of a piece waits
// for the rest, and a CR at the end of a piece for what follows it.
class LineMeasure
{
public:
    explicit LineMeasure(bool bytes) : bytes_(bytes) {}

    // `ends` for the line's last piece: a CR before the line break is not
    // part of the line.
    void add(std::string_view piece, bool ends)
    {
        if (cr_ && !piece.empty()) {
            cr_ = false;
            take("\r");
        }
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
            cr_ = true;
        }
        take(piece);
        if (ends)
            cr_ = false;
    }
    bool blank() const { return size_ == 0; }
    bool valid() const { return valid_ && held_ == 0; }
    std::size_t positions() const { return positions_; }
    std::size_t spaces() const { return spaces_; }
    void clear() { *this = LineMeasure(bytes_); }

private:
    void take(std::string_view piece)
    {
        size_ += piece.size();
        spaces_ += std::size_t(std::count(piece.begin(), piece.end(), ' '));
        if (bytes_) {
            positions_ += piece.size();
            return;
        }
        if (!valid_)
            return;
        std::size_t i = 0;
        if (held_ != 0) {
            char joined[LongestSequence];
            std::copy(start_, start_ + held_, joined);
            const std::size_t more = std::min(LongestSequence - held_, piece.size());
            std::copy(piece.begin(), piece.begin() + std::ptrdiff_t(more), joined + held_);
            const std::size_t length = typonaut::Utf8SequenceLength(std::string_view(joined, held_ + more));
            if (length == 0) {
                // Four bytes decide; fewer mean that this piece was all of them.
                held_ += more;
                valid_ = held_ < LongestSequence;
                if (valid_)
                    std::copy(joined, joined + held_, start_);
                return;
            }
            i = length - held_;
            held_ = 0;
            ++positions_;
        }
        while (i < piece.size()) {
            const std::size_t length = static_cast<unsigned char>(piece[i]) < 0x80
                                           ? 1
                                           : typonaut::Utf8SequenceLength(piece.substr(i));
            if (length == 0) {
                held_ = piece.size() - i;
                valid_ = held_ < LongestSequence;
                if (valid_)
                    std::copy(piece.begin() + std::ptrdiff_t(i), piece.end(), start_);
                return;
            }
            i += length;
            ++positions_;
        }
    }

    static constexpr std::size_t LongestSequence = 4;

    bool bytes_;
    std::size_t size_ = 0, positions_ = 0, spaces_ = 0;
    bool valid_ = true;
    char start_[LongestSequence - 1] = {}; // a character cut by a piece's end
    std::size_t held_ = 0;
    bool cr_ = false;
};

// --count of the lines of `fd`: a line's size follows from its length, so
// each line is measured as it goes by, and one of any length takes no
// memory, as in wc. Returns 0, or the error that stopped the reading.
int CountLines(int fd, const typonaut::Plan &plan, StdoutBuffer &out, Failures &fail)
{
    EntryWriter writer(plan, out);
    LineMeasure line(plan.bytes);
    std::size_t number = 1;
    return ReadPieces(fd, [&](std::string_view piece, bool ends) {
        line.add(piece, ends);
        if (!ends)
            return true;
        if (!line.blank() && !line.valid())
            fail("line " + std::to_string(number), NotUtf8(plan));
        else if (!line.blank())
            writer.putLine(typonaut::MisspellListSizeText(line.positions(), line.spaces(), plan.alphabet.size()));
        line.clear();
        ++number;
        return out.ok();
    }, [&] { out.flush(); });
}

} // namespace

int CountEntries(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const typonaut::Plan &plan = options.plan;
    // Compared forms are made of whole lines.
    if (options.given.empty() && plan.countsFromLength && !plan.compares) {
        Failures fail(out);
        FromStandardInput(fail, [&](int fd) { return LinesEnd{.error = CountLines(fd, plan, out, fail)}; });
        return fail.status();
    }
    return ListEach(options, out, names, [&](ListWriter &list) {
        const std::optional<std::string> count = list.lists().count();
        if (!count)
            return WordForm::NotUtf8;
        list.writer().putLine(*count);
        return WordForm::Ok;
    });
}

} // namespace typonaut::cli
