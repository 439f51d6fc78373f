#include "MisspellList.h"

#include <algorithm>

namespace typonaut {

namespace {

__extension__ using Count = unsigned __int128;

} // namespace

std::string MisspellListSizeText(std::size_t positions, std::size_t spaces)
{
    Count size = ListSizeIn<Count>(positions, spaces);
    std::string digits;
    do {
        digits.push_back(char('0' + int(size % 10)));
        size /= 10;
    } while (size != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace typonaut
