/*
 * Turns a compared name into the text a reader takes it for, with a map from that text back to the
 * code points of the input. The table is parsed once, into the glyphs, a list of them by first
 * byte and a flag for every pair of bytes. A read then looks up each pair of the name and takes
 * one of three paths: a plain copy, a pass by bytes for ASCII, or two passes for the rest, marks
 * first and glyphs second. Parsing has to be done before the first read, which leaves the table as
 * it is and writes into the caller's result.
 */
#include "Lookalikes.h"

#include "TextFile.h"

#include "Encodings.h"
#include "IcuText.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

// data/lookalikes.txt, made into LookalikesData.cpp as the program is built.
extern const char HeldLookalikes[];
// Passed along with the data, so parsing does not look for a terminating zero.
extern const std::size_t HeldLookalikesSize;

namespace typonaut {

namespace {

// Above U+10FFFF and above what four bytes can decode to, so no sequence gives it.
constexpr char32_t NotUtf8 = 0xFFFFFFFF;

// The code point that begins at byte `at` and its bytes; a byte that
// begins no strict UTF-8 sequence is one, NotUtf8.
std::size_t Decode(std::string_view text, std::size_t at, char32_t &c)
{
    // A length of 0 and a length of 1 both advance by one byte, so a loop over Decode always moves
    // on and ends. `at` must lie within the text.
    const std::size_t size = Utf8SequenceLength(text.substr(at));
    const auto lead = static_cast<unsigned char>(text[at]);
    if (size <= 1) {
        c = size == 1 ? lead : NotUtf8;
        return 1;
    }
    // The shift leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // "é" is C3 A9: C3 & 1F is 3, and 3 << 6 | 29 (hex) is E9.
    c = lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return size;
}

// Counts by the same steps as the reading does, so a glyph's readingSize agrees with the entries
// its reading needs in `from`.
std::size_t CodePoints(std::string_view text)
{
    std::size_t count = 0;
    char32_t c;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += Decode(text, i, c);
    return count;
}

// Takes ICU's getter, so that NFD and NFC share one check. ICU owns the instance returned, and it
// must not be closed.
const UNormalizer2 *Normalizer(const UNormalizer2 *(*instance)(UErrorCode *))
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *normalizer = instance(&status);
    icu::Check(status, "normalization");
    return normalizer;
}

// On None the caller has to copy the original bytes, since `out` may then be empty.
enum class Marks { None, Only, Removed };

// A code point without its marks: NFD, nonspacing marks removed, NFC.
// Removed leaves the rest in `out`; Only: nothing is left.
Marks RemoveMarks(char32_t c, std::string &out)
{
    out.clear();
    if (c < 0x80 || c == NotUtf8)
        return Marks::None;
    // Tested before the decomposition: a mark with none of its own would otherwise come back as
    // None.
    if (u_charType(UChar32(c)) == U_NON_SPACING_MARK)
        return Marks::Only;
    static const UNormalizer2 *const nfd = Normalizer(unorm2_getNFDInstance);
    static const UNormalizer2 *const nfc = Normalizer(unorm2_getNFCInstance);
    UErrorCode status = U_ZERO_ERROR;
    UChar decomposed[64];
    // The length is negative when the character has no decomposition, and one too long for the
    // buffer is a failure: both leave the character as it is.
    const int32_t length = unorm2_getDecomposition(nfd, UChar32(c), decomposed, 64, &status);
    if (U_FAILURE(status) || length < 0)
        return Marks::None;
    // Holds a part of `decomposed`, so the same 64 units are enough for the append below, which
    // checks no bounds.
    UChar kept[64];
    int32_t keptLength = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 d;
        U16_NEXT(decomposed, i, length, d);
        if (u_charType(d) != U_NON_SPACING_MARK)
            U16_APPEND_UNSAFE(kept, keptLength, d);
    }
    UChar composed[64];
    // Puts back together what was split without losing a mark: a Hangul syllable comes apart into
    // its jamo, all are kept, and NFC makes the same syllable of them.
    const int32_t composedLength = unorm2_normalize(nfc, kept, keptLength, composed, 64, &status);
    if (U_FAILURE(status))
        return Marks::None;
    for (int32_t i = 0; i < composedLength;) {
        UChar32 d;
        U16_NEXT(composed, i, composedLength, d);
        AppendUtf8(char32_t(d), out);
    }
    if (out.empty())
        return Marks::Only;
    char32_t same;
    // Unchanged means exactly the one code point `c`. A character that NFD maps to another without
    // any mark, as the ohm sign to omega, counts as Removed too.
    return Decode(out, 0, same) == out.size() && same == c ? Marks::None : Marks::Removed;
}

// Text as its glyphs must be written: case folded, without marks.
std::string AsCompared(std::string_view text, const icu::Folding &folding)
{
    std::string folded, result, stripped;
    folding.fold(text, folded);
    char32_t c;
    for (std::size_t i = 0; i < folded.size();) {
        const std::size_t size = Decode(folded, i, c);
        // For a lone mark `stripped` is empty, so the other branch adds nothing and the mark is
        // gone.
        if (RemoveMarks(c, stripped) == Marks::None)
            result.append(folded, i, size);
        else
            result += stripped;
        i += size;
    }
    return result;
}

// Appends begin to end - 1, as 3, 4, 5 for 3 and 6. This fits text copied unchanged where a byte
// is a code point.
void AppendRange(std::vector<std::size_t> &from, std::size_t begin, std::size_t end)
{
    const std::size_t old = from.size();
    from.resize(old + (end - begin));
    std::iota(from.begin() + std::ptrdiff_t(old), from.end(), begin);
}

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

} // namespace

Lookalikes::Lookalikes(const std::string &path)
{
    parse(ReadTextFile(path), path);
}

const Lookalikes &Lookalikes::Held()
{
    // Built at the first call, once even when several threads arrive together. If parsing throws,
    // the next call tries again.
    static const Lookalikes held = [] {
        Lookalikes table;
        table.parse(std::string_view(HeldLookalikes, HeldLookalikesSize), "the table of lookalikes held");
        return table;
    }();
    return held;
}

void Lookalikes::parse(std::string_view text, const std::string &path)
{
    // Marks the pairs whose first byte is 0x80 or more, the upper half of the array. It has to
    // come before the lines are read: the flags of glyphs are added with |=, and a later fill
    // would wipe them out.
    std::fill(pairs_.begin() + (0x80 << 8), pairs_.end(), NotAscii);
    const std::string content(text);

    const icu::Folding folding;
    std::unordered_map<std::string, std::size_t> lineOf;
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < content.size();) {
        // Without a newline at the end find gives npos, which min turns into the end of the
        // content; `begin` then passes the size and the loop stops.
        const std::size_t end = std::min(content.find('\n', begin), content.size());
        std::string_view line(content.data() + begin, end - begin);
        begin = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Skipped after the line is counted, so messages give its number in the file. A glyph
        // cannot begin with '#'.
        if (line.empty() || line.front() == '#')
            continue;
        const auto fail = [&](const std::string &what) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + what);
        };
        if (!Utf8Length(line))
            fail("not UTF-8");
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            fail("no tab between the glyphs and their reading");
        if (line.find('\t', tab + 1) != std::string_view::npos)
            fail("more than one tab");
        if (std::any_of(line.begin(), line.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && c != '\t') || byte == 0x7F;
            }))
            fail("a control character");
        const std::string_view glyph = line.substr(0, tab), reading = line.substr(tab + 1);
        if (glyph.empty())
            fail("no glyphs before the tab");
        if (reading.empty())
            fail("no reading after the tab");
        // The glyph is compared byte by byte with folded text that has lost its marks, so one
        // written otherwise could not match. The reading goes into that same text. A line with "É"
        // fails, and the message offers "e".
        for (std::string_view text : {glyph, reading}) {
            const std::string compared = AsCompared(text, folding);
            if (compared != text)
                fail(Quoted(text) + " is not as names are compared (case folded, without marks): write " +
                     Quoted(compared));
        }
        if (glyph == reading)
            fail(Quoted(glyph) + " reads as itself");
        // When the glyph is there already, emplace keeps the old entry, and so `first` has the
        // line that gave it first.
        const auto [first, added] = lineOf.emplace(std::string(glyph), number);
        if (!added)
            fail("the glyph " + Quoted(glyph) + " is given twice, first on line " + std::to_string(first->second));

        const auto index = std::uint32_t(glyphs_.size());
        glyphs_.push_back({std::string(glyph), std::string(reading), CodePoints(reading)});
        const auto lead = static_cast<unsigned char>(glyph.front());
        std::vector<std::uint32_t> &list = byFirstByte_[lead];
        list.push_back(index);
        // A glyph of one byte flags all 256 pairs, also the one with 0 that stands for the end of
        // the name. A longer one flags a single pair: "rn" sets 0x726E.
        const auto second = glyph.size() > 1 ? static_cast<unsigned char>(glyph[1]) : -1;
        for (unsigned next = 0; next < 256; ++next) {
            if (second < 0 || unsigned(second) == next)
                pairs_[lead << 8 | next] |= BeginsGlyph;
        }
    }
    // Longest first, once all are in: a table of many lines loads in
    // the time of its lines.
    for (std::vector<std::uint32_t> &list : byFirstByte_) {
        // The readers stop at the first glyph that fits, so this order is what makes it the
        // longest.
        std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            return glyphs_[a].text.size() > glyphs_[b].text.size();
        });
    }
}

void Lookalikes::read(std::string_view text, Read &out) const
{
    out.text.clear();
    out.from.clear();
    out.readings.clear();
    // Most names hold no glyph and no mark: a look at each byte, without
    // a branch that a letter could mispredict.
    const std::size_t n = text.size();
    // The flags of all pairs are gathered here, and the path is chosen once from the sum.
    std::uint8_t kinds = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        kinds |= pairs_[static_cast<unsigned char>(text[i]) << 8 | static_cast<unsigned char>(text[i + 1])];
    if (n > 0)
        kinds |= pairs_[static_cast<unsigned char>(text[n - 1]) << 8];
    // Tested first, since a name may have both flags and readAscii takes each byte for a code
    // point.
    if (kinds & NotAscii)
        return readUnicode(text, out);
    if (kinds & BeginsGlyph)
        return readAscii(text, out);
    out.text.assign(text);
    // One entry more than the text has bytes, for the end; an empty name gets the single entry 0.
    out.from.resize(n + 1);
    std::iota(out.from.begin(), out.from.end(), std::size_t(0));
}

// A byte a code point, and no marks: only the table to read.
void Lookalikes::readAscii(std::string_view text, Read &out) const
{
    const std::size_t n = text.size();
    out.text.reserve(n);
    out.from.reserve(n + 1);
    // Text from `copied` to `i` is passed but not yet written, and goes out in one piece at the
    // next glyph or at the end. With "rn" read as "m", "rnicrosoft" gives "microsoft" and `from`
    // 0, 2, 3 up to 9, then 10.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const Glyph *found = nullptr;
        if (pairAt(text, i) & BeginsGlyph) {
            for (std::uint32_t g : byFirstByte_[lead]) {
                if (text.substr(i, glyphs_[g].text.size()) == glyphs_[g].text) {
                    found = &glyphs_[g];
                    break;
                }
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        out.text.append(text, copied, i - copied);
        AppendRange(out.from, copied, i);
        out.readings.push_back({i, found->text.size(), found->text, found->reading});
        out.text += found->reading;
        // Every code point of the reading maps to the glyph's first, so a reading of two letters
        // at 4 adds 4, 4.
        out.from.insert(out.from.end(), found->readingSize, i);
        i += found->text.size();
        copied = i;
    }
    out.text.append(text, copied, n - copied);
    AppendRange(out.from, copied, n);
    out.from.push_back(n);
}

// With "rn" read as "m", "ŕn" becomes the units "ŕ" and "n" and `marked` "rn". The glyph covers
// both units, which gives one reading of "ŕn" at 0, size 2, and `from` 0, 2.
void Lookalikes::readUnicode(std::string_view text, Read &out) const
{
    // First the marks, into `marked`: each letter of the input with the
    // marks that follow it is a unit, read as its letters without them.
    struct Unit {
        std::size_t at, size;           // code points of the input
        std::size_t byteBegin, byteEnd; // bytes of the input
        std::size_t first;              // its first code point in `marked`
        std::size_t markedBegin, markedEnd;
        // Also set when the character was replaced by an equivalent without a mark.
        bool lostMarks;
    };
    // Kept from call to call for their memory, one set a thread, so they must be cleared before
    // use.
    thread_local std::string marked, stripped;
    thread_local std::vector<Unit> units;
    // For each code point of `marked`, its unit and its bytes.
    thread_local std::vector<std::uint32_t> unitOf;
    thread_local std::vector<std::uint8_t> sizeOf;
    marked.clear();
    units.clear();
    unitOf.clear();
    sizeOf.clear();
    std::size_t inputSize = 0;
    for (std::size_t i = 0; i < text.size(); ++inputSize) {
        char32_t c;
        const std::size_t size = Decode(text, i, c);
        const Marks marks = RemoveMarks(c, stripped);
        // A mark widens the unit before it and adds nothing to `marked`. Only at the start of the
        // name does a mark open a unit, so no unit but the first can be empty in `marked`.
        if (marks == Marks::Only && !units.empty()) {
            Unit &unit = units.back();
            ++unit.size;
            unit.byteEnd = i + size;
            unit.lostMarks = true;
        } else {
            // `markedEnd` is 0 until the unit's text has been appended below.
            Unit unit{inputSize, 1, i, i + size, unitOf.size(), marked.size(), 0, marks != Marks::None};
            if (marks == Marks::None) {
                marked.append(text, i, size);
                unitOf.push_back(std::uint32_t(units.size()));
                sizeOf.push_back(std::uint8_t(size));
            } else {
                // What is left of one character may be several code points; each is tied to the
                // same unit, so that no glyph can split them.
                char32_t d;
                for (std::size_t k = 0; k < stripped.size();) {
                    const std::size_t dSize = Decode(stripped, k, d);
                    unitOf.push_back(std::uint32_t(units.size()));
                    sizeOf.push_back(std::uint8_t(dSize));
                    k += dSize;
                }
                marked += stripped;
            }
            unit.markedEnd = marked.size();
            units.push_back(unit);
        }
        i += size;
    }

    // Then the table over `marked`, a glyph only over whole units.
    const std::size_t count = unitOf.size();
    // These three take `count` as well, the place after the last code point, where a glyph may
    // end.
    const auto unitBegins = [&](std::size_t k) { return k == count || units[unitOf[k]].first == k; };
    const auto inputAt = [&](std::size_t k) { return k == count ? inputSize : units[unitOf[k]].at; };
    const auto byteAt = [&](std::size_t k) { return k == count ? text.size() : units[unitOf[k]].byteBegin; };
    out.text.reserve(marked.size());
    out.from.reserve(count + 1);
    // Marks with no letter before them read as nothing.
    if (!units.empty() && units.front().markedBegin == units.front().markedEnd)
        out.readings.push_back({0, units.front().size, std::string(text.substr(0, units.front().byteEnd)), ""});
    // `k` counts code points of `marked` and `p` its bytes; both must advance together.
    for (std::size_t k = 0, p = 0; k < count;) {
        const Unit &unit = units[unitOf[k]];
        const auto lead = static_cast<unsigned char>(marked[p]);
        if ((pairAt(marked, p) & BeginsGlyph) && unitBegins(k)) {
            const Glyph *found = nullptr;
            std::size_t end = k;
            for (std::uint32_t g : byFirstByte_[lead]) {
                const std::string &glyph = glyphs_[g].text;
                if (std::string_view(marked).substr(p, glyph.size()) != glyph)
                    continue;
                // Turns the glyph's bytes into code points. Those bytes were just found in
                // `marked`, so the sum reaches them at `count` at the latest.
                std::size_t bytes = 0;
                for (end = k; bytes < glyph.size(); ++end)
                    bytes += sizeOf[end];
                // A glyph that would end inside a unit is passed over, and a shorter one may still
                // fit.
                if (bytes == glyph.size() && unitBegins(end)) {
                    found = &glyphs_[g];
                    break;
                }
            }
            if (found) {
                const std::size_t at = unit.at;
                // Size and text are taken from the input, so they take in the marks that `marked`
                // no longer has.
                out.readings.push_back({at, inputAt(end) - at,
                                        std::string(text.substr(unit.byteBegin, byteAt(end) - unit.byteBegin)),
                                        found->reading});
                out.text += found->reading;
                out.from.insert(out.from.end(), found->readingSize, at);
                p += found->text.size();
                k = end;
                continue;
            }
        }
        // Reported at the unit's first code point alone, so a unit of several gives one reading.
        if (unit.lostMarks && k == unit.first)
            out.readings.push_back({unit.at, unit.size,
                                    std::string(text.substr(unit.byteBegin, unit.byteEnd - unit.byteBegin)),
                                    marked.substr(unit.markedBegin, unit.markedEnd - unit.markedBegin)});
        out.text.append(marked, p, sizeOf[k]);
        out.from.push_back(unit.at);
        p += sizeOf[k];
        ++k;
    }
    // Closes the map, as its last entry is the input's length in code points.
    out.from.push_back(inputSize);
}

} // namespace typonaut
