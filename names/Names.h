#pragma once

// The forms in which names and protected words are compared: case
// folded, IDNA's Unicode form, split at the public suffix
// (PublicSuffixes), and the confusable key that lookalikes share
// (ConfusableKeys). ICU and libpsl do the Unicode and the suffixes; text
// is UTF-8 throughout.

#include "IcuText.h"
#include "PublicSuffixes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct UIDNA;

namespace typonaut {

class ConfusableKeys;

struct CompareOptions {
    bool ignoreCase = false;
    bool idn = false;
    bool domain = false;
    bool confusables = false;

    bool any() const { return ignoreCase || idn || domain || confusables; }
    // Domains are compared as DNS has them: case folded, in IDNA's
    // Unicode form.
    CompareOptions resolved() const
    {
        CompareOptions options = *this;
        options.ignoreCase = ignoreCase || domain;
        options.idn = idn || domain;
        return options;
    }
};

class Names
{
public:
    // Throws std::runtime_error when ICU or the public suffix list (only
    // domains need it) cannot be loaded.
    explicit Names(CompareOptions options);
    ~Names();
    Names(const Names &) = delete;
    Names &operator=(const Names &) = delete;

    const CompareOptions &options() const { return options_; }

    // `line` as it is compared: for a domain its host (HostOf), then
    // IDNA's Unicode form when it is valid IDNA (else as it is), then case
    // folded, then, for a domain, without a trailing dot. The view is of `line` or of `out`; false when `line`
    // is not strict UTF-8.
    bool compared(std::string_view line, std::string &out, std::string_view &form) const;

    // A compared form split at its public suffix: the longest that the
    // Public Suffix List gives, an unknown last label being one. With a
    // cache, a name that ends as one split before takes its answer.
    DomainParts split(std::string_view form, SuffixCache *cache = nullptr) const;

    // Whether a compared form is a domain name that DNS could hold:
    // valid for IDNA's ASCII form, labels of 1 to 63 and the whole of at
    // most 253 characters there.
    bool isDomainName(std::string_view form) const;

    // Whether a suffix that split gave, or a label, is named by a rule of
    // the list ("com", "co.uk"), not only by its default rule.
    bool isListed(std::string_view suffix) const;

    // Whether `entry`, an entry of a domain's base, put under the word's
    // suffix (appended to it here), is a domain name that is read back as
    // it stands: valid IDNA, its own compared form and under that suffix
    // ("co" under "com" is the suffix co.com).
    bool entryReadsAsDomain(std::string &entry, std::string_view suffix) const;
    // The same for an entry of a single label's brand, which has no
    // suffix of its own: labels that read back as they stand.
    bool entryReadsAsLabels(std::string_view entry) const;

    // A word as its list is made and as it is matched: its compared form
    // and, for a domain, that form split, its base being what is edited;
    // else the whole form is the base. A domain written with "www." is
    // its registrable domain (WithoutWww, taken with a note); a single
    // label that no rule of the list names is a brand under any suffix
    // (its suffix empty); a domain whose suffix only the list's default
    // rule gives ("names.txt") is refused, as a file name given by
    // mistake looks.
    enum class WordForm { Ok, NotUtf8, NotDomain, OnlySuffix, UnknownSuffix, WithoutWww };
    WordForm wordForm(std::string_view word, std::string &out, DomainParts &parts) const;

    // What lookalikes share: the case folding of the confusable skeleton
    // of the case folded text.
    void confusableKey(std::string_view form, std::string &out) const;

private:
    // The Unicode form, or nothing when `text` is not valid IDNA.
    bool toUnicode(std::string_view text, std::string &out) const;

    // Opened when first asked for: a run that compares names as they are
    // never needs it.
    const UIDNA *idna() const;

    CompareOptions options_;
    mutable std::once_flag idnaOpened_;
    mutable UIDNA *idna_ = nullptr;
    icu::Folding folding_;
    std::unique_ptr<PublicSuffixes> suffixes_; // for domains
    // Made when first asked for, unless the options compare by them:
    // opening ICU's spoof checker costs more than a short run.
    mutable std::once_flag keysMade_;
    mutable std::unique_ptr<ConfusableKeys> keys_;
};

// Whether a word of that form is taken (with a note for WithoutWww).
inline bool Taken(Names::WordForm form)
{
    return form == Names::WordForm::Ok || form == Names::WordForm::WithoutWww;
}

// What is noted of a word taken in a form other than it was written, to
// follow the word quoted; nothing for the others.
const char *WordNote(Names::WordForm form);

// The host of a name or domain as users write them: without the blanks
// around it, and of a URL ("https://user@host:443/path?q") or of
// host:port the host alone.
std::string_view HostOf(std::string_view text);

// A part of a host name: no empty label, none that starts or ends with a
// hyphen.
bool IsHostPart(std::string_view text);

// Why a word of that form has no list, to follow the word quoted.
const char *WhyNoList(Names::WordForm form);

} // namespace typonaut
