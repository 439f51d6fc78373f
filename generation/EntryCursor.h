#pragma once

// A word's list one entry at a time, in the order StreamMisspellEntries
// hands them on: for a caller that pulls (an iterator handed to a script)
// where the stream pushes, and that may stop anywhere and resume later.

#include "MisspellList.h"

#include <optional>
#include <utility>

namespace typonaut {

template <typename Unit>
class EntryCursor
{
public:
    EntryCursor(PositionedWord<Unit> word, Letters<Unit> letters)
        : word_(std::move(word)), letters_(std::move(letters)), spaced_(word_.spaces() > 0)
    {
        if (spaced_)
            noSpace_ = word_.noSpace();
    }
    // Entries refer to the words held here.
    EntryCursor(const EntryCursor &) = delete;
    EntryCursor &operator=(const EntryCursor &) = delete;

    // The next entry, which lasts as long as the cursor; nothing after
    // the last.
    std::optional<Entry<Unit>> next()
    {
        for (;;) {
            const PositionedWord<Unit> &w = round_ == Round::Word ? word_ : noSpace_;
            const std::size_t n = w.size(), k = letters_.size();
            switch (series_) {
            case Series::Deletion:
                if (p_ <= n)
                    return Entry<Unit>(w, {round_, Series::Deletion, p_++});
                series_ = Series::Substitution;
                p_ = 1;
                continue;
            case Series::Substitution:
            case Series::Insertion:
                if (p_ <= (series_ == Series::Insertion ? n + 1 : n) && k > 0) {
                    Entry<Unit> entry(w, {round_, series_, p_, 0, letters_.character(c_)}, letters_.units(c_));
                    if (++c_ == k) {
                        c_ = 0;
                        ++p_;
                    }
                    return entry;
                }
                series_ = series_ == Series::Substitution ? Series::Insertion : Series::Exchange;
                p_ = 1;
                c_ = 0;
                q_ = 2;
                continue;
            case Series::Exchange:
                if (p_ < n) {
                    Entry<Unit> entry(w, {round_, Series::Exchange, p_, q_});
                    if (++q_ > n) {
                        ++p_;
                        q_ = p_ + 1;
                    }
                    return entry;
                }
                if (round_ == Round::NoSpace || !spaced_)
                    return std::nullopt;
                round_ = Round::NoSpace;
                series_ = Series::Deletion;
                p_ = 1;
                continue;
            }
        }
    }

    const PositionedWord<Unit> &word() const { return word_; }
    const Letters<Unit> &letters() const { return letters_; }

private:
    PositionedWord<Unit> word_, noSpace_;
    Letters<Unit> letters_;
    bool spaced_;
    Round round_ = Round::Word;
    Series series_ = Series::Deletion;
    std::size_t p_ = 1, q_ = 2, c_ = 0; // c_: the letter's index
};

} // namespace typonaut
