#pragma once

#include <string>

// A word of `length` letters that repeat only every 26, so that the lists
// hold few repeated entries.
inline std::string WordOf(int length)
{
    std::string word;
    for (int i = 0; i < length; ++i)
        word.push_back(char('a' + (i * 7) % 26));
    return word;
}
