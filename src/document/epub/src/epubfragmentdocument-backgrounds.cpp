// Background pictures placed as the book's style sheets place them. Qt's text layout fills a
// paragraph's box with its background picture tiled from the box's corner, and its letters'
// boxes as well: a sheet's no-repeat, repeat-x, repeat-y and offset are lost. The sheet's
// placement travels in the picture's address (epubcss::resolveSheetUrls); such a picture is
// taken off the paragraph once the chapter is read, and drawn here under the text, over the
// page's own colour.

#include "epubfragmentdocument.h"

#include "epubcss.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>

namespace {

std::optional<std::pair<EPubFragmentDocument::Repeat, QPointF>>
placementOf(const QTextFormat &format)
{
    const QString address = format.property(QTextFormat::BackgroundImageUrl).toString();
    if (address.isEmpty())
        return std::nullopt;
    const QString fragment = QUrl(address).fragment(QUrl::FullyDecoded);
    if (!fragment.startsWith(QLatin1String("bg=")))
        return std::nullopt;
    const QStringList parts = fragment.mid(3).split(QLatin1Char(','));
    if (parts.size() != 3)
        return std::nullopt;
    using Repeat = EPubFragmentDocument::Repeat;
    const QString &mode = parts.at(0);
    const Repeat repeat = mode == QLatin1String("no-repeat") ? Repeat::None
        : mode == QLatin1String("repeat-x")                  ? Repeat::Across
        : mode == QLatin1String("repeat-y")                  ? Repeat::Down
                                                             : Repeat::Both;
    return std::pair {repeat, QPointF(parts.at(1).toDouble(), parts.at(2).toDouble())};
}

QImage pictureOf(const QBrush &brush)
{
    if (brush.style() != Qt::TexturePattern)
        return {};
    const QImage image = brush.textureImage();
    return image.isNull() ? brush.texture().toImage() : image;
}

} // namespace

void EPubFragmentDocument::takeBackgroundPictures()
{
    m_backgrounds.clear();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        const auto placement = placementOf(block.charFormat());
        if (!placement)
            continue;
        QTextBlockFormat format = block.blockFormat();
        const QImage picture = pictureOf(format.background());
        if (picture.isNull())
            continue;
        QTextCursor cursor(block);
        format.clearBackground();
        cursor.setBlockFormat(format);
        // The letters carry the same picture, tiled over each run of them.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat letters = it.fragment().charFormat();
            if (!placementOf(letters))
                continue;
            letters.clearBackground();
            letters.clearProperty(QTextFormat::BackgroundImageUrl);
            QTextCursor run(this);
            run.setPosition(it.fragment().position());
            run.setPosition(it.fragment().position() + it.fragment().length(),
                            QTextCursor::KeepAnchor);
            run.setCharFormat(letters);
        }
        // The sheet's left padding (epubcss::markLeftPadding): the text stands that far right
        // of the box the picture is placed in, as a browser lays out the padding.
        const double padding = std::max(0, block.userState());
        if (padding > 0) {
            format.setLeftMargin(format.leftMargin() + padding);
            cursor.setBlockFormat(format);
        }
        block.setUserState(-1);
        m_backgrounds.push_back({cursor, picture, placement->first, placement->second, padding});
    }
    // The layout fills the page with the body's colour before it draws the text, over the
    // pictures drawn under the text (the live manual's white page hid every bullet): the
    // colour is filled here, below them.
    m_pageBackground = QBrush();
    if (!m_backgrounds.empty()) {
        QTextFrameFormat page = rootFrame()->frameFormat();
        m_pageBackground = page.background();
        if (m_pageBackground.style() != Qt::NoBrush) {
            page.clearBackground();
            rootFrame()->setFrameFormat(page);
        }
    }
}

void EPubFragmentDocument::drawBackgroundPictures(QPainter *painter, const QRectF &clip) const
{
    QAbstractTextDocumentLayout *layout = documentLayout();
    if (m_pageBackground.style() != Qt::NoBrush)
        painter->fillRect(clip, m_pageBackground);
    for (const BackgroundPicture &background : m_backgrounds) {
        const QTextBlock block = background.cursor.block();
        if (!block.isValid() || !block.layout())
            continue;
        // The box Qt fills with a background: the paragraph's lines between its margins, with
        // the padding the text was moved right by.
        const QTextBlockFormat format = block.blockFormat();
        QRectF box = layout->blockBoundingRect(block);
        box.setLeft(box.left() + format.leftMargin() - background.padding);
        box.setRight(box.right() - format.rightMargin());
        box.setHeight(block.layout()->boundingRect().height());
        if (!box.intersects(clip) || box.isEmpty())
            continue;
        const QSizeF size = background.picture.size();
        const QPointF origin = box.topLeft() + background.offset;
        QRectF area(origin, size);
        if (background.repeat == Repeat::Across || background.repeat == Repeat::Both) {
            area.setLeft(box.left());
            area.setRight(box.right());
        }
        if (background.repeat == Repeat::Down || background.repeat == Repeat::Both) {
            area.setTop(box.top());
            area.setBottom(box.bottom());
        }
        area = area.intersected(box).intersected(clip);
        if (area.isEmpty())
            continue;
        painter->save();
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawTiledPixmap(area, QPixmap::fromImage(background.picture),
                                 area.topLeft() - origin);
        painter->restore();
    }
}
