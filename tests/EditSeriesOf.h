#pragma once

// One round of the builder's list, its four series alone, for a word given
// as text of one unit a position: what the tests build a whole list from.

#include "MisspellList.h"

#include <string_view>

template <typename Text, typename Unit = typonaut::TextUnit<Text>>
typonaut::MisspellList<Unit> EditSeriesOf(const Text &word)
{
    typonaut::MisspellList<Unit> list;
    typonaut::StreamEditSeries(typonaut::PositionedWord<Unit>(std::basic_string_view<Unit>(word)),
                               typonaut::Round::Word, [&list](const typonaut::Entry<Unit> &entry) {
                                   list.push_back(entry.str());
                                   return true;
                               });
    return list;
}
