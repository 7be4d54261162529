#pragma once

// The highlighter marks of a page's text as the HTML writer takes them: one range per text
// run (or piece of one) a mark covers, text runs split at every mark boundary, and a mark
// that overlaps earlier ones nested after them, so that the list stays in the depth-first
// order of nested ranges:
//
//   first mark  [5 ............ 15)
//   second mark [0 ..... 10)
//   ranges      {0,5} {5,15} {5,10}      {5,10} comes after {5,15}, which holds it.

#include "scene/editing/htmlparser.h"
#include "scene/text/textcontainer.h"

#include <QList>

#include <cstdint>
#include <vector>

class Scene;

namespace htmlexport {

// Adds the mark over [start, start + length) to ranges, splitting the runs of paragraphs.
void addHighlightRange(QList<HtmlParser::HighlightRange> &ranges,
                       std::vector<scene::TextContainer::StyledParagraph> &paragraphs, int start,
                       int length, std::int32_t color, std::uint32_t argb);

// The marks of the scene's visible layers, in layer and item order; those in a group are
// taken, those in a group inside a group are not.
QList<HtmlParser::HighlightRange>
highlightRangesOf(const Scene &scene,
                  std::vector<scene::TextContainer::StyledParagraph> &paragraphs);

} // namespace htmlexport
