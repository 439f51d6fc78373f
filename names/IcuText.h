#pragma once

// What the comparison's users of ICU share: its errors as exceptions,
// and its UTF-8 out into a string.

#include <unicode/ucasemap.h>
#include <unicode/uidna.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace typonaut::icu {

// UTS #46 as browsers and registries apply it: nontransitional (ß stays
// ß), with the STD3 rules that keep a host name to letters, digits and
// hyphens, and the checks for right-to-left labels and joiners.
inline constexpr std::uint32_t IdnaOptions =
    UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_UNICODE |
    UIDNA_NONTRANSITIONAL_TO_ASCII;

inline void Check(UErrorCode status, const char *what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// Calls an ICU function that writes UTF-8 into `out`, again with room
// enough when the first guess was short.
template <typename Call>
bool IntoString(std::string &out, std::size_t guess, Call call)
{
    out.resize(std::max<std::size_t>(guess, 16));
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(out.data(), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        length = call(out.data(), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(std::size_t(length));
    return true;
}

// Unicode full case folding, by a case map that folds.
class Folding
{
public:
    Folding()
    {
        UErrorCode status = U_ZERO_ERROR;
        map_ = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        Check(status, "case folding");
    }
    ~Folding() { ucasemap_close(map_); }
    Folding(const Folding &) = delete;
    Folding &operator=(const Folding &) = delete;

    bool fold(std::string_view text, std::string &out) const
    {
        return IntoString(out, text.size() + text.size() / 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
            return ucasemap_utf8FoldCase(map_, dest, capacity, text.data(), int32_t(text.size()), status);
        });
    }

private:
    UCaseMap *map_ = nullptr;
};

} // namespace typonaut::icu
