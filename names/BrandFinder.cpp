#include "BrandFinder.h"

#include "ExactCheck.h"

#include <algorithm>
#include <bit>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace typonaut {

Allowance DefaultAllowance(std::size_t length)
{
    if (length < 5)
        return {0, 1};
    if (length < LongBrand)
        return {1, 1};
    if (length < 10)
        return {1, 2};
    return {2, 2};
}

namespace {

constexpr std::uint64_t Mixed(std::uint64_t c)
{
    // splitmix64's finaliser: sums of these tell multisets apart.
    c += 0x9E3779B97F4A7C15ull;
    c = (c ^ (c >> 30)) * 0xBF58476D1CE4E5B9ull;
    c = (c ^ (c >> 27)) * 0x94D049BB133111EBull;
    return c ^ (c >> 31);
}

constexpr auto AsciiHashes = [] {
    std::array<std::uint64_t, 128> hashes{};
    for (std::uint32_t c = 0; c < 128; ++c)
        hashes[c] = Mixed(c);
    return hashes;
}();

std::uint64_t CharacterHash(std::uint32_t c)
{
    return c < 128 ? AsciiHashes[c] : Mixed(c);
}

// The letters of a stretch of `size` whose hashes sum to `sum`.
std::uint64_t LettersKey(std::uint64_t sum, std::size_t size)
{
    return sum + size * 0x9E3779B97F4A7C15ull;
}

// Each distinct way of taking up to 2 letters out of `sorted`, the
// stretch's letters in order with their hashes, as many as `counts` has
// bits for (bit c: c letters): key(sum taken, letters taken).
template <class Key>
void TakingOut(std::span<const std::uint32_t> sorted, std::span<const std::uint64_t> hashes, unsigned counts,
               Key &&key)
{
    if (counts & 1)
        key(std::uint64_t(0), 0u);
    if (counts < 2)
        return;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i] == sorted[i - 1])
            continue;
        if (counts & 2)
            key(hashes[i], 1u);
        if (counts < 4)
            continue;
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            // The same letter twice once, others once each.
            if (j > i + 1 && sorted[j] == sorted[j - 1])
                continue;
            key(hashes[i] + hashes[j], 2u);
        }
    }
}

// Whether Levenshtein's distance of a and b is at most `limit`, in the
// band where it can be.
bool LevenshteinWithin(CharactersView a, CharactersView b, std::size_t limit, std::vector<unsigned> &row)
{
    const std::size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > limit)
        return false;
    const auto far = unsigned(limit + 1);
    row.assign(m + 1, far);
    for (std::size_t j = 0; j <= std::min(m, limit); ++j)
        row[j] = unsigned(j);
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t lo = i > limit ? i - limit : 1, hi = std::min(m, i + limit);
        unsigned diagonal = row[lo - 1];
        row[lo - 1] = lo == 1 && i <= limit ? unsigned(i) : far;
        unsigned best = row[lo - 1];
        for (std::size_t j = lo; j <= hi; ++j) {
            const unsigned up = row[j];
            const unsigned here = std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1u : 0u)});
            diagonal = up;
            row[j] = std::min(here, far);
            best = std::min(best, row[j]);
        }
        if (best > limit)
            return false;
    }
    return row[m] <= limit;
}

// How many of `brand`'s letters the stretch between `from` and `to`
// lacks: exact for a stretch shorter than 256 and a brand too.
unsigned Lacking(const LetterCounts &brand, const LetterCounts &from, const LetterCounts &to)
{
    std::uint8_t lacking = 0;
    for (std::size_t l = 0; l < LetterCounts::Size; ++l) {
        const auto has = std::uint8_t(to.of[l] - from.of[l]);
        lacking += std::uint8_t(brand.of[l] > has ? brand.of[l] - has : 0);
    }
    return lacking;
}

// Which letters the stretch between `from` and `to` holds, as bits: for
// a stretch shorter than 256, those whose counts differ.
std::uint32_t Holding(const LetterCounts &from, const LetterCounts &to)
{
#if defined(__SSE2__)
    static_assert(LetterCounts::Size == 32);
    const auto row = [](const LetterCounts &c, std::size_t half) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(c.of.data() + 16 * half));
    };
    const auto same = [&](std::size_t half) {
        return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(row(from, half), row(to, half))));
    };
    return ~(same(0) | same(1) << 16);
#else
    std::uint32_t held = 0;
    for (std::size_t l = 0; l < LetterCounts::Size; ++l)
        held |= std::uint32_t(from.of[l] != to.of[l]) << l;
    return held;
#endif
}

// Whether more than k bits are set: for the usual k, whether any is left
// once the lowest k are cleared.
bool MoreThan(std::uint32_t bits, unsigned k)
{
    if (k > 2)
        return unsigned(std::popcount(bits)) > k;
    const std::uint32_t one = bits & (bits - 1), two = one & (one - 1);
    return (k == 0 ? bits : k == 1 ? one : two) != 0;
}

// Where a piece stands in its brand: where the brand begins, so that no
// edit comes before it, or where it ends. Whether a hit is tested on the
// letters around it: with edits, as its brand's letters are counted.
constexpr std::uint8_t AtStart = 1, AtEnd = 2, Tested = 16;
// A candidate's stretch is between boundaries, with the edits there; or
// the brand is tried at every place.
constexpr std::uint32_t Between = 4, Everywhere = 8;

} // namespace

std::size_t LetterCounts::OfOther(std::uint32_t c)
{
    if (c >= '0' && c <= '9')
        return 26;
    if (c == '-')
        return 27;
    if (c == '.')
        return 28;
    return 29 + std::size_t(CharacterHash(c) % 3);
}

BrandFinder::BrandFinder(std::vector<Characters> brands, BrandRules rules, const Alphabet &alphabet)
    : brands_(std::move(brands)), rules_(std::move(rules)), packed_(alphabet.packed())
{
    const Letters<char> &letters = alphabet.letters();
    Characters one;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        ToCharacters(std::string_view(letters.units(i)), false, one);
        letters_.push_back(one.empty() ? 0 : one[0]);
    }

    // The pieces first, their characters numbered as symbols; then their
    // keys.
    std::vector<Piece> &pieces = outputs_;
    Characters sorted;
    std::vector<std::uint64_t> hashes;
    for (std::size_t b = 0; b < brands_.size(); ++b) {
        const Characters &brand = brands_[b];
        const std::size_t n = brand.size();
        const Allowance allowance =
            rules_.edits ? Allowance{*rules_.edits, *rules_.edits} : DefaultAllowance(n);
        allowances_.push_back(allowance);
        LetterCounts &counts = counts_.emplace_back();
        std::uint32_t letters = 0;
        for (std::uint32_t c : brand) {
            ++counts.of[LetterCounts::Of(c)];
            letters |= std::uint32_t(1) << LetterCounts::Of(c);
        }
        const unsigned most = std::max(allowance.inside, allowance.between);
        counted_.push_back(most < 64 && n + 2 * most < 256);
        std::uint64_t sum = 0;
        for (std::uint32_t c : brand)
            sum += CharacterHash(c);
        if (allowance.between > allowance.inside) {
            sorted.assign(brand.begin(), brand.end());
            std::sort(sorted.begin(), sorted.end());
            const unsigned counts = (2u << std::min(allowance.between, 2u)) - 1;
            hashes.clear();
            for (std::uint32_t c : sorted)
                hashes.push_back(CharacterHash(c));
            TakingOut(sorted, hashes, counts, [&](std::uint64_t taken, unsigned count) {
                between_.add(LettersKey(sum - taken, n - count), std::uint32_t(b));
                if (n - count < 64)
                    betweenSizes_ |= std::uint64_t(1) << (n - count);
            });
            betweenShortest_ = betweenLongest_ == 0 ? n : std::min(betweenShortest_, n);
            betweenLongest_ = std::max(betweenLongest_, n);
            betweenMost_ = std::max(betweenMost_, allowance.between);
        }
        const std::size_t k = allowance.inside, count = k == 1 ? 2 : k == 2 ? 4 : 2 * k + 1;
        if (n < count || k > 0xFF || n + k > 0xFFFF) {
            everywhere_.push_back(std::uint32_t(b));
            continue;
        }
        if (k == 1 || k == 2) {
            exchanged_.add(LettersKey(sum, n), std::uint32_t(b));
            exchangedLengths_.push_back(std::uint32_t(n));
            exchangedLetters_ |= letters;
        }
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t begin = j * n / count, end = (j + 1) * n / count;
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t c = brand[i];
                std::uint32_t &s = c < 128 ? ascii_[c] : symbols_[c];
                if (s == 0)
                    s = width_++;
            }
            pieces.push_back({std::uint32_t(b), letters, std::uint16_t(begin), std::uint16_t(end - begin), 0, 0,
                              std::uint8_t(k), 0});
        }
    }

    bits_ = std::max(1u, unsigned(std::bit_width(width_ - 1)));
    // Keys of up to Indexed symbols index a table, longer ones are looked
    // up at each place for about what a hit costs: longer pieces are
    // looked for by their start while that adds less than a hit a place,
    // as random letters would have it.
    constexpr unsigned DirectBits = 16;
    constexpr std::size_t Indexed = 3;
    std::size_t longest = std::min<std::size_t>(8, 64 / bits_);
    if (bits_ * Indexed <= DirectBits) {
        const auto longer = std::size_t(std::count_if(pieces.begin(), pieces.end(),
                                                      [](const Piece &piece) { return piece.size > Indexed; }));
        const std::size_t letters = width_ - 1;
        if (longer < letters * letters * letters)
            longest = Indexed;
    }
    std::vector<std::uint64_t> keys;
    std::vector<std::size_t> ofSize(longest + 2, 0);
    for (Piece &piece : pieces) {
        piece.size = std::uint16_t(std::min<std::size_t>(piece.size, longest));
        // Each edit before the piece moves it by one at most, and each
        // after it the brand's end.
        const std::size_t n = brands_[piece.brand].size(), begins = piece.offset + piece.size;
        piece.ends = std::uint8_t((piece.offset == 0 ? AtStart : 0) | (begins == n ? AtEnd : 0) |
                                  (piece.inside > 0 && counted_[piece.brand] ? Tested : 0));
        piece.back = std::uint16_t(begins + (piece.ends & AtStart ? 0 : piece.inside));
        piece.ahead = std::uint16_t(n - begins + (piece.ends & AtEnd ? 0 : piece.inside));
        std::uint64_t key = 0;
        for (std::size_t c = piece.offset; c < std::size_t(piece.offset) + piece.size; ++c)
            key = key << bits_ | symbol(brands_[piece.brand][c]);
        keys.push_back(key);
        ++ofSize[piece.size + 1];
    }
    // The pieces by size, shortest first; pieces of a size with a table
    // of its own by key, counted into place.
    std::vector<std::uint32_t> bySize(pieces.size());
    for (std::size_t size = 1; size < ofSize.size(); ++size)
        ofSize[size] += ofSize[size - 1];
    for (std::size_t i = 0; i < pieces.size(); ++i)
        bySize[ofSize[pieces[i].size]++] = std::uint32_t(i);
    std::vector<Piece> placed(pieces.size());
    for (std::size_t from = 0; from < bySize.size();) {
        const std::size_t size = pieces[bySize[from]].size;
        std::size_t to = from;
        while (to < bySize.size() && pieces[bySize[to]].size == size)
            ++to;
        PieceLength &length = lengths_.emplace_back();
        length.size = size;
        length.mask = bits_ * size >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (bits_ * size)) - 1;
        // Where the table would be no larger than the pieces themselves.
        if (bits_ * size <= DirectBits && (std::size_t(1) << (bits_ * size)) <= (to - from) * 8) {
            std::vector<std::uint32_t> &first = length.first;
            first.assign(std::size_t(length.mask) + 2, 0);
            for (std::size_t i = from; i < to; ++i)
                ++first[keys[bySize[i]] + 1];
            first[0] = std::uint32_t(from);
            for (std::size_t k = 1; k < first.size(); ++k)
                first[k] += first[k - 1];
            std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
            for (std::size_t i = from; i < to; ++i)
                placed[next[keys[bySize[i]]]++] = pieces[bySize[i]];
        } else {
            for (std::size_t i = from; i < to; ++i) {
                pieceKeys_.add(keys[bySize[i]], std::uint32_t(i));
                placed[i] = pieces[bySize[i]];
            }
        }
        from = to;
    }
    pieces = std::move(placed);
    pieceKeys_.finish();

    between_.finish();
    exchanged_.finish();
    std::sort(exchangedLengths_.begin(), exchangedLengths_.end());
    exchangedLengths_.erase(std::unique(exchangedLengths_.begin(), exchangedLengths_.end()), exchangedLengths_.end());
}

Allowance BrandFinder::allowanceOf(std::size_t brand) const
{
    return allowances_[brand];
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
    // With ASCII, how many more of each letter the brand has than the
    // window (below 0: fewer).
    int more[128] = {};
    if (ascii) {
        for (std::uint32_t c : brand)
            ++more[c];
        for (std::uint32_t c : window)
            common += more[c]-- > 0;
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
    // Each exchange costs Levenshtein two and keeps the letters; each other
    // edit costs one and changes at most one letter each way.
    if (!LevenshteinWithin(brand, window, 4 - std::max(n - common, window.size() - common), scratch.row_))
        return false;

    // An entry whose letters differ from the window's by more than one
    // either way is not one edit from it: an edit takes out one letter
    // (`out`, 0 none) and puts in one (`in`). x and y count the letters
    // of the entry left over against the window's, and of the window's
    // against the entry's.
    const int overBrand = int(n - common), overWindow = int(window.size() - common);
    const auto taken = [&](std::uint32_t out, int &x, int &y) {
        x = overBrand, y = overWindow;
        if (out != 0)
            (more[out] > 0 ? --x : ++y);
    };
    // Whether putting `in` in, after `out` was taken, leaves both at most 1.
    const auto fits = [&](std::uint32_t out, int x, int y, std::uint32_t in) {
        const int left = (in < 128 ? more[in] : 0) - (in == out ? 1 : 0);
        return left < 0 ? x <= 1 && y <= 2 : x == 0 && y <= 1;
    };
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
    int x = 0, y = 0;
    // The brand's list in its order.
    for (std::size_t p = 0; p < n; ++p) {
        if (ascii) {
            taken(brand[p], x, y);
            if (x > 1 || y > 1)
                continue;
        }
        e.assign(brand.begin(), brand.end());
        e.erase(e.begin() + std::ptrdiff_t(p));
        if (tryEntry({Round::Word, Series::Deletion, p + 1}))
            return true;
    }
    for (std::size_t p = 0; p < n; ++p) {
        if (ascii) {
            taken(brand[p], x, y);
            if (x > 1 || y > 2)
                continue;
        }
        for (std::size_t c = 0; c < letters_.size(); ++c) {
            if (ascii && !fits(brand[p], x, y, letters_[c]))
                continue;
            e.assign(brand.begin(), brand.end());
            e[p] = letters_[c];
            if (tryEntry({Round::Word, Series::Substitution, p + 1, 0, packed_.find(letters_[c])}))
                return true;
        }
    }
    taken(0, x, y);
    for (std::size_t p = 0; p <= n && !(ascii && (x > 1 || y > 2)); ++p) {
        for (std::size_t c = 0; c < letters_.size(); ++c) {
            if (ascii && !fits(0, x, y, letters_[c]))
                continue;
            e.assign(brand.begin(), brand.end());
            e.insert(e.begin() + std::ptrdiff_t(p), letters_[c]);
            if (tryEntry({Round::Word, Series::Insertion, p + 1, 0, packed_.find(letters_[c])}))
                return true;
        }
    }
    // An exchange keeps the letters.
    for (std::size_t p = 0; p + 1 < n && !(ascii && (overBrand > 1 || overWindow > 1)); ++p) {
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
    // The readings are in order and do not overlap: those over [begin,
    // end) are one run of them.
    std::size_t readings(std::size_t begin, std::size_t end) const
    {
        const auto first = std::partition_point(read.readings.begin(), read.readings.end(),
                                                [&](const ReadText::Reading &r) { return r.at + r.size <= begin; });
        const auto last = std::partition_point(first, read.readings.end(),
                                               [&](const ReadText::Reading &r) { return r.at < end; });
        return std::size_t(last - first);
    }
};

} // namespace

void BrandFinder::find(CharactersView text, const ReadText &read, Scratch &scratch,
                       std::vector<BrandOccurrence> &found) const
{
    search(text, AsItStands{text}, scratch, found);
    // A text without readings reads as it stands.
    if (read.readings.empty())
        return;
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

bool BrandFinder::counts(std::size_t brand, CharactersView text, std::size_t begin, std::size_t end,
                         CharactersView window, const Edits &edits, Scratch &scratch) const
{
    const std::size_t n = brands_[brand].size();
    // A run of letters that is a word of its own reads as that word
    // ("backups"), unless it is the brand as it stands; so does a typo
    // that is a word ("titter"). Judged on the letters, without the
    // boundaries an edit put at either end ("pineapple-"); a digit read
    // as a letter ("fed3") is none.
    std::size_t first = begin, last = end;
    for (std::size_t i = 0; i < window.size() && IsBoundary(window[i]) && first < last && IsBoundary(text[first]); ++i)
        ++first;
    for (std::size_t i = window.size(); i > 0 && IsBoundary(window[i - 1]) && last > first && IsBoundary(text[last - 1]);
         --i)
        --last;
    // No word is longer than LongestWord: a longer run is walked no
    // further, so that a long run of many places costs no more than short
    // ones.
    constexpr std::size_t Longest = Dictionary::LongestWord;
    if (rules_.dictionary && first < last && last - first <= Longest &&
        std::none_of(text.begin() + std::ptrdiff_t(first), text.begin() + std::ptrdiff_t(last), IsBoundary)) {
        std::size_t from = first, to = last;
        while (from > 0 && !IsBoundary(text[from - 1]) && to - from <= Longest)
            --from;
        while (to < text.size() && !IsBoundary(text[to]) && to - from <= Longest)
            ++to;
        if (to - from <= Longest && !(edits.edits == 0 && from == begin && to == end) &&
            rules_.dictionary->contains(text.subspan(from, to - from)))
            return false;
        if (edits.edits > 0 && rules_.dictionary->contains(text.subspan(first, last - first)))
            return false;
    }
    const bool joinedBefore = begin > 0 && !IsBoundary(text[begin - 1]);
    const bool joinedAfter = end < text.size() && !IsBoundary(text[end]);
    const bool between = !joinedBefore && !joinedAfter;
    // Two letters or one are no brand's, whatever they were made from.
    if (edits.edits > 0 && window.size() < 3)
        return false;
    // A short brand's first or last letter replaced where other letters
    // are joined to it is those letters read another way ("kenticocloud").
    if (n < LongBrand) {
        std::size_t size = n;
        for (unsigned e = 0; e < edits.edits; ++e) {
            const Origin &origin = e == 0 ? edits.first : edits.second;
            if (origin.series == Series::Substitution &&
                ((joinedBefore && origin.p == 1) || (joinedAfter && origin.p == size)))
                return false;
            size += origin.series == Series::Insertion ? 1 : 0;
            size -= origin.series == Series::Deletion ? 1 : 0;
        }
    }
    if (edits.edits > allowances_[brand].inside) {
        if (!between)
            return false;
        // A short brand's edit: in the last label, or in front of a suffix.
        if (n < LongBrand && scratch.lastDot_ != NoDot && begin <= scratch.lastDot_) {
            if (end == text.size() || text[end] != '.' || !rules_.suffix)
                return false;
            std::string label;
            for (auto c = text.begin() + std::ptrdiff_t(end) + 1; c != text.end() && *c != '.'; ++c)
                AppendUtf8(char32_t(*c), label);
            if (!rules_.suffix(label))
                return false;
        }
    }
    if (n >= LongBrand)
        return true;
    // The letters joined on either side, up to a boundary.
    if (!rules_.dictionary)
        return between;
    // In a short text, the two runs alone; in a long one, every run once.
    if (text.size() <= Dictionary::LongestSplit) {
        std::size_t from = begin, to = end;
        while (from > 0 && !IsBoundary(text[from - 1]))
            --from;
        while (to < text.size() && !IsBoundary(text[to]))
            ++to;
        return rules_.dictionary->splits(text.subspan(from, begin - from)) &&
               rules_.dictionary->splits(text.subspan(end, to - end));
    }
    if (!scratch.words_) {
        rules_.dictionary->runs(text, IsBoundary, scratch.wordsBefore_, scratch.wordsAfter_);
        scratch.words_ = true;
    }
    return scratch.wordsBefore_[begin] && scratch.wordsAfter_[end];
}

// Boundaries and labels are the name's, whatever text is searched.
template <class Place>
void BrandFinder::search(CharactersView searched, const Place &place, Scratch &scratch,
                         std::vector<BrandOccurrence> &found) const
{
    using Candidate = Scratch::Candidate;
    found.clear();
    scratch.words_ = false;
    {
        const auto dot = std::find(place.text.rbegin(), place.text.rend(), '.');
        scratch.lastDot_ = dot == place.text.rend() ? NoDot : std::size_t(place.text.rend() - dot) - 1;
    }
    std::vector<Candidate> &candidates = scratch.candidates_;
    candidates.clear();
    const std::size_t size = searched.size();
    const CharactersView text = place.text;
    if (size == 0)
        return;

    // A stretch's letters are those up to its end less those up to its
    // start.
    std::vector<LetterCounts> &upTo = scratch.upTo_;
    upTo.resize(size + 1);
    upTo[0] = {};
    for (std::size_t i = 0; i < size; ++i) {
        upTo[i + 1] = upTo[i];
        ++upTo[i + 1].of[LetterCounts::Of(searched[i])];
    }
    const auto candidate = [&](std::uint32_t brand, std::ptrdiff_t at, std::uint32_t length, std::uint32_t ends) {
        candidates.push_back({std::uint64_t(brand) << 32 | std::uint32_t(at + AtBias), length, ends});
    };
    scan(searched, [&](const Piece &piece, std::size_t end) {
        if (piece.ends & Tested) {
            const std::size_t from = end > piece.back ? end - piece.back : 0, to = std::min(end + piece.ahead, size);
            // Each letter the stretch lacks altogether is one lacking at
            // least, which most hits fail on, without the brand's counts.
            if (MoreThan(piece.letters & ~Holding(upTo[from], upTo[to]), piece.inside) ||
                Lacking(counts_[piece.brand], upTo[from], upTo[to]) > piece.inside)
                return;
        }
        // Where the brand would begin had no edit moved the piece.
        candidate(piece.brand, std::ptrdiff_t(end) - piece.size - piece.offset, 0, piece.ends & (AtStart | AtEnd));
    });
    for (std::uint32_t brand : everywhere_)
        candidate(brand, 0, 0, Everywhere);
    // A stretch's letters by the sum of their hashes: those up to its end
    // less those up to its start.
    std::vector<std::uint64_t> &sums = scratch.sums_;
    if (!exchanged_.empty() || !between_.empty()) {
        sums.resize(size + 1);
        sums[0] = 0;
        for (std::size_t i = 0; i < size; ++i)
            sums[i + 1] = sums[i] + CharacterHash(searched[i]);
    }
    // Exchanges that broke every piece left the brand's letters as they
    // are, so the stretches looked up hold only letters such brands have.
    const auto exchangeable = [&](std::size_t i) {
        return (exchangedLetters_ >> LetterCounts::Of(searched[i]) & 1) != 0;
    };
    for (std::size_t from = 0, to = 0; !exchanged_.empty() && from < size; from = to) {
        if (!exchangeable(from)) {
            to = from + 1;
            continue;
        }
        for (to = from + 1; to < size && exchangeable(to); ++to) {
        }
        for (const std::uint32_t length : exchangedLengths_) {
            if (length > to - from)
                break;
            const std::uint64_t sized = LettersKey(0, length);
            for (std::size_t s = from; s + length <= to; ++s) {
                exchanged_.find(sums[s + length] - sums[s] + sized, [&](std::uint32_t brand) {
                    // Each exchange changes two places: anagrams of the
                    // brand (a list of them, a name of them) mostly differ
                    // in more.
                    const Characters &letters = brands_[brand];
                    std::size_t differ = 0;
                    for (std::size_t i = 0; i < length && differ <= 2 * allowances_[brand].inside; ++i)
                        differ += letters[i] != searched[s + i];
                    if (differ <= 2 * allowances_[brand].inside)
                        candidate(brand, std::ptrdiff_t(s), length, 0);
                });
            }
        }
    }

    // Stretches with a boundary at both ends, by their letters.
    if (!between_.empty()) {
        Characters &sorted = scratch.entry_;
        for (std::size_t s = 0; s < size; ++s) {
            if (!place.cuts(s) || !(place.at(s) == 0 || IsBoundary(text[place.at(s) - 1])))
                continue;
            for (std::size_t e = s + 1; e <= size && e - s <= betweenLongest_ + betweenMost_; ++e) {
                const std::size_t length = e - s;
                if (length + betweenMost_ < betweenShortest_ || !place.cuts(e))
                    continue;
                const std::size_t end = place.at(e);
                if (!(end == text.size() || IsBoundary(text[end])))
                    continue;
                // Only as many taken out as leave a size that brands have.
                unsigned counts = 0;
                for (unsigned c = 0; c <= betweenMost_ && c <= length; ++c) {
                    if (length - c >= 64 || (betweenSizes_ >> (length - c) & 1))
                        counts |= 1u << c;
                }
                if (counts == 0)
                    continue;
                sorted.assign(searched.begin() + std::ptrdiff_t(s), searched.begin() + std::ptrdiff_t(e));
                std::sort(sorted.begin(), sorted.end());
                std::vector<std::uint64_t> &hashes = scratch.hashes_;
                hashes.clear();
                for (std::uint32_t c : sorted)
                    hashes.push_back(CharacterHash(c));
                TakingOut(sorted, hashes, counts, [&](std::uint64_t taken, unsigned count) {
                    between_.find(LettersKey(sums[e] - sums[s] - taken, length - count), [&](std::uint32_t brand) {
                        candidate(brand, std::ptrdiff_t(s), std::uint32_t(length), Between);
                    });
                });
            }
        }
    }
    if (candidates.empty())
        return;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // Whether brand b with `edits` edits is [s, e) of the text, and then
    // whether it counts there and ranks before the best place so far.
    const auto verify = [&](std::size_t b, std::size_t s, std::size_t e, unsigned edits) {
        if (!place.cuts(s) || !place.cuts(e))
            return;
        const Characters &brand = brands_[b];
        const std::size_t n = brand.size(), length = e - s;
        // A place further on ranks before the best so far only with no
        // more edits, and nothing ranks before the brand as it stands in
        // whole labels with no reading.
        if (!found.empty() && found.back().brand == b) {
            const BrandOccurrence &best = found.back();
            if (best.edits == 0 && best.readings == 0 && best.labels)
                return;
            edits = std::min(edits, best.edits);
        }
        if (length + edits < n || length > n + edits)
            return;
        // Each edit takes out at most one of the brand's letters and puts
        // in at most one: most places fail on their letters alone.
        if (edits > 0 && counted_[b]) {
            const unsigned lacking = Lacking(counts_[b], upTo[s], upTo[e]);
            if (lacking > edits || length + lacking > n + edits)
                return;
        }
        const std::size_t begin = place.at(s), end = place.at(e);
        const CharactersView window = searched.subspan(s, length);
        const auto made = check(brand, window, edits, scratch);
        if (!made || !counts(b, text, begin, end, window, *made, scratch))
            return;
        BrandOccurrence occurrence{b, begin, end, made->edits, made->first, made->second};
        occurrence.labels = (begin == 0 || text[begin - 1] == '.') && end < text.size() && text[end] == '.' &&
                            text[begin] != '.' && text[end - 1] != '.';
        occurrence.readings = place.readings(begin, end);
        if (found.empty() || found.back().brand != b)
            found.push_back(occurrence);
        else if (Rank(occurrence) < Rank(found.back()))
            found.back() = occurrence;
    };
    // The places a brand moved by edits from `at` may stand at: edits
    // before where it would begin move its start, the others its end,
    // each by one at most.
    // Pieces near each other lead to the same places, and a name of one
    // letter many times over to each place many times: the lengths
    // tried from each of the last starts, as bits from n - k up.
    struct Tried {
        std::size_t start = 0;
        std::uint32_t brand = std::uint32_t(-1), lengths = 0;
    };
    std::array<Tried, 16> tried;
    const auto around = [&](std::size_t b, std::ptrdiff_t at, std::uint32_t ends, unsigned k) {
        const auto n = std::ptrdiff_t(brands_[b].size()), last = std::ptrdiff_t(size);
        const auto before = std::ptrdiff_t(ends & AtStart ? 0 : k);
        for (std::ptrdiff_t moved = -before; moved <= before; ++moved) {
            const std::ptrdiff_t s = at - moved;
            if (s < 0 || s >= last)
                continue;
            Tried &from = tried[std::size_t(s) % tried.size()];
            if (from.brand != b || from.start != std::size_t(s))
                from = {std::size_t(s), std::uint32_t(b), 0};
            const std::ptrdiff_t after = ends & AtEnd ? 0 : std::ptrdiff_t(k) - (moved < 0 ? -moved : moved);
            for (std::ptrdiff_t e = std::max(at + n - after, s + 1); e <= at + n + after && e <= last; ++e) {
                const std::ptrdiff_t bit = e - s - (n - std::ptrdiff_t(k));
                if (bit < 32) {
                    if (from.lengths >> bit & 1)
                        continue;
                    from.lengths |= std::uint32_t(1) << bit;
                }
                verify(b, std::size_t(s), std::size_t(e), k);
            }
        }
    };
    for (const Candidate &c : candidates) {
        const auto b = std::size_t(c.brandAndAt >> 32);
        const std::ptrdiff_t at = std::ptrdiff_t(c.brandAndAt & 0xFFFFFFFF) - std::ptrdiff_t(AtBias);
        const Allowance allowance = allowances_[b];
        if (c.length != 0) {
            verify(b, std::size_t(at), std::size_t(at) + c.length, c.ends & Between ? allowance.between : allowance.inside);
        } else if (c.ends & Everywhere) {
            for (std::size_t s = 0; s < size; ++s)
                around(b, std::ptrdiff_t(s), AtStart, allowance.inside);
        } else {
            around(b, at, c.ends, allowance.inside);
        }
    }
}

} // namespace typonaut
