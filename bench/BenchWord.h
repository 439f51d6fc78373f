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

// The same in UTF-8 with every third character "é" or "日" in place of its
// letter: `length` characters, about 1.7 bytes each.
inline std::string MixedWordOf(int length)
{
    const std::string letters = WordOf(length);
    std::string word;
    for (int i = 0; i < length; ++i) {
        if (i % 6 == 2)
            word.append("\xC3\xA9", 2);
        else if (i % 6 == 5)
            word.append("\xE6\x97\xA5", 3);
        else
            word.push_back(letters[std::size_t(i)]);
    }
    return word;
}
