// libFuzzer target: a protected word and a name, compared case folded, as
// IDNA, as domains and by confusable keys as the first byte's bits say.
// Each match must hold what it claims (an edit's origin is the name's
// first in the word's list, a suffix match has the word's own base, a
// confusable the same key), a name that is in the list of the word as
// compared must be found, and under --domain each kept entry of the
// word's list, put under the word's suffix, matches. A scratch kept from
// input to input, with the suffixes of names before, finds what the
// matcher's own, new one finds. Under --domain the word's base found
// inside the name's base holds what its record claims: the piece is the
// brand or its edits as they stand in the lists, between boundaries when
// the brand is short (no dictionary) or has more edits than inside, whole
// labels when it says so.

#include "Alphabet.h"
#include "BrandFinder.h"
#include "ExactCheck.h"
#include "Encodings.h"
#include "MisspellList.h"
#include "NameMatcher.h"
#include "Names.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxBytes = 64;
constexpr std::size_t MaxListedBytes = 16;

typonaut::PackedLetters LettersFor(const typonaut::CompareOptions &options)
{
    return options.domain ? typonaut::PackedLetters(typonaut::DomainAlphabet, false) : typonaut::PackedLetters();
}

// Matches `name` with a new scratch and with `kept`: the same.
bool Match(const typonaut::NameMatcher &matcher, typonaut::NameMatcher::Scratch &kept, std::string_view name,
           std::vector<typonaut::NameMatch> &matches)
{
    // The matches view the scratch: those of the one that stays are kept.
    std::vector<typonaut::NameMatch> again;
    typonaut::NameMatcher::Scratch fresh;
    const bool text = matcher.match(name, kept, matches);
    if (matcher.match(name, fresh, again) != text || again.size() != matches.size())
        __builtin_trap();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const typonaut::NameMatch &a = matches[i], &b = again[i];
        if (a.word != b.word || a.reason != b.reason || !(a.origin == b.origin) || a.part != b.part
            || a.suffix != b.suffix)
            __builtin_trap();
    }
    return text;
}

// The entry that `origin` makes of `word`.
typonaut::Characters Applied(typonaut::CharactersView word, const typonaut::Origin &origin)
{
    typonaut::Characters entry(word.begin(), word.end());
    const std::size_t p = origin.p - 1;
    switch (origin.series) {
    case typonaut::Series::Deletion:
        entry.erase(entry.begin() + std::ptrdiff_t(p));
        break;
    case typonaut::Series::Substitution:
        entry[p] = std::uint32_t(origin.letter);
        break;
    case typonaut::Series::Insertion:
        entry.insert(entry.begin() + std::ptrdiff_t(p), std::uint32_t(origin.letter));
        break;
    case typonaut::Series::Exchange:
        std::swap(entry[p], entry[origin.q - 1]);
        break;
    }
    return entry;
}

void CheckContained(const typonaut::Names &names, std::string_view base, std::string_view name)
{
    std::string compared;
    std::string_view form;
    if (!names.compared(name, compared, form))
        return;
    const typonaut::DomainParts parts = names.split(form);
    typonaut::Characters brand, text;
    if (!typonaut::ToCharacters(base, false, brand) || !typonaut::ToCharacters(parts.base, false, text))
        return;
    static const typonaut::Alphabet alphabet(typonaut::DomainAlphabet, false);
    const typonaut::PackedLetters &letters = alphabet.packed();
    for (unsigned edits = 0; edits <= 3; ++edits) {
        const std::optional<unsigned> given = edits == 3 ? std::nullopt : std::optional(edits);
        typonaut::BrandRules rules;
        rules.edits = given;
        rules.suffix = [&names](std::string_view label) { return names.isListed(label); };
        const typonaut::BrandFinder finder({brand}, rules, alphabet);
        const typonaut::Allowance allowance = finder.allowanceOf(0);
        typonaut::BrandFinder::Scratch scratch;
        std::vector<typonaut::BrandOccurrence> found;
        finder.find(text, scratch, found);
        if (found.size() > 1)
            __builtin_trap();
        for (const typonaut::BrandOccurrence &o : found) {
            if (o.begin >= o.end || o.end > text.size() || o.edits > allowance.between)
                __builtin_trap();
            const typonaut::CharactersView window = typonaut::CharactersView(text).subspan(o.begin, o.end - o.begin);
            const bool equal = std::equal(brand.begin(), brand.end(), window.begin(), window.end());
            const auto first = typonaut::FirstOrigin(brand, window, letters);
            if ((o.edits == 0) != equal)
                __builtin_trap();
            if (o.edits == 1 && !(first && *first == o.first))
                __builtin_trap();
            if (o.edits == 2) {
                const auto second = typonaut::FirstOrigin(Applied(brand, o.first), window, letters);
                if (first || !second || !(*second == o.second))
                    __builtin_trap();
            }
            const bool between = (o.begin == 0 || typonaut::IsBoundary(text[o.begin - 1])) &&
                                 (o.end == text.size() || typonaut::IsBoundary(text[o.end]));
            if ((brand.size() < typonaut::LongBrand || o.edits > allowance.inside) && !between)
                __builtin_trap();
            const bool labels = (o.begin == 0 || text[o.begin - 1] == '.') && o.end < text.size() && text[o.end] == '.' &&
                                window.front() != '.' && window.back() != '.';
            if (o.labels != labels)
                __builtin_trap();
        }
        // The brand unchanged, wherever it stands by the rules, is found.
        // (A long one: a short one stands where no letters are joined.)
        if (found.empty() && brand.size() >= typonaut::LongBrand &&
            std::search(text.begin(), text.end(), brand.begin(), brand.end()) != text.end())
            __builtin_trap();
    }
}

void Check(const typonaut::Names &names, typonaut::NameMatcher::Scratch &kept, std::string_view word,
           std::string_view name)
{
    typonaut::NameMatcher::Words protectedWords(names, LettersFor(names.options()), false);
    std::string compared;
    typonaut::DomainParts parts;
    if (!typonaut::Taken(protectedWords.add(word)))
        return;
    names.wordForm(word, compared, parts);
    const std::string base(parts.base), suffix(parts.suffix);
    const typonaut::NameMatcher matcher(std::move(protectedWords));

    std::vector<typonaut::NameMatch> matches;
    if (!Match(matcher, kept, name, matches))
        return;
    typonaut::Characters wordCharacters, partCharacters;
    typonaut::ToCharacters(base, false, wordCharacters);
    for (const typonaut::NameMatch &match : matches) {
        typonaut::ToCharacters(match.part, false, partCharacters);
        const auto origin = typonaut::FirstOrigin(wordCharacters, partCharacters, LettersFor(names.options()));
        std::string key, wordKey;
        switch (match.reason) {
        case typonaut::Reason::Edit:
            if (!origin || !(*origin == match.origin))
                __builtin_trap();
            break;
        case typonaut::Reason::Suffix:
            if (match.part != base || match.suffix == suffix)
                __builtin_trap();
            break;
        case typonaut::Reason::Confusable:
            names.confusableKey(match.part, key);
            names.confusableKey(base, wordKey);
            if (origin || key != wordKey)
                __builtin_trap();
            break;
        }
        if (names.options().domain && !typonaut::IsHostPart(match.part))
            __builtin_trap();
    }
    if (!names.options().domain) {
        std::string nameCompared;
        std::string_view form;
        names.compared(name, nameCompared, form);
        typonaut::ToCharacters(form, false, partCharacters);
        if (typonaut::FirstOrigin(wordCharacters, partCharacters) && matches.empty())
            __builtin_trap();
        return;
    }
    CheckContained(names, base, name);
    if (base.size() > MaxListedBytes)
        return;
    const auto positioned = typonaut::Utf8Word(base);
    std::string entry;
    typonaut::StreamMisspellEntries(
        *positioned,
        [&](const typonaut::Entry<char> &listed) {
            entry.clear();
            listed.appendTo(entry);
            // A single label's entries, under a suffix no rule names.
            if (suffix.empty() ? !names.entryReadsAsLabels(entry) : !names.entryReadsAsDomain(entry, suffix))
                return true;
            if (suffix.empty())
                entry += ".zzqx";
            if (!Match(matcher, kept, entry, matches) || matches.empty())
                __builtin_trap();
            return true;
        },
        typonaut::Utf8Letters(typonaut::DomainAlphabet));
}

} // namespace

// The first byte: bit 0 ignore case, 1 IDNA, 2 domain, 3 confusables;
// then the word, a line break and the name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    typonaut::CompareOptions options;
    options.ignoreCase = data[0] & 1;
    options.idn = data[0] & 2;
    options.domain = data[0] & 4;
    options.confusables = data[0] & 8;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), std::min(size - 1, MaxBytes));
    const std::size_t cut = text.find('\n');
    if (cut == std::string_view::npos)
        return 0;
    static const typonaut::Names *all[16] = {};
    static typonaut::NameMatcher::Scratch *kept[16] = {};
    const typonaut::Names *&names = all[data[0] & 15];
    if (!names) {
        names = new typonaut::Names(options);
        kept[data[0] & 15] = new typonaut::NameMatcher::Scratch;
    }
    Check(*names, *kept[data[0] & 15], text.substr(0, cut), text.substr(cut + 1));
    return 0;
}
