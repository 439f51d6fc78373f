#include "BrandFinder.h"

#include "ExactCheck.h"

#include <algorithm>
#include <deque>
#include <map>
#include <tuple>

namespace typonaut {

BrandFinder::BrandFinder(std::vector<Characters> brands, std::optional<unsigned> edits, const Alphabet &alphabet)
    : brands_(std::move(brands)), edits_(edits), packed_(alphabet.packed())
{
    const Letters<char> &letters = alphabet.letters();
    Characters one;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        ToCharacters(std::string_view(letters.units(i)), false, one);
        letters_.push_back(one.empty() ? 0 : one[0]);
    }

    // The trie of all pieces, then its failure links, then flat.
    std::vector<std::map<std::uint32_t, std::uint32_t>> children(1);
    std::vector<std::vector<Output>> own(1);
    for (std::size_t b = 0; b < brands_.size(); ++b) {
        const Characters &brand = brands_[b];
        const std::size_t k = editsOf(b), n = brand.size(), pieces = 2 * k + 1;
        if (n < pieces || n > 0xFFFF) {
            everywhere_.push_back(std::uint32_t(b));
            continue;
        }
        for (std::size_t j = 0; j < pieces; ++j) {
            const std::size_t begin = j * n / pieces, end = (j + 1) * n / pieces;
            std::uint32_t state = 0;
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t c = brand[i];
                std::uint32_t s = c < 128 ? ascii_[c] : (symbols_.contains(c) ? symbols_[c] : 0);
                if (s == 0) {
                    s = width_++;
                    if (c < 128)
                        ascii_[c] = s;
                    else
                        symbols_[c] = s;
                }
                const auto at = children[state].find(s);
                if (at != children[state].end()) {
                    state = at->second;
                    continue;
                }
                children[state][s] = std::uint32_t(children.size());
                state = std::uint32_t(children.size());
                children.emplace_back();
                own.emplace_back();
            }
            own[state].push_back({std::uint32_t(b), std::uint16_t(begin), std::uint16_t(end - begin)});
        }
    }
    const std::size_t states = children.size();
    next_.assign(states * width_, 0);
    outLink_.assign(states, 0);
    std::vector<std::uint32_t> fail(states, 0);
    std::deque<std::uint32_t> queue;
    for (const auto &[s, child] : children[0]) {
        next_[s] = child;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        const std::uint32_t state = queue.front();
        queue.pop_front();
        const std::uint32_t f = fail[state];
        outLink_[state] = own[f].empty() ? outLink_[f] : f;
        for (std::uint32_t s = 0; s < width_; ++s)
            next_[state * width_ + s] = next_[f * width_ + s];
        for (const auto &[s, child] : children[state]) {
            fail[child] = next_[f * width_ + s];
            next_[state * width_ + s] = child;
            queue.push_back(child);
        }
    }
    // Breadth first, a state's failure comes before it: the table of the
    // failure was complete when copied.
    outBegin_.reserve(states + 1);
    for (std::size_t s = 0; s < states; ++s) {
        outBegin_.push_back(std::uint32_t(outputs_.size()));
        outputs_.insert(outputs_.end(), own[s].begin(), own[s].end());
    }
    outBegin_.push_back(std::uint32_t(outputs_.size()));
}

unsigned BrandFinder::editsOf(std::size_t brand) const
{
    if (edits_)
        return *edits_;
    return brands_[brand].size() >= LongBrand ? 2 : 1;
}

bool BrandFinder::twoEdits(CharactersView brand, CharactersView window, Scratch &scratch, Edits &edits) const
{
    const std::size_t n = brand.size();
    if (window.size() + 2 < n || window.size() > n + 2)
        return false;
    // An edit takes out at most one character and puts in at most one (an
    // exchange neither): two leave at most two on either side unmatched.
    // Counted in a table for ASCII, sorted otherwise.
    const bool ascii = std::all_of(brand.begin(), brand.end(), [](std::uint32_t c) { return c < 128; }) &&
                       std::all_of(window.begin(), window.end(), [](std::uint32_t c) { return c < 128; });
    std::size_t common = 0;
    if (ascii) {
        int counts[128] = {};
        for (std::uint32_t c : brand)
            ++counts[c];
        for (std::uint32_t c : window)
            common += counts[c]-- > 0;
    } else {
        std::vector<std::uint32_t> &a = scratch.sortedA_, &b = scratch.sortedB_;
        a.assign(brand.begin(), brand.end());
        b.assign(window.begin(), window.end());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            if (a[i] == b[j]) {
                ++common, ++i, ++j;
            } else if (a[i] < b[j]) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    if (n - common > 2 || window.size() - common > 2)
        return false;

    Characters &e = scratch.entry_;
    const auto tryEntry = [&](const Origin &origin) {
        if (e.size() + 1 < window.size() || e.size() > window.size() + 1)
            return false;
        if (const auto second = matcher::FirstInList(e, std::nullopt, window, packed_)) {
            edits = {2, origin, *second};
            return true;
        }
        return false;
    };
    // The brand's list in its order.
    for (std::size_t p = 0; p < n; ++p) {
        e.assign(brand.begin(), brand.end());
        e.erase(e.begin() + std::ptrdiff_t(p));
        if (tryEntry({Round::Word, Series::Deletion, p + 1}))
            return true;
    }
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t c = 0; c < letters_.size(); ++c) {
            e.assign(brand.begin(), brand.end());
            e[p] = letters_[c];
            if (tryEntry({Round::Word, Series::Substitution, p + 1, 0, packed_.find(letters_[c])}))
                return true;
        }
    }
    for (std::size_t p = 0; p <= n; ++p) {
        for (std::size_t c = 0; c < letters_.size(); ++c) {
            e.assign(brand.begin(), brand.end());
            e.insert(e.begin() + std::ptrdiff_t(p), letters_[c]);
            if (tryEntry({Round::Word, Series::Insertion, p + 1, 0, packed_.find(letters_[c])}))
                return true;
        }
    }
    for (std::size_t p = 0; p + 1 < n; ++p) {
        for (std::size_t q = p + 1; q < n; ++q) {
            e.assign(brand.begin(), brand.end());
            std::swap(e[p], e[q]);
            if (tryEntry({Round::Word, Series::Exchange, p + 1, q + 1}))
                return true;
        }
    }
    return false;
}

std::optional<BrandFinder::Edits> BrandFinder::check(CharactersView brand, CharactersView window, unsigned edits,
                                                     Scratch &scratch) const
{
    if (std::equal(brand.begin(), brand.end(), window.begin(), window.end()))
        return Edits{};
    if (edits == 0)
        return std::nullopt;
    if (const auto origin = matcher::FirstInList(brand, std::nullopt, window, packed_))
        return Edits{1, *origin, {}};
    Edits two;
    if (edits >= 2 && twoEdits(brand, window, scratch, two))
        return two;
    return std::nullopt;
}

namespace {

auto Rank(const BrandOccurrence &o)
{
    return std::tuple(o.edits, o.readings, !o.labels, o.begin, o.end - o.begin);
}

// The text searched is the name's text itself.
struct AsItStands {
    CharactersView text;
    static bool cuts(std::size_t) { return true; }
    static std::size_t at(std::size_t i) { return i; }
    static std::size_t readings(std::size_t, std::size_t) { return 0; }
};

// The text searched is its reading: a window stands where its characters
// come from, holds the readings there, and is cut only between glyphs.
struct AsRead {
    CharactersView text;
    const ReadText &read;
    bool cuts(std::size_t i) const { return i == 0 || read.from[i] != read.from[i - 1]; }
    std::size_t at(std::size_t i) const { return read.from[i]; }
    std::size_t readings(std::size_t begin, std::size_t end) const
    {
        return std::size_t(std::count_if(read.readings.begin(), read.readings.end(), [&](const ReadText::Reading &r) {
            return r.at < end && r.at + r.size > begin;
        }));
    }
};

} // namespace

void BrandFinder::find(CharactersView text, const ReadText &read, Scratch &scratch,
                       std::vector<BrandOccurrence> &found) const
{
    search(text, AsItStands{text}, scratch, found);
    std::vector<BrandOccurrence> &inRead = scratch.read_;
    search(read.text, AsRead{text, read}, scratch, inRead);
    std::vector<BrandOccurrence> merged;
    auto f = found.begin();
    for (const BrandOccurrence &o : inRead) {
        for (; f != found.end() && f->brand < o.brand; ++f)
            merged.push_back(*f);
        if (f != found.end() && f->brand == o.brand) {
            merged.push_back(Rank(*f) <= Rank(o) ? *f : o);
            ++f;
        } else {
            merged.push_back(o);
        }
    }
    merged.insert(merged.end(), f, found.end());
    found = std::move(merged);
}

void BrandFinder::find(CharactersView text, Scratch &scratch, std::vector<BrandOccurrence> &found) const
{
    search(text, AsItStands{text}, scratch, found);
}

// Boundaries and labels are the name's, whatever text is searched.
template <class Place>
void BrandFinder::search(CharactersView searched, const Place &place, Scratch &scratch,
                         std::vector<BrandOccurrence> &found) const
{
    found.clear();
    std::vector<std::uint64_t> &candidates = scratch.candidates_;
    candidates.clear();
    const std::size_t size = searched.size();
    const auto add = [&](std::uint32_t brand, std::ptrdiff_t from, std::ptrdiff_t to) {
        for (std::ptrdiff_t s = std::max<std::ptrdiff_t>(from, 0); s <= to && s < std::ptrdiff_t(size); ++s)
            candidates.push_back(std::uint64_t(brand) << 32 | std::uint64_t(s));
    };
    std::uint32_t state = 0;
    for (std::size_t t = 0; t < size; ++t) {
        state = next_[state * width_ + symbol(searched[t])];
        for (std::uint32_t s = state; s != 0; s = outLink_[s]) {
            for (std::uint32_t o = outBegin_[s]; o < outBegin_[s + 1]; ++o) {
                const Output &out = outputs_[o];
                const auto k = std::ptrdiff_t(editsOf(out.brand));
                // Where the brand would begin had no edit moved the piece.
                const std::ptrdiff_t at = std::ptrdiff_t(t + 1) - out.size - out.offset;
                add(out.brand, at - k, std::min(at + k, std::ptrdiff_t(t + 1) - out.size));
            }
        }
    }
    for (std::uint32_t brand : everywhere_)
        add(brand, 0, std::ptrdiff_t(size));
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    const CharactersView text = place.text;
    for (const std::uint64_t candidate : candidates) {
        const auto b = std::size_t(candidate >> 32);
        const auto s = std::size_t(candidate & 0xFFFFFFFF);
        if (!place.cuts(s))
            continue;
        const Characters &brand = brands_[b];
        const std::size_t n = brand.size();
        const unsigned k = editsOf(b);
        const std::size_t begin = place.at(s);
        // Long brands count anywhere, short ones with an end at a boundary.
        const bool bounded = n >= LongBrand || begin == 0 || IsBoundary(text[begin - 1]);
        for (std::size_t length = n > k ? n - k : 1; length <= n + k && s + length <= size; ++length) {
            const std::size_t e = s + length;
            if (!place.cuts(e))
                continue;
            const std::size_t end = place.at(e);
            if (!bounded && !(end == text.size() || IsBoundary(text[end])))
                continue;
            const auto edits = check(brand, searched.subspan(s, length), k, scratch);
            if (!edits)
                continue;
            BrandOccurrence occurrence{b, begin, end, edits->edits, edits->first, edits->second};
            occurrence.labels = (begin == 0 || text[begin - 1] == '.') && end < text.size() && text[end] == '.' &&
                                text[begin] != '.' && text[end - 1] != '.';
            occurrence.readings = place.readings(begin, end);
            if (found.empty() || found.back().brand != b)
                found.push_back(occurrence);
            else if (Rank(occurrence) < Rank(found.back()))
                found.back() = occurrence;
        }
    }
}

} // namespace typonaut
