#pragma once

// The alphabet that substitutions and insertions put in, as the command
// line gives it: characters and ranges ("a-z0-9-", "a-zäöüß"), in order,
// a backslash taking the next character as it stands ("\ldh", "a\-z"), or
// the name of a set. A '-' that cannot make a range stands for itself.

#include "Encodings.h"
#include "Letters.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace typonaut {

struct NamedAlphabet {
    const char *name;
    const char *set;
};

// lower (a..z, the default) and ldh (a host name label's letters, digits
// and hyphen).
std::span<const NamedAlphabet> NamedAlphabets();

// What --domain puts in without --alphabet: a host name's characters, and
// the dot that makes a subdomain.
inline constexpr char32_t DomainAlphabet[] = U"abcdefghijklmnopqrstuvwxyz0123456789-.";

// The code points of `set`, in order; nothing, with `error` saying why,
// for an empty set, a reversed range, a character that comes twice,
// U+0000, a backslash at the end, or text that is not strict UTF-8.
std::optional<std::u32string> ParseAlphabet(std::string_view set, std::string &error);

// The letters put in, made once in each form that lists and matching
// take them: as the words' units (UTF-8, or a byte a character) and
// packed as the matcher compares characters.
class Alphabet
{
public:
    // a..z, the default, which the builder spells from constants.
    Alphabet() = default;
    // With `bytes` each character, at most U+00FF, stands for the byte of
    // its value.
    Alphabet(std::u32string characters, bool bytes)
        : characters_(std::move(characters)), given_(true),
          letters_(bytes ? ByteLetters(characters_) : Utf8Letters(characters_)), packed_(characters_, bytes)
    {
    }

    std::size_t size() const { return given_ ? characters_.size() : DefaultLetters; }
    const Letters<char> &letters() const { return given_ ? letters_ : Letters<char>::AToZ(); }
    const PackedLetters &packed() const { return packed_; }

private:
    std::u32string characters_;
    bool given_ = false;
    Letters<char> letters_;
    PackedLetters packed_;
};

} // namespace typonaut
