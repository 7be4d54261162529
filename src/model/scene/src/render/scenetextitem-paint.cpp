// Drawing the page text: the laid-out paragraphs, the selection, the cursor and the markers
// of list paragraphs.

#include "scene/text/scenetextitem.h"

#include "scene/render/scenerendercontext.h"

#include "text/pendinglines.h"
#include "text/textcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>

using scene::ParagraphStyle;

namespace {

QChar paintBulletMarker(int indentLevel)
{
    switch (indentLevel) {
    case 1:
        return QChar(0x25E6);
    case 2:
        return QChar(u'-');
    default:
        return QChar(0x2022);
    }
}

} // namespace

QString SceneTextItem::listMarkerText(const ParagraphStyle &style, int listNumber)
{
    if (style.isNumberedList()) {
        if (listNumber <= 0)
            return {};
        // Levels cycle through decimal, letters and roman numerals.
        static constexpr int kindOfLevel[] = {0, 2, 1};
        return listNumberText(kindOfLevel[style.indentLevel() % 3], listNumber).toLower() + u'.';
    }
    if (style.isListItem() && !style.isCheckbox())
        return QString(paintBulletMarker(style.indentLevel()));
    return {};
}

void SceneTextItem::paint(SceneRenderContext &context)
{
    // Through cells of the page, so that a glyph at a tile's border is drawn as it is drawn
    // anywhere else. The margin holds what glyphs and the cursor reach beyond the text box.
    constexpr double kOverhang = 64;
    context.strokeRenderer().paintInPageCells(
        paintedRect().adjusted(-kOverhang, -kOverhang, kOverhang, kOverhang),
        [&](QPainter &painter, const QRectF &cell) { paintText(&painter, &context, cell); });
}

void SceneTextItem::paintText(QPainter *painter, const SceneRenderContext *context,
                              const QRectF &within)
{
    ensureDocumentLayout(&m_document);
    const QPointF origin = textOrigin();
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // The layout draws no cursor of its own: the item's cursor may stand on pending lines
    // or inside preedit text, which the layout knows nothing of.
    QAbstractTextDocumentLayout::PaintContext paintContext;
    paintContext.cursorPosition = -1;
    paintContext.palette.setColor(QPalette::Text, Qt::black);
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    if (context != nullptr) {
        const QRectF clip
            = within.isNull() ? context->sceneRect : context->sceneRect.intersected(within);
        paintContext.clip = clip.translated(-origin);
    }
    if (context != nullptr && context->drawTextSelection) {
        if (const std::optional<std::pair<int, int>> range = selection()) {
            const auto [start, end] = std::minmax(range->first, range->second);
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(&m_document);
            selection.cursor.setPosition(start);
            selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
            if (context->colorTheme == SceneRenderContext::LightTheme) {
                selection.format.setBackground(QColor(53, 167, 255, 102));
                selection.format.setForeground(Qt::black);
            } else {
                selection.format.setBackground(Qt::black);
                selection.format.setForeground(Qt::white);
            }
            paintContext.selections.append(selection);
        }
        layout->draw(painter, paintContext);
        paintCursor(painter);
    } else {
        layout->draw(painter, paintContext);
    }
    paintListMarkers(painter, context);
    painter->restore();
}

void SceneTextItem::paintCursor(QPainter *painter)
{
    const int index = m_cursor->index();
    if (index < 0 || !m_cursor->isVisible())
        return;
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return;
    if (m_cursor->pendingLines() > 0) {
        const LineGeometry geometry = lineGeometry(index, 1);
        const QPointF top = geometry.point - textOrigin() - QPointF(0, geometry.ascent);
        m_pendingLines->drawCursor(painter, top);
        return;
    }
    block.layout()->drawCursor(painter, QPointF(),
                               layoutPosition(block, index, preeditCursorOffset()), 2);
}

void SceneTextItem::paintListMarkers(QPainter *painter, const SceneRenderContext *context)
{
    int first = 0;
    int last = m_document.characterCount() - 1;
    if (context != nullptr) {
        // Only the paragraphs that reach into the target, a pending line's height around it.
        const QRectF target = context->sceneRect;
        first = positionAt(target.left(), target.top() - pendingLineHeight(), OverscrollNotAllowed);
        if (first < 0)
            return;
        last = positionAt(target.left(), target.bottom() + pendingLineHeight(),
                          OverscrollNotAllowed);
    }
    if (last < 0)
        return;

    painter->setPen(Qt::black);
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = m_formats.charFormat(ParagraphStyle::bulletpoint()).font();
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    for (QTextBlock block = m_document.findBlock(first);
         block.isValid() && block.position() <= last; block = block.next()) {
        const ParagraphStyle style = paragraphStyleOfBlock(block);
        if (!style.isListItem())
            continue;
        // The marker sits in the indent of the level before the text's own.
        const double indent = style.indentLevel() * m_document.indentWidth();
        const QRectF rect = layout->blockBoundingRect(block);
        const double baseline = rect.top() + metrics.ascent();
        if (style.isCheckbox()) {
            loadCheckboxes();
            QSvgRenderer *box = style.isCheckboxChecked() ? m_checkedBox.get()
                : style.isPartiallyChecked()              ? m_indeterminateBox.get()
                                                          : m_uncheckedBox.get();
            box->render(painter, QRectF(rect.left() + indent, rect.top() - 2, 40, 40));
        } else if (style.isNumberedList()) {
            const QString text = listMarkerText(style, block.userState());
            if (text.isEmpty())
                continue;
            // Right-aligned so that every number ends just before the text.
            const double x = rect.right() + 30
                - (metrics.horizontalAdvance(text) + static_cast<int>(rect.width())
                   - static_cast<int>(indent));
            painter->drawText(QPointF(x, baseline), text);
        } else {
            painter->drawText(QPointF(static_cast<int>(indent) + 20 + rect.left(), baseline),
                              listMarkerText(style, block.userState()));
        }
    }
}
