// The range that a pair of cursor moves spans.

#include "scene/text/scenetextitem.h"

#include "text/textcursor.h"

std::pair<int, int> SceneTextItem::moveRange(MoveOperation first, MoveOperation second)
{
    return m_cursor->range(first, second);
}
