#pragma once

// Where a text occurs in a page's characters. Case is ignored, the text is found anywhere,
// also inside words, and a run of blanks in the text matches any run of blanks on the page,
// line ends included, so a phrase is found across a line break. A word broken by a hyphen
// at a line's end is found whole, as it reads. Combining marks (the vowel signs of Arabic
// and Hebrew, accents written apart from their letter) are passed over on both sides: a word
// is found whether or not the page or the text carries them. Matches do not overlap.

#include "mupdf/pdfinternal-textpage.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace PdfInternal {

struct TextMatch
{
    // Indexes into the characters.
    std::size_t start = 0;
    std::size_t count = 0;
};

std::vector<TextMatch> findMatches(const std::vector<TextChar> &chars, const QString &text);

// A mark set on the letter before it, drawn where the font puts it rather than in a place of
// its own.
bool isCombiningMark(char32_t code);

} // namespace PdfInternal
