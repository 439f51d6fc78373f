#include "MisspellList.h"

#include <algorithm>

namespace typonaut {

namespace {

__extension__ using Count = unsigned __int128;

// Decimal digits, least significant first.
std::string Digits(Count value)
{
    std::string digits;
    do {
        digits.push_back(char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

std::string MisspellListSizeText(std::size_t positions, std::size_t spaces, std::size_t k)
{
    // One series fits in 128 bits for any length and alphabet; two may
    // not, so they are added in decimal.
    std::string sum = Digits(EditSeriesSize<Count>(positions, k));
    if (spaces > 0) {
        const std::string more = Digits(EditSeriesSize<Count>(positions - spaces, k));
        int carry = 0;
        for (std::size_t i = 0; i < std::max(sum.size(), more.size()) || carry; ++i) {
            const int digit = (i < sum.size() ? sum[i] - '0' : 0) + (i < more.size() ? more[i] - '0' : 0) + carry;
            carry = digit / 10;
            if (i == sum.size())
                sum.push_back('0');
            sum[i] = char('0' + digit % 10);
        }
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

} // namespace typonaut
