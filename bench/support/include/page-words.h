#pragma once

// The text of a long page for benchmarks: words of 1 to 12 letters, the same for the same
// seed, a line feed after every paragraph's last word, a space after the others, nothing
// after the last.

#include <QString>

#include <random>

namespace benchsupport {

inline QString pageWords(unsigned seed, int words, int paragraphWords)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> letter(0, 25);
    QString text;
    for (int word = 0; word < words; ++word) {
        for (int n = length(rng); n > 0; --n)
            text += QChar(u'a' + letter(rng));
        if (word + 1 < words)
            text += (word + 1) % paragraphWords == 0 ? u'\n' : u' ';
    }
    return text;
}

} // namespace benchsupport
