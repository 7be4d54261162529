#pragma once

// The collaborators of a text item, which it owns through one pointer so that its public
// header names none of them. Each holds a part of the item's state or work and sees only
// what its own header names; the item's part files reach them here.

#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/showncursor.h"
#include "text/textblocks.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
#include "text/textlistmarkers.h"
#include "text/textmirror.h"
#include "text/textpainter.h"
#include "text/textplacement.h"
#include "text/textselection.h"
#include "text/typingstyle.h"

// The edits of the mirror move the cursor and selection, repaint and are reported through the
// item's signals.
class SceneTextItem::MirrorHost final : public TextMirror::Host
{
public:
    explicit MirrorHost(SceneTextItem &item) : m_item(item) { }

    void moveOverEdit(int position, int delta) override
    {
        m_item.adjustCursorAndSelection(position, delta);
    }
    void markLayoutDirty(const QRectF &layoutArea) override { m_item.markAreaDirty(layoutArea); }
    SceneResourceManager *images() const override { return m_item.sceneImages(); }
    void textInserted(int position, const QString &text) override
    {
        Q_EMIT m_item.textInserted(&m_item, position, text);
    }
    void textRemoved(int position, int length) override
    {
        Q_EMIT m_item.textRemoved(&m_item, position, length);
    }
    void textFormatted(int position, int length) override
    {
        Q_EMIT m_item.textFormatted(&m_item, position, length);
    }
    void paragraphFormatted(int position, const scene::ParagraphStyle &style) override
    {
        Q_EMIT m_item.paragraphFormatted(&m_item, position, style);
    }
    void heightChanged() override { Q_EMIT m_item.heightChanged(); }
    void lengthChanged() override { Q_EMIT m_item.lengthChanged(m_item.length()); }

private:
    SceneTextItem &m_item;
};

struct SceneTextItem::Parts
{
    explicit Parts(SceneTextItem &item);

    TextBlocks blocks;
    TextSelection selection;
    TextComposition composition;
    PendingLines pendingLines;
    TextPlacement placement;
    TextCursor cursor;
    TextGeometry geometry;
    TextListMarkers listMarkers;
    MirrorHost mirrorHost;
    TextMirror mirror;
    TextPainter painter;
    TypingStyle typingStyle;
    ShownCursor shownCursor;
};
