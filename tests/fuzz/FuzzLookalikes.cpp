// libFuzzer target: any bytes read through the project's table of
// lookalikes. The readings are in order, each over the code points that
// its glyph is, and the text is the input with each reading's glyph
// replaced by its reading, `from` saying where each code point came from;
// bytes that are not UTF-8 stand for themselves, one a code point.

#include "Encodings.h"
#include "Lookalikes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CodePoints(std::string_view text)
{
    std::vector<std::string> points;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t size = std::max<std::size_t>(typonaut::Utf8SequenceLength(text.substr(i)), 1);
        points.emplace_back(text.substr(i, size));
        i += size;
    }
    return points;
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const typonaut::Lookalikes table(TYPONAUT_SOURCE_LOOKALIKES);
    static typonaut::Lookalikes::Read read; // kept, as a caller keeps it
    const std::string_view text(reinterpret_cast<const char *>(data), std::min<std::size_t>(size, 256));
    table.read(text, read);
    const std::vector<std::string> input = CodePoints(text);
    std::string expected;
    std::vector<std::size_t> from;
    std::size_t i = 0;
    for (const typonaut::Lookalikes::Reading &r : read.readings) {
        Check(r.at >= i && r.size > 0 && r.at + r.size <= input.size() && r.reading != r.glyph);
        for (; i < r.at; ++i) {
            expected += input[i];
            from.push_back(i);
        }
        std::string glyph;
        for (; i < r.at + r.size; ++i)
            glyph += input[i];
        Check(glyph == r.glyph);
        expected += r.reading;
        from.insert(from.end(), CodePoints(r.reading).size(), r.at);
    }
    for (; i < input.size(); ++i) {
        expected += input[i];
        from.push_back(i);
    }
    from.push_back(input.size());
    Check(read.text == expected);
    Check(read.from == from);
    return 0;
}
