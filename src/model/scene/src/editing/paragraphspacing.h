#pragma once

// Opens a vertical gap in page text for items placed at a text position: empty body
// paragraphs are inserted until the gap is at least height tall, as one undo step on the
// scene's stack, and the text that moves down keeps its paragraph style.

#include <utility>

class SceneTextItem;

struct ItemSpacing
{
    // Where the items' top goes, in page coordinates: centred in the gap.
    double y = 0;
    // The text position of the paragraph after the gap.
    int indexAfter = 0;
};

// The item must belong to a scene.
ItemSpacing insertSpaceForItems(SceneTextItem &item, int index, double height);
