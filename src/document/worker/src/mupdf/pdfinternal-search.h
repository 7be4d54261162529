#pragma once

// Where a text occurs in a page's characters. Case is ignored, the text is found anywhere,
// also inside words, and a run of blanks in the text matches any run of blanks on the page,
// line ends included, so a phrase is found across a line break. A word broken by a hyphen
// at a line's end is found whole, as it reads. Matches do not overlap.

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

} // namespace PdfInternal
